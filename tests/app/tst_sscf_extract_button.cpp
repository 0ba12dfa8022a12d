#include "fixture_bytes.h"
#include "modal_script.h"
#include "sscf_builder.h"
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

} // namespace

class SscfExtractButtonTest : public QObject
{
    Q_OBJECT

private slots:
    void extractsEachPickedArchive();
    void refusedArchiveShowsNothing();
    void cancelDoesNothing();
    void archiveInItsOwnFolderKeepsItsBytes();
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

QTEST_MAIN(SscfExtractButtonTest)
#include "tst_sscf_extract_button.moc"
