/*
 * Runs the TXA extract and insert commands on archives written into a temporary work directory,
 * then compares the resulting archive byte by byte. TxaBuilder lays out pixel blocks, whose
 * offsets pixels() returns, and textures whose animations list those offsets; frame files are
 * built by tim2File. The round-trip test extracts with template files and inserts the result back,
 * expecting no change. The other tests write frame files by hand and expect insertion to change
 * exactly the pixels of the frames those files name.
 */
#include "sscf_builder.h"
#include "txa_builder.h"
#include "txa_run.h"
#include "work_dir.h"

#include <QFile>
#include <QtTest>

namespace {

// This is the folder that extraction of a.TXA writes frame files into, and that insertion reads
// them back from.
const QString kFolder = QStringLiteral("TXA - a.TXA");

// Overwrites with.size() bytes starting at at, giving the archive expected once insertion has
// written one frame's pixels there.
QByteArray replaced(QByteArray bytes, quint32 at, const QByteArray &with)
{
    return bytes.replace(int(at), with.size(), with);
}

// Gives each frame file the same 1024-byte palette, so only its size and pixels vary.
QByteArray frameFile(quint16 width, quint16 height, const QByteArray &pixels)
{
    return tim2File(width, height, pixels, pattern(1024, 77));
}

} // namespace

class TxaInsertTest : public QObject
{
    Q_OBJECT

private slots:
    void extractThenInsertChangesNothing_data();
    void extractThenInsertChangesNothing();
    void editedFrameChangesExactlyItsPixels();
    void sharedNameTakesTheLastFile();
    void insertFromFolder_data();
    void insertFromFolder();
    void frameFileThatCannotBeRead();
};

void TxaInsertTest::extractThenInsertChangesNothing_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<QByteArray>("tmpl");

    // Two textures, repeats, a frame without pixels, frames back to back.
    TxaBuilder b;
    const quint32 o1 = b.pixels(pattern(64, 1)), o2 = b.pixels(pattern(64, 2));
    const quint32 o3 = b.pixels(pattern(64, 3)), o4 = b.pixels(pattern(80, 4));
    b.texture({{"run", {o1, o2, 0, o1}}, {"jump", {o2, o3}}}).texture({{"idle", {o1, o4}}});
    const QByteArray archive = b.build();
    // The template sets the frame size: 16x4 is 64 bytes, four whole blocks, while 17x1 is 17
    // bytes, ending inside a block.
    QTest::newRow("whole blocks") << archive << tim2File(16, 4, pattern(64, 9), pattern(1024));
    QTest::newRow("17 pixels") << archive << tim2File(17, 1, pattern(17, 9), pattern(1024));
    QTest::newRow("no tail") << archive << tim2File(16, 3, pattern(48, 9), {});

    TxaBuilder large;
    // Each block is 1025*1024 bytes plus 8, so a single frame needs more than one copy chunk.
    const quint32 l1 = large.pixels(pattern(1025 * 1024 + 8, 1));
    const quint32 l2 = large.pixels(pattern(1025 * 1024 + 8, 2));
    QTest::newRow("frames larger than a copy chunk")
        << large.texture({{"big", {l1, l2}}}).build()
        << tim2File(1025, 1024, pattern(1025 * 1024, 9), pattern(1024));

    // The size of an archive whose frame sits at 0 lets the real archive place its pixels 5 bytes
    // before the end, so only 5 of the frame's 64 bytes exist.
    const quint32 size = quint32(oneFrameArchive("end", 0).size());
    QTest::newRow("frame cut by the archive's end")
        << oneFrameArchive("end", size - 5) << tim2File(16, 4, pattern(64, 9), pattern(1024));
}

void TxaInsertTest::extractThenInsertChangesNothing()
{
    QFETCH(QByteArray, archive);
    QFETCH(QByteArray, tmpl);
    WorkDir work;
    QVERIFY(writeFile("a.TXA", archive));
    QVERIFY(writeFile("t.tm2", tmpl));
    // One template path is given for each of the two textures.
    QVERIFY(!extractArchive("a.TXA", {"t.tm2", "t.tm2"}).contains("not run"));
    QVERIFY(insertArchive("a.TXA", kFolder));
    QCOMPARE(readFile("a.TXA"), archive);
}

// Only the pixels reach the archive: the frame file's header and palette do not.
void TxaInsertTest::editedFrameChangesExactlyItsPixels()
{
    WorkDir work;
    TxaBuilder b;
    const quint32 o1 = b.pixels(pattern(64, 1)), o2 = b.pixels(pattern(64, 2));
    const quint32 o3 = b.pixels(pattern(64, 3));
    const QByteArray archive = b.texture({{"walk", {o1, o2}}}).texture({{"idle", {o3}}}).build();
    QVERIFY(writeFile("a.TXA", archive));
    QVERIFY(writeFile("t.tm2", frameFile(16, 4, pattern(64, 9))));
    extractArchive("a.TXA", {"t.tm2", "t.tm2"});

    const QString edited = kFolder + "/walk (2).tm2";
    QByteArray frame = readFile(edited);
    // The extracted file is 64 header bytes, then 64 pixel bytes, then the 1024-byte palette, and
    // the edits below touch all three.
    QCOMPARE(frame.size(), 64 + 64 + 1024);
    const QByteArray pixels = pattern(64, 50);
    frame.replace(64, 64, pixels);
    frame.replace(0, 8, "NEWHEAD!");
    frame.replace(64 + 64, 8, "NEWPALET");
    QVERIFY(writeFile(edited, frame));

    QVERIFY(insertArchive("a.TXA", kFolder));
    // walk (2).tm2 is index 1 of walk, whose pixels sit at o2, so the archive changes at o2 alone.
    QCOMPARE(readFile("a.TXA"), replaced(archive, o2, pixels));
}

// Two animations of one name share their frame files: inserting what was extracted gives
// every frame of that name the pixels of the file last written under it.
void TxaInsertTest::sharedNameTakesTheLastFile()
{
    WorkDir work;
    TxaBuilder b;
    const QByteArray p1 = pattern(64, 1), p2 = pattern(64, 2), p3 = pattern(64, 3);
    const quint32 o1 = b.pixels(p1), o2 = b.pixels(p2), o3 = b.pixels(p3);
    const QByteArray archive = b.texture({{"same", {o1, o2}}, {"same", {o3}}}).build();
    QVERIFY(writeFile("a.TXA", archive));
    QVERIFY(writeFile("t.tm2", frameFile(16, 4, pattern(64, 9))));
    // Traced: same.tm2 is written with p1, then rewritten with p3 by the second animation, while
    // same (2).tm2 holds p2. Insertion then puts p3 at o1 and o3, and p2 back at o2.
    extractArchive("a.TXA", {"t.tm2"});

    QVERIFY(insertArchive("a.TXA", kFolder));
    QCOMPARE(readFile("a.TXA"), replaced(archive, o1, p3));
}

void TxaInsertTest::insertFromFolder_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("names"); // frame files, inside the folder
    QTest::addColumn<QByteArrayList>("contents");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray px = pattern(64, 40), py = pattern(64, 41), pz = pattern(64, 42);
    TxaBuilder b;
    const quint32 o1 = b.pixels(pattern(64, 1)), o2 = b.pixels(pattern(64, 2));
    const quint32 o3 = b.pixels(pattern(64, 3)), o4 = b.pixels(pattern(64, 4));
    const QByteArray two = b.texture({{"a", {o1, o2, o3}}}).texture({{"b", {o4}}}).build();

    QTest::newRow("no frame files") << two << "frames" << QStringList() << QByteArrayList() << two;
    QTest::newRow("some frame files missing")
        << two << "frames" << QStringList{"a (2).tm2"} << QByteArrayList{frameFile(16, 4, px)}
        << replaced(two, o2, px);
    // a.tm2 is missing, so a (2).tm2, at 16x2, sets 32 bytes for texture a. As a result a (3).tm2
    // writes only the first 32 bytes of py, while b takes its own 64 bytes from b.tm2.
    QTest::newRow("first file that opens sets the size")
        << two << "frames" << QStringList{"a (2).tm2", "a (3).tm2", "b.tm2"}
        << QByteArrayList{frameFile(16, 2, px.left(32)), frameFile(16, 4, py), frameFile(16, 4, pz)}
        << replaced(replaced(replaced(two, o2, px.left(32)), o3, py.left(32)), o4, pz);
    // Texture b takes its size from its own 8x8 file (64 bytes), so the files missing in a do not
    // affect it.
    QTest::newRow("all files of a texture missing")
        << two << "frames" << QStringList{"b.tm2"} << QByteArrayList{frameFile(8, 8, pz)}
        << replaced(two, o4, pz);
    // A partial last block is written whole: its missing bytes are bytes 4 to 15 of the block
    // before it. Nothing is written past what the file holds.
    QTest::newRow("short frame file") << two << "frames" << QStringList{"a.tm2"}
                                      << QByteArrayList{tim2File(16, 4, px.left(20), {})}
                                      << replaced(two, o1, px.left(20) + px.mid(4, 12));
    // Too short to hold a width and height: the size read is 0, and it holds for the texture.
    QTest::newRow("first file too short for its size")
        << two << "frames" << QStringList{"a.tm2", "a (2).tm2", "b.tm2"}
        << QByteArrayList{pattern(20, 8), frameFile(16, 4, px), frameFile(16, 4, pz)}
        << replaced(two, o4, pz);
    // A file with no pixel bytes leaves the archive as built.
    QTest::newRow("header only") << two << "frames" << QStringList{"a.tm2"}
                                 << QByteArrayList{tim2File(16, 4, {}, {})} << two;
    // 17x1 is 17 bytes, which rounds up to two 16-byte blocks, so 32 bytes of pz are written.
    QTest::newRow("frame size not a multiple of 16")
        << two << "frames" << QStringList{"b.tm2"} << QByteArrayList{frameFile(17, 1, pz)}
        << replaced(two, o4, pz.left(32));

    TxaBuilder s;
    const quint32 so = s.pixels(pattern(64, 5));
    const QByteArray skipped = s.texture({{"s", {0, so, so}}}).build();
    // The 0 entry and the repeat of so are not walked, so only s (2).tm2 is read, and the pz in s
    // (3).tm2 never reaches the archive.
    QTest::newRow("frames the walk skips")
        << skipped << "frames" << QStringList{"s.tm2", "s (2).tm2", "s (3).tm2"}
        << QByteArrayList{frameFile(16, 4, px), frameFile(16, 4, py), frameFile(16, 4, pz)}
        << replaced(skipped, so, py);

    const auto atEnd = [](quint32 at) { return oneFrameArchive("e", at); };
    const quint32 size = quint32(atEnd(0).size());
    // Only the 5 bytes left before the end are overwritten, and the archive does not grow.
    QTest::newRow("cut at the archive's end")
        << atEnd(size - 5) << "frames" << QStringList{"e.tm2"}
        << QByteArrayList{frameFile(16, 4, px)} << replaced(atEnd(size - 5), size - 5, px.left(5));
    // Pixels that start at or beyond the archive's end, including very large offsets, leave it
    // unchanged.
    for (quint32 far : {size, 0x7FFFFFF0u, 0xFFFFFFF0u}) {
        QTest::addRow("pixels at 0x%x, past the end", far)
            << atEnd(far) << "frames" << QStringList{"e.tm2"}
            << QByteArrayList{frameFile(16, 4, px)} << atEnd(far);
    }

    TxaBuilder h;
    const quint32 ho = h.pixels(pattern(64, 6));
    const QByteArray hostile = h.texture({{"../../x", {ho}}}).build();
    // Frames for the name ../../x are read from .._.._x.tm2 inside the folder. The ../../x.tm2
    // written relative to that folder lands in d1, and its py must not reach the archive.
    QTest::newRow("hostile name") << hostile << "d1/d2/frames"
                                  << QStringList{".._.._x.tm2", "../../x.tm2"}
                                  << QByteArrayList{frameFile(16, 4, px), frameFile(16, 4, py)}
                                  << replaced(hostile, ho, px);
}

void TxaInsertTest::insertFromFolder()
{
    QFETCH(QByteArray, archive);
    QFETCH(QString, folder);
    QFETCH(QStringList, names);
    QFETCH(QByteArrayList, contents);
    QFETCH(QByteArray, expected);
    WorkDir work;
    QVERIFY(writeFile("a.TXA", archive));
    QVERIFY(QDir().mkpath(folder));
    for (int i = 0; i < names.size(); ++i)
        QVERIFY(writeFile(folder + u'/' + names[i], contents[i]));

    QVERIFY(insertArchive("a.TXA", work.path(folder)));
    QCOMPARE(readFile("a.TXA"), expected);
}

// A frame file that opens but whose pixels cannot be read (a read error, not its end) writes
// nothing of that frame; the frames before and after it are inserted.
void TxaInsertTest::frameFileThatCannotBeRead()
{
#ifndef Q_OS_LINUX
    QSKIP("needs /proc/self/mem");
#else
    WorkDir work;
    {
        // The test first checks that reading /proc/self/mem at offset 64 fails, because the linked
        // frame file below depends on that failure. If it does not fail, the test is skipped
        // rather than passing for the wrong reason.
        QFile mem("/proc/self/mem");
        char byte;
        if (!mem.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || !mem.seek(64) ||
            mem.read(&byte, 1) != -1)
            QSKIP("/proc/self/mem is not unreadable at offset 64 here");
    }
    TxaBuilder b;
    const quint32 o1 = b.pixels(pattern(64, 1)), o2 = b.pixels(pattern(64, 2));
    const quint32 o3 = b.pixels(pattern(64, 3));
    const QByteArray archive = b.texture({{"a", {o1, o2, o3}}}).build();
    QVERIFY(writeFile("a.TXA", archive));
    const QByteArray px = pattern(64, 40), pz = pattern(64, 42);
    QVERIFY(writeFile("frames/a.tm2", frameFile(16, 4, px)));
    // a (2).tm2 is a link to /proc/self/mem: it opens, but reading its pixels fails.
    QVERIFY(QFile::link("/proc/self/mem", "frames/a (2).tm2"));
    QVERIFY(writeFile("frames/a (3).tm2", frameFile(16, 4, pz)));

    QVERIFY(insertArchive("a.TXA", work.path("frames")));
    // o2 keeps its old pixels, while o1 and o3 take px and pz.
    QCOMPARE(readFile("a.TXA"), replaced(replaced(archive, o1, px), o3, pz));
#endif
}

QTEST_MAIN(TxaInsertTest)
#include "tst_txa_insert.moc"
