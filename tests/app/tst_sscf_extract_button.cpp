#include "fixture_bytes.h"
#include "modal_script.h"
#include "sscf_builder.h"
#include "tree_state.h"
#include "txa_ui.h"
#include "work_dir.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QtTest>

namespace {

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
}

// What "SSCF - a.SSCF" holds once the button extracted `archive` in a fresh working directory.
QStringList extractedElsewhere(const QString &archive)
{
    const WorkDir fresh;
    txa_ui window;
    window.show();
    ModalScript script;
    script.chooseFile(archive);
    if (!clickButton(&window, "sscf_extract_b") || !script.finished())
        return QStringList();
    return treeState("SSCF - a.SSCF");
}

} // namespace

class SscfExtractButtonTest : public QObject
{
    Q_OBJECT

private slots:
    void extractsEachPickedArchive();
    void refusedArchiveShowsNothing();
    void cancelDoesNothing();
    void archiveInItsOwnFolderKeepsItsBytes();
    void linkedOutputsAreReplaced_data();
    void linkedOutputsAreReplaced();
};

void SscfExtractButtonTest::extractsEachPickedArchive()
{
    WorkDir work;
    const QByteArray a0 = QByteArray(32, '\x31'), b0 = QByteArray(48, '\x32'),
                     b1 = QByteArray(16, '\x33');
    const QByteArray riff = riffBody(64);
    QVERIFY(writeFile(work.path("in/a.SSCF"), SscfBuilder().vag(a0, 22050).atrac3(riff).build()));
    QVERIFY(writeFile(work.path("in/b.SSCF"), SscfBuilder().vag(b0, 44100).vag(b1, 8000).build()));

    txa_ui window;
    window.show();
    ModalScript script;
    script.chooseFiles({work.path("in/a.SSCF"), work.path("in/b.SSCF")});
    QVERIFY(clickButton(&window, "sscf_extract_b"));
    QVERIFY2(script.finished(), qPrintable(script.report()));

    QCOMPARE(script.seen.size(), 1);
    QCOMPARE(script.seen[0].className, QStringLiteral("QFileDialog"));
    QCOMPARE(script.seen[0].title, QStringLiteral("Select SSCF files to extract"));
    QCOMPARE(script.seen[0].filters, QStringList({"SSCF (*.SSCF)", "All files (*.*)"}));
    QCOMPARE(script.seen[0].fileMode, int(QFileDialog::ExistingFiles));
    QCOMPARE(script.seen[0].parent, &window);

    QCOMPARE(entries(work.path()), QStringList({"SSCF - a.SSCF", "SSCF - b.SSCF", "in"}));
    QCOMPARE(entries("SSCF - a.SSCF"), QStringList({"@ATRAC3", "@VAG"}));
    QCOMPARE(entries("SSCF - a.SSCF/@VAG"), QStringList{"0.vag"});
    QCOMPARE(readFile("SSCF - a.SSCF/@VAG/0.vag"), SscfBuilder::vagFile(a0, 22050));
    QCOMPARE(entries("SSCF - a.SSCF/@ATRAC3"), QStringList{"0.at3"});
    QCOMPARE(readFile("SSCF - a.SSCF/@ATRAC3/0.at3"), riff);
    QCOMPARE(entries("SSCF - b.SSCF"), QStringList({"@ATRAC3", "@VAG"}));
    QCOMPARE(entries("SSCF - b.SSCF/@ATRAC3"), QStringList{});
    QCOMPARE(entries("SSCF - b.SSCF/@VAG"), QStringList({"0.vag", "1.vag"}));
    QCOMPARE(readFile("SSCF - b.SSCF/@VAG/0.vag"), SscfBuilder::vagFile(b0, 44100));
    QCOMPARE(readFile("SSCF - b.SSCF/@VAG/1.vag"), SscfBuilder::vagFile(b1, 8000));
}

// A refused archive is passed over without a word; the next one is still extracted.
void SscfExtractButtonTest::refusedArchiveShowsNothing()
{
    WorkDir work;
    QByteArray bad = SscfBuilder().vag(QByteArray(16, 'x')).build();
    setLe32(bad, 64, 80 + 257 * 4);
    QVERIFY(writeFile(work.path("in/bad.SSCF"), bad));
    const QByteArray data(32, '\x44');
    QVERIFY(writeFile(work.path("in/good.SSCF"), SscfBuilder().vag(data).build()));

    txa_ui window;
    window.show();
    ModalScript script;
    script.chooseFiles({work.path("in/bad.SSCF"), work.path("in/good.SSCF")});
    QVERIFY(clickButton(&window, "sscf_extract_b"));
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.seen.size(), 1);

    QCOMPARE(entries("SSCF - bad.SSCF/@VAG"), QStringList{});
    QCOMPARE(entries("SSCF - bad.SSCF/@ATRAC3"), QStringList{});
    QCOMPARE(readFile("SSCF - good.SSCF/@VAG/0.vag"), SscfBuilder::vagFile(data, 22050));
}

void SscfExtractButtonTest::cancelDoesNothing()
{
    WorkDir work;
    QVERIFY(writeFile(work.path("in/a.SSCF"), SscfBuilder().vag(QByteArray(16, 'x')).build()));
    txa_ui window;
    window.show();
    ModalScript script;
    script.cancel();
    QVERIFY(clickButton(&window, "sscf_extract_b"));
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.seen.size(), 1);
    QCOMPARE(entries(work.path()), QStringList{"in"});
}

// An archive "0.at3" picked from its own extraction folder lies where its first ATRAC3 sound
// goes: it keeps its bytes, and its other sounds come out.
void SscfExtractButtonTest::archiveInItsOwnFolderKeepsItsBytes()
{
    WorkDir work;
    const QByteArray at1 = riffBody(48, 2), data = QByteArray(32, '\x55');
    const QByteArray archive = SscfBuilder().atrac3(riffBody(64, 1)).vag(data).atrac3(at1).build();
    const QString path = work.path("SSCF - 0.at3/@ATRAC3/0.at3");
    QVERIFY(writeFile(path, archive));

    txa_ui window;
    window.show();
    ModalScript script;
    script.chooseFile(path);
    QVERIFY(clickButton(&window, "sscf_extract_b"));
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.seen.size(), 1);

    QCOMPARE(readFile(path), archive);
    QCOMPARE(entries("SSCF - 0.at3/@ATRAC3"), QStringList({"0.at3", "1.at3"}));
    QCOMPARE(readFile("SSCF - 0.at3/@ATRAC3/1.at3"), at1);
    QCOMPARE(entries("SSCF - 0.at3/@VAG"), QStringList{"0.vag"});
    QCOMPARE(readFile("SSCF - 0.at3/@VAG/0.vag"), SscfBuilder::vagFile(data, 22050));
}

void SscfExtractButtonTest::linkedOutputsAreReplaced_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("target"); // relative to the working directory, or absolute
    QTest::addColumn<bool>("hard");
    QTest::newRow("extraction folder, link to a folder of the user's") << "SSCF - a.SSCF"
                                                                       << "mine" << false;
    QTest::newRow("@VAG, link to a folder of the user's") << "SSCF - a.SSCF/@VAG"
                                                          << "mine" << false;
    QTest::newRow("@ATRAC3, link to a folder of the user's") << "SSCF - a.SSCF/@ATRAC3"
                                                             << "mine" << false;
    QTest::newRow("0.vag, link to a file of the user's") << "SSCF - a.SSCF/@VAG/0.vag"
                                                         << "mine/sound.vag" << false;
    QTest::newRow("0.at3, link to a file of the user's") << "SSCF - a.SSCF/@ATRAC3/0.at3"
                                                         << "mine/sound.at3" << false;
    QTest::newRow("0.vag, hard link to a file of the user's") << "SSCF - a.SSCF/@VAG/0.vag"
                                                              << "mine/sound.vag" << true;
    QTest::newRow("0.at3, hard link to a file of the user's") << "SSCF - a.SSCF/@ATRAC3/0.at3"
                                                              << "mine/sound.at3" << true;
    QTest::newRow("0.vag, link to the null device") << "SSCF - a.SSCF/@VAG/0.vag"
                                                    << "/dev/null" << false;
    QTest::newRow("0.vag, link to nothing yet") << "SSCF - a.SSCF/@VAG/0.vag"
                                                << "mine/new.vag" << false;
}

// A link where the extraction makes a folder or writes a sound, left from before: the user's
// folder or file it leads to keeps its name, bytes, rights and contents, nothing is added
// there, and the extraction folder holds real folders and files, as a fresh extraction makes
// them.
void SscfExtractButtonTest::linkedOutputsAreReplaced()
{
#ifndef Q_OS_UNIX
    QSKIP("links made as on POSIX");
#else
    QFETCH(QString, link);
    QFETCH(QString, target);
    QFETCH(bool, hard);
    WorkDir work;
    const QByteArray v0 = pattern(48, 1), v1 = pattern(32, 2), at0 = riffBody(96, 3);
    const QByteArray archive = SscfBuilder().vag(v0).atrac3(at0).vag(v1, 8000).build();
    QVERIFY(writeFile(work.path("in/a.SSCF"), archive));
    const QStringList expected = extractedElsewhere(work.path("in/a.SSCF"));
    QCOMPARE(expected.size(), 6); // the folder, two in it, three sounds

    QVERIFY(writeFile("mine/notes.txt", "the user's own"));
    QVERIFY(writeFile("mine/sound.vag", SscfBuilder::vagFile(pattern(64, 7))));
    QVERIFY(writeFile("mine/sound.at3", riffBody(64, 8)));
    QVERIFY(writeFile("mine/@VAG/0.vag", SscfBuilder::vagFile(pattern(64, 9))));
    QVERIFY(QFile::setPermissions("mine/sound.vag",
                                  QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    QVERIFY(makeLink(target.startsWith(u'/') ? target : work.path(target), link, hard));
    const QStringList mine = treeState("mine");
    const QString devNull = entryState("/dev/null");

    txa_ui window;
    window.show();
    ModalScript script;
    script.chooseFile(work.path("in/a.SSCF"));
    QVERIFY(clickButton(&window, "sscf_extract_b"));
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.seen.size(), 1);

    QCOMPARE(treeState("mine"), mine);
    QCOMPARE(entryState("/dev/null"), devNull);
    QCOMPARE(treeState("SSCF - a.SSCF"), expected);
    QCOMPARE(readFile("SSCF - a.SSCF/@VAG/0.vag"), SscfBuilder::vagFile(v0));
    QCOMPARE(readFile("SSCF - a.SSCF/@VAG/1.vag"), SscfBuilder::vagFile(v1, 8000));
    QCOMPARE(readFile("SSCF - a.SSCF/@ATRAC3/0.at3"), at0);
    QCOMPARE(readFile(work.path("in/a.SSCF")), archive);
    QCOMPARE(entries(work.path()), QStringList({"SSCF - a.SSCF", "in", "mine"}));
#endif
}

QTEST_MAIN(SscfExtractButtonTest)
#include "tst_sscf_extract_button.moc"
