#include "fixture_bytes.h"
#include "immutable_folder.h"
#include "modal_script.h"
#include "sscf_builder.h"
#include "tree_state.h"
#include "txa_ui.h"
#include "work_dir.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
}

// What the extraction folder of `archive` holds once the button extracted it in a fresh working
// directory.
QStringList extractedElsewhere(const QString &archive)
{
    const WorkDir fresh;
    txa_ui window;
    window.show();
    ModalScript script;
    script.chooseFile(archive);
    if (!clickButton(&window, "sscf_extract_b") || !script.finished())
        return QStringList();
    return treeState("SSCF - " + QFileInfo(archive).fileName());
}

// The lines of a treeState of the extraction folder for what lies outside `inside` (a path
// relative to that folder, "." for the whole of it).
QStringList outside(const QStringList &state, const QString &inside)
{
    QStringList kept;
    for (const QString &line : state) {
        const QString path = line.section(QStringLiteral(": "), 0, 0);
        if (inside != u'.' && path != inside && !path.startsWith(inside + u'/'))
            kept << line;
    }
    return kept;
}

// A file dialog's answer: `typed` in its name field (quoted names, each relative to `folder` or
// absolute), as a user types them; `picked` gets what the dialog hands on.
ModalScript::Answer typeInFileDialog(const QString &folder, const QString &typed,
                                     QStringList *picked)
{
    return [=](QWidget *w) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        auto *edit = w->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (!dialog || !edit) {
            QMetaObject::invokeMethod(w, &QWidget::close, Qt::QueuedConnection);
            return;
        }
        QObject::connect(dialog, &QFileDialog::filesSelected,
                         [picked](const QStringList &files) { *picked = files; });
        dialog->setDirectory(folder);
        edit->setText(typed);
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    };
}

// The outputs that an old extraction left, as the row has them: a regular file of one name, or
// something else at one of them.
enum OldOutput { SoleFile, HardLinkToUsersFile, LinkToUsersFile, NullDeviceNode };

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
    void linksThatCannotBeReplaced_data();
    void linksThatCannotBeReplaced();
    void oldOutputsInFoldersThatCannotChange_data();
    void oldOutputsInFoldersThatCannotChange();
    void archivePickedThroughAnEarlierFolder_data();
    void archivePickedThroughAnEarlierFolder();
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

void SscfExtractButtonTest::linksThatCannotBeReplaced_data()
{
    QTest::addColumn<QString>("link"); // to a folder of the user's, in a folder that cannot change
    QTest::newRow("extraction folder, in the working folder") << "SSCF - a.SSCF";
    QTest::newRow("@VAG, in the extraction folder") << "SSCF - a.SSCF/@VAG";
    QTest::newRow("@ATRAC3, in the extraction folder") << "SSCF - a.SSCF/@ATRAC3";
}

// A link to a folder of the user's stands where the extraction makes a folder, in a folder whose
// names cannot change (another user's, say): the link stays, nothing goes where it leads, nothing
// is shown, and the sounds of the other kind still come out.
void SscfExtractButtonTest::linksThatCannotBeReplaced()
{
#ifndef Q_OS_UNIX
    QSKIP("links made as on POSIX");
#else
    QFETCH(QString, link);
    WorkDir work;
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString mine = elsewhere.filePath("mine");
    const QByteArray v0 = pattern(48, 1), v1 = pattern(32, 2), at0 = riffBody(96, 3);
    const QByteArray archive = SscfBuilder().vag(v0).atrac3(at0).vag(v1, 8000).build();
    QVERIFY(writeFile(work.path("in/a.SSCF"), archive));
    const QStringList expected = extractedElsewhere(work.path("in/a.SSCF"));
    QCOMPARE(expected.size(), 6);

    QVERIFY(writeFile(mine + "/notes.txt", "the user's own"));
    QVERIFY(writeFile(mine + "/0.vag", SscfBuilder::vagFile(pattern(64, 7))));
    QVERIFY(writeFile(mine + "/0.at3", riffBody(64, 8)));
    QVERIFY(writeFile(mine + "/@VAG/0.vag", SscfBuilder::vagFile(pattern(64, 9))));
    QVERIFY(writeFile(mine + "/@ATRAC3/0.at3", riffBody(64, 10)));
    // Nothing can be made in the closed folder: the other sound folder is there before.
    for (const QString sounds : {"SSCF - a.SSCF/@VAG", "SSCF - a.SSCF/@ATRAC3"})
        QVERIFY(link == "SSCF - a.SSCF" || link == sounds || QDir().mkpath(sounds));
    QVERIFY(makeLink(mine, link));
    const QStringList mineBefore = treeState(mine);
    const QString linkBefore = entryState(link);
    const QString inside = link.contains(u'/') ? link.section(u'/', 1) : QStringLiteral(".");
    const ImmutableFolder closed(work.path(QFileInfo(link).path()));
    REQUIRE_IMMUTABLE(closed);

    txa_ui window;
    window.show();
    ModalScript script;
    script.chooseFile(work.path("in/a.SSCF"));
    QVERIFY(clickButton(&window, "sscf_extract_b"));
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.seen.size(), 1);

    QCOMPARE(treeState(mine), mineBefore);
    QCOMPARE(entryState(link), linkBefore);
    QStringList want = outside(expected, inside) << inside + ": " + linkBefore;
    want.sort();
    QCOMPARE(treeState("SSCF - a.SSCF"), want);
    QCOMPARE(readFile(work.path("in/a.SSCF")), archive);
    QCOMPARE(entries(work.path()), QStringList({"SSCF - a.SSCF", "in"}));
#endif
}

void SscfExtractButtonTest::oldOutputsInFoldersThatCannotChange_data()
{
    QTest::addColumn<QString>("name"); // the output the row puts something else at
    QTest::addColumn<int>("old");
    QTest::newRow("regular files of one name") << "" << int(SoleFile);
    QTest::newRow("0.vag, hard link to a file of the user's")
        << "@VAG/0.vag" << int(HardLinkToUsersFile);
    QTest::newRow("0.at3, hard link to a file of the user's")
        << "@ATRAC3/0.at3" << int(HardLinkToUsersFile);
    QTest::newRow("0.vag, link to a file of the user's") << "@VAG/0.vag" << int(LinkToUsersFile);
    QTest::newRow("0.at3, link to a file of the user's") << "@ATRAC3/0.at3" << int(LinkToUsersFile);
    QTest::newRow("0.vag, node of the null device") << "@VAG/0.vag" << int(NullDeviceNode);
}

// Outputs of an earlier extraction in "@VAG" and "@ATRAC3" whose names cannot change, each longer
// than the sound that goes there now: a regular file of one name is written over with this
// extraction's bytes, nothing more; anything else stays as it was, and nothing goes through it.
void SscfExtractButtonTest::oldOutputsInFoldersThatCannotChange()
{
#ifndef Q_OS_UNIX
    QSKIP("links and device nodes made as on POSIX");
#else
    QFETCH(QString, name);
    QFETCH(int, old);
    WorkDir work;
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString mine = elsewhere.filePath("mine");
    const QByteArray v0 = pattern(48, 1), v1 = pattern(32, 2), at0 = riffBody(96, 3);
    const QByteArray archive = SscfBuilder().vag(v0).atrac3(at0).vag(v1, 8000).build();
    QVERIFY(writeFile(work.path("in/a.SSCF"), archive));
    const QStringList expected = extractedElsewhere(work.path("in/a.SSCF"));
    QCOMPARE(expected.size(), 6);

    const QString folder = QStringLiteral("SSCF - a.SSCF/");
    QVERIFY(writeFile(folder + "@VAG/0.vag", pattern(300, 4)));
    QVERIFY(writeFile(folder + "@VAG/1.vag", pattern(300, 5)));
    QVERIFY(writeFile(folder + "@ATRAC3/0.at3", riffBody(300, 6)));
    QVERIFY(writeFile(mine + "/sound.bin", pattern(300, 7)));
    const QString path = folder + name;
    switch (old) {
    case SoleFile:
        break;
    case HardLinkToUsersFile:
    case LinkToUsersFile:
        QVERIFY(QFile::remove(path));
        QVERIFY(makeLink(mine + "/sound.bin", path, old == HardLinkToUsersFile));
        break;
    case NullDeviceNode:
        if (geteuid() != 0)
            QSKIP("making a device node needs root");
        QVERIFY(QFile::remove(path));
        QVERIFY(makeNullDevice(path));
        break;
    }
    const QString oldState = entryState(path);
    const QStringList mineBefore = treeState(mine);
    const QString devNull = entryState("/dev/null");
    const ImmutableFolder vag(work.path(folder + "@VAG"));
    REQUIRE_IMMUTABLE(vag);
    const ImmutableFolder atrac3(work.path(folder + "@ATRAC3"));
    REQUIRE_IMMUTABLE(atrac3);

    txa_ui window;
    window.show();
    ModalScript script;
    script.chooseFile(work.path("in/a.SSCF"));
    QVERIFY(clickButton(&window, "sscf_extract_b"));
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.seen.size(), 1);

    QStringList want = expected;
    if (old != SoleFile) {
        want = outside(expected, name) << name + ": " + oldState;
        want.sort();
    }
    QCOMPARE(treeState("SSCF - a.SSCF"), want);
    QCOMPARE(treeState(mine), mineBefore);
    QCOMPARE(entryState("/dev/null"), devNull);
    QCOMPARE(readFile(work.path("in/a.SSCF")), archive);
#endif
}

void SscfExtractButtonTest::archivePickedThroughAnEarlierFolder_data()
{
    QTest::addColumn<QString>("link"); // to the user's folder that holds b.SSCF
    QTest::newRow("extraction folder") << "SSCF - a.SSCF";
    QTest::newRow("@VAG") << "SSCF - a.SSCF/@VAG";
}

// Two archives picked at once, the second through a link that the first one's extraction
// replaces: both are extracted, and the user's folder behind the link keeps every file.
void SscfExtractButtonTest::archivePickedThroughAnEarlierFolder()
{
#ifndef Q_OS_UNIX
    QSKIP("links made as on POSIX");
#else
    QFETCH(QString, link);
    WorkDir work;
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString mine = elsewhere.filePath("mine");
    const QByteArray a = SscfBuilder().vag(pattern(48, 1)).atrac3(riffBody(96, 2)).build();
    const QByteArray b = SscfBuilder().atrac3(riffBody(64, 3)).vag(pattern(32, 4), 8000).build();
    QVERIFY(writeFile(work.path("a.SSCF"), a));
    QVERIFY(writeFile(mine + "/b.SSCF", b));
    QVERIFY(writeFile(mine + "/notes.txt", "the user's own"));
    QVERIFY(writeFile(mine + "/0.vag", SscfBuilder::vagFile(pattern(64, 7))));
    QVERIFY(writeFile(mine + "/@VAG/0.vag", SscfBuilder::vagFile(pattern(64, 8))));
    const QStringList expectedA = extractedElsewhere(work.path("a.SSCF"));
    const QStringList expectedB = extractedElsewhere(mine + "/b.SSCF");
    QCOMPARE(expectedA.size(), 5);
    QCOMPARE(expectedB.size(), 5);
    QVERIFY(makeLink(mine, link));
    const QStringList mineBefore = treeState(mine);

    txa_ui window;
    window.show();
    QStringList picked;
    ModalScript script;
    script.then(typeInFileDialog(work.path(), "\"a.SSCF\" \"" + link + "/b.SSCF\"", &picked));
    QVERIFY(clickButton(&window, "sscf_extract_b"));
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.seen.size(), 1);
    // The dialog handed on a first, then b through the link.
    QCOMPARE(picked, QStringList({work.path("a.SSCF"), work.path(link + "/b.SSCF")}));

    QCOMPARE(treeState("SSCF - a.SSCF"), expectedA);
    QCOMPARE(treeState("SSCF - b.SSCF"), expectedB);
    QCOMPARE(treeState(mine), mineBefore);
    QCOMPARE(readFile(work.path("a.SSCF")), a);
    QCOMPARE(entries(work.path()), QStringList({"SSCF - a.SSCF", "SSCF - b.SSCF", "a.SSCF"}));
#endif
}

QTEST_MAIN(SscfExtractButtonTest)
#include "tst_sscf_extract_button.moc"
