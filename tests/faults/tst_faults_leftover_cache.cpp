// A "cache.tmp" left in the working directory by an earlier rebuild, met through the window's
// two tools that rebuild an archive: the SSCF "Insert" button and "Shrink sscf files". The
// rebuild keeps its copy of the archive there until the archive holds its bytes again, so a run
// stopped part way leaves the good archive in "cache.tmp" and a half-written one in its place:
// the next run must refuse and say so. A leftover that holds nothing but the archive's bytes,
// or their start, is removed and the run goes on.

#include "fault_child.h"
#include "fixture_bytes.h"
#include "insert_failure_box.h"
#include "modal_script.h"
#include "sscf_builder.h"
#include "txa_ui.h"
#include "work_dir.h"

#include <QPushButton>
#include <QtTest>

namespace {

// A working directory whose name HTML would take for markup where the system allows it: the
// Insert dialog's box shows the path as rich text.
#ifdef Q_OS_WIN
const QString kHere = QStringLiteral("R&D");
#else
const QString kHere = QStringLiteral("R&D <1>");
#endif

// The case a row sets up: the archive as it lies on the disk, and the leftover "cache.tmp".
enum Leftover { Interrupted, StartOfArchive, SameBytes };

// The three cases; with `inHere`, each with a column "here", the working directory to run in:
// kHere.
void addLeftoverRows(bool inHere = false)
{
    QTest::addColumn<int>("leftover");
    if (inHere)
        QTest::addColumn<QString>("here");
    const auto row = [inHere](const char *name, Leftover leftover) {
        QTestData &data = QTest::newRow(name) << int(leftover);
        if (inHere)
            data << kHere;
    };
    row("interrupted run", Interrupted);
    row("leftover holds the archive's start", StartOfArchive);
    row("leftover holds the archive's bytes", SameBytes);
}

// Writes `good`, or its first half followed by zeros for an interrupted run, as `archive`, and
// the leftover "cache.tmp" for that case. Returns the archive's bytes on the disk.
QByteArray writeCase(Leftover leftover, const QByteArray &good, const QString &archive)
{
    const int half = good.size() / 2;
    const QByteArray onDisk =
        leftover == Interrupted ? good.left(half) + QByteArray(good.size() - half, '\0') : good;
    const bool ok = writeFile(archive, onDisk) &&
                    writeFile("cache.tmp", leftover == StartOfArchive ? good.left(half) : good);
    return ok ? onDisk : QByteArray();
}

// The path the tools name for "cache.tmp" in the working directory.
QString cacheShown()
{
    return QFileInfo(QStringLiteral("cache.tmp")).canonicalFilePath();
}

} // namespace

class LeftoverCacheFaultsTest : public QObject
{
    Q_OBJECT

private slots:
    void insertDialog_data();
    void insertDialog();
    void shrinkButton_data() { addLeftoverRows(); }
    void shrinkButton();
};

// Every case in kHere; an interrupted run also in working directories whose names hold what
// rich text would not show as written by itself: line breaks, with runs of spaces, a tab and
// markup beside them. Their box must show the path as written all the same.
void LeftoverCacheFaultsTest::insertDialog_data()
{
    addLeftoverRows(true);
#ifndef Q_OS_WIN
    QTest::newRow("interrupted run, a line break in the folder's name")
        << int(Interrupted) << QStringLiteral("nl\nhere");
    QTest::newRow("interrupted run, line breaks that open, end and follow each other")
        << int(Interrupted) << QStringLiteral("\n\nnl\n\n");
    QTest::newRow("interrupted run, a line break among spaces, a tab and markup")
        << int(Interrupted) << QStringLiteral("R&D <1>\n  <br>&amp;\t<b>x");
#endif
}

// The archive (432 bytes) and a folder of other sounds that rebuild to 320 bytes; the rebuild
// keeps the recorded size, 432.
void LeftoverCacheFaultsTest::insertDialog()
{
    QFETCH(int, leftover);
    QFETCH(QString, here);
    WorkDir work;
    QVERIFY(QDir().mkdir(here));
    QVERIFY(QDir::setCurrent(work.path(here)));
    const QByteArray good =
        SscfBuilder().vag(pattern(64, 1)).atrac3(riffBody(96, 2)).vag(pattern(48, 3)).build();
    const QByteArray vag0 = pattern(16, 4), at0 = riffBody(32, 5), vag1 = pattern(48, 6);
    QVERIFY(writeFile("SSCF - a.SSCF/@VAG/0.vag", SscfBuilder::vagFile(vag0)));
    QVERIFY(writeFile("SSCF - a.SSCF/@ATRAC3/0.at3", at0));
    QVERIFY(writeFile("SSCF - a.SSCF/@VAG/1.vag", SscfBuilder::vagFile(vag1)));
    const QByteArray onDisk = writeCase(Leftover(leftover), good, "a.SSCF");
    QVERIFY(!onDisk.isEmpty());
    const QByteArray cacheBefore = readFile("cache.tmp");
    const QString cache = cacheShown();

    txa_ui window;
    window.show();
    ModalScript script;
    script.chooseFolder(QDir::current().absoluteFilePath("SSCF - a.SSCF"))
        .chooseFile(QDir::current().absoluteFilePath("a.SSCF"))
        .then([](QWidget *dialog) {
            clickLater(dialog->findChild<QPushButton *>(QStringLiteral("insert")));
        });
    if (leftover == Interrupted)
        script.pressOk();
    QVERIFY(clickButton(&window, QStringLiteral("sscf_insert_b")));
    QVERIFY2(script.finished(), qPrintable(script.report()));

    if (leftover == Interrupted) {
        QCOMPARE(script.seen.size(), 4);
        QCOMPARE(script.seen[3].title, QStringLiteral("Failure"));
        const QString message = QStringLiteral(
            " from an earlier run holds an archive: put it back or move it away first");
        // The message in the box's rich-text frame, the path as rich text of its own; where the
        // path holds nothing but what HTML-escaping covers, the path HTML-escaped.
        const QString frame = insertFailureText(QStringLiteral("\x01"));
        const qsizetype mark = frame.indexOf(u'\x01');
        QVERIFY(script.seen[3].text.startsWith(frame.left(mark)));
        QVERIFY(script.seen[3].text.endsWith(message + frame.mid(mark + 1)));
        if (!cache.contains(u'\n'))
            QCOMPARE(script.seen[3].text, insertFailureText(cache.toHtmlEscaped() + message));
        // The rich text shows an empty line, then the path as written.
        QCOMPARE(script.seen[3].shown, "\n" + cache +
                                           " from an earlier run holds an archive: put it back or "
                                           "move it away first");
        QCOMPARE(readFile("a.SSCF"), onDisk);
        QCOMPARE(readFile("cache.tmp"), cacheBefore);
    } else {
        QCOMPARE(script.seen.size(), 3);
        QByteArray rebuilt = SscfBuilder().vag(vag0).atrac3(at0).vag(vag1).build();
        setLe32(rebuilt, 16, 432);
        QCOMPARE(readFile("a.SSCF"), rebuilt + QByteArray(432 - rebuilt.size(), '\0'));
        QVERIFY(!QFileInfo::exists("cache.tmp"));
    }
}

// One VAG sound of 1600 bytes in its raw file; the reference is 32 bytes smaller, so the sound
// loses two blocks.
void LeftoverCacheFaultsTest::shrinkButton()
{
    QFETCH(int, leftover);
    WorkDir work;
    const QByteArray sound = SscfBuilder::vagEntry(pattern(1552, 1));
    QCOMPARE(sound.size(), 1600);
    const QByteArray good = SscfBuilder().vag(pattern(1552, 1)).build();
    const QByteArray onDisk = writeCase(Leftover(leftover), good, "in/a.SSCF");
    QVERIFY(!onDisk.isEmpty());
    QVERIFY(writeFile("ref/r.SSCF", QByteArray(good.size() - 32, 'r')));
    const QByteArray cacheBefore = readFile("cache.tmp");
    const QString cache = cacheShown();
    const QStringList before = entriesBelow(work.path());

    txa_ui window;
    window.show();
    ModalScript script;
    script.chooseFile(work.path("in/a.SSCF")).chooseFile(work.path("ref/r.SSCF"));
    if (leftover == Interrupted)
        script.pressOk();
    QVERIFY(clickButton(&window, QStringLiteral("shrinkSSCF")));
    QVERIFY2(script.finished(), qPrintable(script.report()));

    QCOMPARE(readFile("in/a.SSCF"), onDisk);
    if (leftover == Interrupted) {
        QCOMPARE(script.seen.size(), 3);
        QCOMPARE(script.seen[2].title, QStringLiteral("Aborted"));
        QCOMPARE(script.seen[2].text, "An error occured while reducing a.SSCF: " + cache +
                                          " from an earlier run holds an archive; put it back "
                                          "or move it away first");
        QCOMPARE(readFile("cache.tmp"), cacheBefore);
        QCOMPARE(entriesBelow(work.path()), before);
    } else {
        QCOMPARE(script.seen.size(), 2);
        // The sound without its blocks 97 and 98 (its last block moves up behind block 96), its
        // size field counting the 1536 bytes behind its 32-byte header.
        QByteArray cut = sound.left(1568 - 16) + sound.right(16);
        setLe32(cut, 0, 1568 - 32);
        QByteArray reduced = good.left(96) + cut;
        setLe32(reduced, 16, quint32(good.size() - 32));
        QCOMPARE(readFile("REDUCED/a.SSCF"), reduced);
        QCOMPARE(entriesBelow(work.path()), QStringList({"REDUCED/", "REDUCED/a.SSCF", "in/",
                                                         "in/a.SSCF", "ref/", "ref/r.SSCF"}));
    }
}

QTEST_MAIN(LeftoverCacheFaultsTest)
#include "tst_faults_leftover_cache.moc"
