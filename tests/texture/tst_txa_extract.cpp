#include "block_loop.h"
#include "sscf_builder.h"
#include "tree_state.h"
#include "txa_builder.h"
#include "txa_run.h"
#include "work_dir.h"

#include <QDir>
#include <QtEndian>
#include <QtTest>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace {

const QString kFolder = QStringLiteral("TXA - a.TXA");

// The template most tests use: 16 x 4 pixels, then a 1024-byte palette.
QByteArray plainTemplate()
{
    return tim2File(16, 4, pattern(64, 9), pattern(1024, 7));
}

// `tim2` with its pixels replaced by `pixels` (as many bytes as it had).
QByteArray withPixels(const QByteArray &tim2, const QByteArray &pixels)
{
    return tim2.left(64) + pixels + tim2.mid(64 + pixels.size());
}

// Each file of `folder` (hidden ones too) by name, with its bytes.
QMap<QString, QByteArray> contents(const QString &folder)
{
    QMap<QString, QByteArray> files;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        files.insert(name, readFile(folder + "/" + name));
    return files;
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

class TxaExtractTest : public QObject
{
    Q_OBJECT

private slots:
    void framesAreTheTemplateWithTheFramePixels();
    void frameSizeNotAMultipleOf16();
    void noPixelDataLeavesANumberingGap();
    void repeatsAcrossAnimationsAndTextures();
    void skippedTexture_data();
    void skippedTexture();
    void sharedNames_data();
    void sharedNames();
    void noTemplateNoFolder();
    void textureWithoutAnimations();
    void unusualTemplates_data();
    void unusualTemplates();
    void pixelsAtTheArchiveEnd_data();
    void pixelsAtTheArchiveEnd();
    void frameLargerThanACopyChunk_data();
    void frameLargerThanACopyChunk();
    void hostileNameStaysInTheFolder();
    void templateAmongTheFrameFiles_data();
    void templateAmongTheFrameFiles();
    void linkedOutputs_data();
    void linkedOutputs();
};

void TxaExtractTest::framesAreTheTemplateWithTheFramePixels()
{
    WorkDir work;
    TxaBuilder b;
    const QByteArray p1 = pattern(64, 1), p2 = pattern(64, 2);
    const quint32 o1 = b.pixels(p1), o2 = b.pixels(p2);
    const QByteArray archive = b.texture({{"walk", {o1, o2}}}).build();
    QVERIFY(writeFile(work.path("in/a.TXA"), archive));
    QVERIFY(writeFile(work.path("in/t.tm2"), plainTemplate()));
    QVERIFY(writeFile(work.path(kFolder + "/walk.tm2"), "left from an earlier run"));

    QCOMPARE(extractArchive(work.path("in/a.TXA"), {work.path("in/t.tm2")}),
             QStringList{captionFor("walk")});
    QCOMPARE(filesIn(kFolder), QStringList({"walk (2).tm2", "walk.tm2"}));
    QCOMPARE(readFile(kFolder + "/walk.tm2"), withPixels(plainTemplate(), p1));
    QCOMPARE(readFile(kFolder + "/walk (2).tm2"), withPixels(plainTemplate(), p2));
    QCOMPARE(readFile(work.path("in/a.TXA")), archive);
}

// The last block carries the archive bytes behind the frame; the tail follows it.
void TxaExtractTest::frameSizeNotAMultipleOf16()
{
    WorkDir work;
    TxaBuilder b;
    const QByteArray frame = pattern(17, 1), behind = pattern(40, 3);
    const quint32 at = b.pixels(frame + behind);
    QVERIFY(writeFile("a.TXA", b.texture({{"odd", {at}}}).build()));
    const QByteArray tmpl = tim2File(17, 1, pattern(17, 9), pattern(1024, 7));
    QVERIFY(writeFile("t.tm2", tmpl));

    QCOMPARE(extractArchive("a.TXA", {"t.tm2"}), QStringList{captionFor("odd")});
    const QByteArray got = readFile(kFolder + "/odd.tm2");
    QCOMPARE(got.size(), tmpl.size() + 15);
    QCOMPARE(got, tmpl.left(64) + frame + behind.left(15) + tmpl.mid(64 + 17));
}

void TxaExtractTest::noPixelDataLeavesANumberingGap()
{
    WorkDir work;
    TxaBuilder b;
    const QByteArray p2 = pattern(64, 2), p4 = pattern(64, 4);
    const quint32 o2 = b.pixels(p2), o4 = b.pixels(p4);
    QVERIFY(writeFile("a.TXA", b.texture({{"gap", {0, o2, 0, o4}}}).build()));
    QVERIFY(writeFile("t.tm2", plainTemplate()));

    extractArchive("a.TXA", {"t.tm2"});
    QCOMPARE(filesIn(kFolder), QStringList({"gap (2).tm2", "gap (4).tm2"}));
    QCOMPARE(readFile(kFolder + "/gap (2).tm2"), withPixels(plainTemplate(), p2));
    QCOMPARE(readFile(kFolder + "/gap (4).tm2"), withPixels(plainTemplate(), p4));
}

// A repeat is skipped when an earlier animation shows it at or below its index, written again
// when only above; textures never share.
void TxaExtractTest::repeatsAcrossAnimationsAndTextures()
{
    WorkDir work;
    TxaBuilder b;
    const QByteArray pa = pattern(64, 1), pb = pattern(64, 2);
    const quint32 a = b.pixels(pa), bb = b.pixels(pb);
    b.texture({{"one", {a, bb}}, {"two", {bb, a}}}).texture({{"other", {a}}});
    QVERIFY(writeFile("a.TXA", b.build()));
    QVERIFY(writeFile("t.tm2", plainTemplate()));

    QCOMPARE(extractArchive("a.TXA", {"t.tm2", "t.tm2"}),
             QStringList({captionFor("one"), captionFor("other")}));
    QCOMPARE(filesIn(kFolder), QStringList({"one (2).tm2", "one.tm2", "other.tm2", "two.tm2"}));
    QCOMPARE(readFile(kFolder + "/two.tm2"), withPixels(plainTemplate(), pb));
    QCOMPARE(readFile(kFolder + "/other.tm2"), withPixels(plainTemplate(), pa));
}

void TxaExtractTest::skippedTexture_data()
{
    QTest::addColumn<QString>("middleTemplate");
    QTest::addColumn<qint64>("middleSize"); // made as a sparse file of this size; -1: not made
    QTest::newRow("cancelled") << QString() << qint64(-1);
    QTest::newRow("cannot be opened") << QStringLiteral("missing.tm2") << qint64(-1);
    QTest::newRow("of 2 GiB") << QStringLiteral("big.tm2") << (qint64(1) << 31);
#ifdef Q_OS_LINUX
    // Opens as an empty regular file, but its first read fails.
    QTest::newRow("cannot be read") << QStringLiteral("/proc/self/mem") << qint64(-1);
#endif
}

void TxaExtractTest::skippedTexture()
{
    QFETCH(QString, middleTemplate);
    QFETCH(qint64, middleSize);
    WorkDir work;
    if (middleTemplate == "/proc/self/mem") {
        QFile mem(middleTemplate);
        char byte;
        if (!mem.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || mem.read(&byte, 1) != -1)
            QSKIP("/proc/self/mem is not unreadable at its start here");
    }
    if (middleSize >= 0) {
        // Were it read, its tail would lie beyond its end: a failure stays small.
        QFile big(middleTemplate);
        QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(middleSize));
        QVERIFY(big.write(tim2File(65535, 32769, {}, {})) == 64);
    }
    TxaBuilder b;
    for (char seed : {1, 2, 3})
        b.texture({{"t" + QByteArray::number(seed), {b.pixels(pattern(64, seed))}}});
    QVERIFY(writeFile("a.TXA", b.build()));
    QVERIFY(writeFile("t.tm2", plainTemplate()));
    QVERIFY(writeFile(kFolder + "/t2.tm2", "from an earlier run"));

    QCOMPARE(extractArchive("a.TXA", {"t.tm2", middleTemplate, "t.tm2"}),
             QStringList({captionFor("t1"), captionFor("t2"), captionFor("t3")}));
    QCOMPARE(filesIn(kFolder), QStringList({"t1.tm2", "t2.tm2", "t3.tm2"}));
    QCOMPARE(readFile(kFolder + "/t2.tm2"), QByteArray("from an earlier run"));
    QCOMPARE(readFile(kFolder + "/t3.tm2"), withPixels(plainTemplate(), pattern(64, 3)));
}

void TxaExtractTest::sharedNames_data()
{
    QTest::addColumn<bool>("twoTextures");
    QTest::newRow("in one texture") << false;
    QTest::newRow("in two textures") << true;
}

// Animations of one name share their frame files: the later frame replaces the earlier one.
void TxaExtractTest::sharedNames()
{
    QFETCH(bool, twoTextures);
    WorkDir work;
    TxaBuilder b;
    const QByteArray p1 = pattern(64, 1), p2 = pattern(64, 2), p3 = pattern(64, 3);
    const quint32 o1 = b.pixels(p1), o2 = b.pixels(p2), o3 = b.pixels(p3);
    const TxaAnim first{"same", {o1, o2}}, second{"same", {o3}};
    if (twoTextures)
        b.texture({first}).texture({second});
    else
        b.texture({first, second});
    QVERIFY(writeFile("a.TXA", b.build()));
    QVERIFY(writeFile("t.tm2", plainTemplate()));

    extractArchive("a.TXA", {"t.tm2", "t.tm2"});
    QCOMPARE(filesIn(kFolder), QStringList({"same (2).tm2", "same.tm2"}));
    QCOMPARE(readFile(kFolder + "/same.tm2"), withPixels(plainTemplate(), p3));
    QCOMPARE(readFile(kFolder + "/same (2).tm2"), withPixels(plainTemplate(), p2));
}

void TxaExtractTest::noTemplateNoFolder()
{
    WorkDir work;
    TxaBuilder b;
    b.texture({{"a", {b.pixels(pattern(64))}}}).texture({{"b", {b.pixels(pattern(64))}}});
    QVERIFY(writeFile("a.TXA", b.build()));
    QCOMPARE(extractArchive("a.TXA", {"", "missing.tm2"}).size(), 2);
    QVERIFY(!QFileInfo::exists(kFolder));
}

void TxaExtractTest::textureWithoutAnimations()
{
    WorkDir work;
    QVERIFY(writeFile("a.TXA", TxaBuilder().texture({}).build()));
    QVERIFY(writeFile("t.tm2", plainTemplate()));
    QCOMPARE(extractArchive("a.TXA", {"t.tm2"}), QStringList{captionFor("")});
    QVERIFY(QFileInfo(kFolder).isDir());
    QVERIFY(filesIn(kFolder).isEmpty());
}

void TxaExtractTest::unusualTemplates_data()
{
    QTest::addColumn<QByteArray>("tmpl");
    QTest::addColumn<QByteArray>("frameFile");
    const QByteArray pixels = pattern(64, 1);

    const QByteArray shortOfPixels = tim2File(16, 4, pattern(20, 9), {});
    QTest::newRow("shorter than its pixels: no tail")
        << shortOfPixels << shortOfPixels.left(64) + pixels;
    const QByteArray shortOfHeader = pattern(10, 5);
    QTest::newRow("shorter than its header: zero bytes, no pixels")
        << shortOfHeader << shortOfHeader + QByteArray(54, '\0');
    // The last tail block keeps the bytes 4 to 15 of the block before it.
    const QByteArray tail = pattern(20, 7);
    QTest::newRow("tail not in whole blocks")
        << tim2File(16, 4, pattern(64, 9), tail)
        << tim2File(16, 4, pixels, tail.left(16) + tail.mid(16) + tail.mid(4, 12));
}

void TxaExtractTest::unusualTemplates()
{
    QFETCH(QByteArray, tmpl);
    QFETCH(QByteArray, frameFile);
    WorkDir work;
    TxaBuilder b;
    QVERIFY(writeFile("a.TXA", b.texture({{"f", {b.pixels(pattern(64, 1))}}}).build()));
    QVERIFY(writeFile("t.tm2", tmpl));
    extractArchive("a.TXA", {"t.tm2"});
    QCOMPARE(readFile(kFolder + "/f.tm2"), frameFile);
}

void TxaExtractTest::pixelsAtTheArchiveEnd_data()
{
    QTest::addColumn<qint64>("fromEnd"); // the frame's offset, counted back from the end
    QTest::addColumn<quint32>("offset"); // or, when fromEnd is 0, this offset
    QTest::addColumn<int>("archiveBytes");
    QTest::newRow("last block cut by the end") << qint64(5) << 0u << 5;
    QTest::newRow("ends with a whole block") << qint64(16) << 0u << 16;
    QTest::newRow("at the end") << qint64(0) << 0u << 0;
    QTest::newRow("past the end") << qint64(0) << 0x7FFFFFF0u << 0;
    QTest::newRow("past 2 GiB") << qint64(0) << 0xFFFFFFF0u << 0;
}

// The pixel copy stops with the block that reaches the archive's end (written whole); the
// tail follows at once.
void TxaExtractTest::pixelsAtTheArchiveEnd()
{
    QFETCH(qint64, fromEnd);
    QFETCH(quint32, offset);
    QFETCH(int, archiveBytes);
    WorkDir work;
    const quint32 size = quint32(oneFrameArchive("end", 0).size());
    const quint32 at = offset != 0 ? offset : size - quint32(fromEnd);
    const QByteArray archive = oneFrameArchive("end", at);
    QVERIFY(writeFile("a.TXA", archive));
    QVERIFY(writeFile("t.tm2", plainTemplate()));

    extractArchive("a.TXA", {"t.tm2"});
    // The buffer's first use: a cut block is filled up with zero bytes.
    QByteArray buffer(16, '\0');
    qsizetype end = 0;
    const QByteArray pixels = blockLoop(archive, at, 4, buffer, end);
    QCOMPARE(pixels.size(), (archiveBytes + 15) / 16 * 16);
    QCOMPARE(readFile(kFolder + "/end.tm2"),
             plainTemplate().left(64) + pixels + plainTemplate().mid(128));
    QCOMPARE(readFile("a.TXA"), archive);
}

void TxaExtractTest::frameLargerThanACopyChunk_data()
{
    QTest::addColumn<int>("available"); // archive bytes from the frame's start to the end
    const int pixelCount = 1025 * 1024; // a MiB and a KiB
    QTest::newRow("all there") << pixelCount + 100;
    QTest::newRow("cut in the block after the first MiB") << (1 << 20) + 5;
    QTest::newRow("cut inside a later block") << pixelCount - 1000 + 5;
}

// Bytes a cut last block lacks are those of the block before it, across chunk boundaries.
void TxaExtractTest::frameLargerThanACopyChunk()
{
    QFETCH(int, available);
    WorkDir work;
    const int pixelCount = 1025 * 1024;
    const QByteArray tmpl = tim2File(1025, 1024, pattern(pixelCount, 9), pattern(1024, 7));
    const quint32 size = quint32(oneFrameArchive("big", 0).size());
    const QByteArray archive = oneFrameArchive("big", size) + pattern(available, 3);
    QVERIFY(writeFile("a.TXA", archive));
    QVERIFY(writeFile("t.tm2", tmpl));

    extractArchive("a.TXA", {"t.tm2"});
    QByteArray buffer(16, '\0');
    qsizetype end = 0;
    const QByteArray pixels = blockLoop(archive, size, pixelCount / 16, buffer, end);
    QCOMPARE(pixels.size(), qMin(pixelCount, (available + 15) / 16 * 16));
    QCOMPARE(readFile(kFolder + "/big.tm2"), tmpl.left(64) + pixels + tmpl.mid(64 + pixelCount));
}

void TxaExtractTest::hostileNameStaysInTheFolder()
{
    WorkDir work;
    TxaBuilder b;
    const QByteArray pixels = pattern(64, 1);
    QVERIFY(writeFile("a.TXA", b.texture({{"../../x", {b.pixels(pixels)}}}).build()));
    QVERIFY(writeFile("t.tm2", plainTemplate()));
    QVERIFY(!QFileInfo::exists(work.path("../x.tm2")));

    QCOMPARE(extractArchive("a.TXA", {"t.tm2"}), QStringList{captionFor("../../x")});
    QCOMPARE(filesIn(kFolder), QStringList{".._.._x.tm2"});
    QCOMPARE(readFile(kFolder + "/.._.._x.tm2"), withPixels(plainTemplate(), pixels));
    QVERIFY(!QFileInfo::exists(work.path("../x.tm2")));
    QCOMPARE(QDir(work.path())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
             QStringList({kFolder, "a.TXA", "t.tm2"}));
}

void TxaExtractTest::templateAmongTheFrameFiles_data()
{
    QTest::addColumn<QByteArray>("tmpl"); // the template of the earlier run
    QTest::addColumn<QString>("picked");  // its frame file then picked as the template
    QTest::addColumn<QString>("through"); // "", "hard link" or "symbolic link" from "in/"
    QTest::addColumn<bool>("sharedName"); // the second animation is also called "walk"

    const QByteArray plain = plainTemplate();
    QTest::newRow("the first frame") << plain << "walk.tm2"
                                     << "" << false;
    QTest::newRow("a later frame") << plain << "walk (2).tm2"
                                   << "" << false;
    QTest::newRow("written twice in the run") << plain << "walk.tm2"
                                              << "" << true;
    // So that the tail is read from the file itself, not from a stream's buffer.
    const QByteArray big = tim2File(128, 128, pattern(16384, 9), pattern(20000, 7));
    QTest::newRow("tail larger than a stream buffer") << big << "walk.tm2"
                                                      << "" << false;
    // The tail's only block is written whole: its last 11 bytes are the frame's own pixels.
    QTest::newRow("tail shorter than a block")
        << tim2File(16, 4, pattern(64, 9), pattern(5, 7)) << "idle.tm2"
        << "" << false;
    QTest::newRow("frame size not a multiple of 16")
        << tim2File(17, 1, pattern(17, 9), pattern(1024, 7)) << "walk (2).tm2"
        << "" << false;
#ifndef Q_OS_WIN
    QTest::newRow("through a hard link") << plain << "walk (2).tm2"
                                         << "hard link" << false;
#endif
    QTest::newRow("through a symbolic link") << big << "walk.tm2"
                                             << "symbolic link" << false;
}

// A frame file of an earlier run, picked as the template for a changed archive: every frame
// file gets the new pixels, and is the very file that a copy of that template kept elsewhere
// gives, to the last byte.
void TxaExtractTest::templateAmongTheFrameFiles()
{
    QFETCH(QByteArray, tmpl);
    QFETCH(QString, picked);
    QFETCH(QString, through);
    QFETCH(bool, sharedName);
    WorkDir work;
    const int pixelCount = qFromLittleEndian<quint16>(tmpl.constData() + 36) *
                           qFromLittleEndian<quint16>(tmpl.constData() + 38);
    const auto archive = [&](char seed) {
        TxaBuilder b;
        QList<quint32> at;
        for (char i = 0; i < 3; ++i)
            at << b.pixels(pattern(pixelCount, char(seed + i)));
        return b.texture({{"walk", {at[0], at[1]}}, {sharedName ? "walk" : "idle", {at[2]}}})
            .build();
    };
    QVERIFY(writeFile("a.TXA", archive(1)));
    QVERIFY(writeFile("in/t.tm2", tmpl));
    extractArchive("a.TXA", {"in/t.tm2"});

    QString templatePath = kFolder + "/" + picked;
    if (through == "hard link") {
#ifndef Q_OS_WIN
        QVERIFY(::link(QFile::encodeName(templatePath).constData(), "in/link.tm2") == 0);
#endif
        templatePath = "in/link.tm2";
    } else if (through == "symbolic link") {
        QVERIFY(QFile::link(work.path(templatePath), "in/link.tm2"));
        templatePath = "in/link.tm2";
    }
    const QByteArray before = readFile(templatePath);
    QVERIFY(writeFile("a.TXA", archive(40)));
    extractArchive("a.TXA", {templatePath});
    const QMap<QString, QByteArray> got = contents(kFolder);

    // The last frame written under the picked name: frames 0 and 1 of "walk", then frame 2.
    const char last = picked == "walk (2).tm2" ? 41 : picked == "idle.tm2" || sharedName ? 42 : 40;
    QCOMPARE(got.value(picked).mid(64, pixelCount), pattern(pixelCount, last));
    QVERIFY(QDir(kFolder).removeRecursively());
    QVERIFY(writeFile("in/copy.tm2", before));
    extractArchive("a.TXA", {"in/copy.tm2"});
    QCOMPARE(got, contents(kFolder));
}

void TxaExtractTest::linkedOutputs_data()
{
    QTest::addColumn<QString>("at");     // the folder, or the frame file named
    QTest::addColumn<QString>("link");   // "symbolic", "hard", or "device": a node made there
    QTest::addColumn<QString>("target"); // what the link leads to, from the working directory

    QTest::newRow("folder linked to a user's folder") << kFolder << "symbolic"
                                                      << "mine";
    QTest::newRow("folder linked to a folder not there") << kFolder << "symbolic"
                                                         << "gone/frames";
    QTest::newRow("frame linked to a user's file") << "walk (2).tm2"
                                                   << "symbolic"
                                                   << "mine/picture.tm2";
    QTest::newRow("frame linked to the null device") << "idle.tm2"
                                                     << "symbolic"
                                                     << "/dev/null";
    QTest::newRow("frame linked to a file not there") << "walk.tm2"
                                                      << "symbolic"
                                                      << "mine/new.tm2";
    QTest::newRow("frame sharing its name with a user's file") << "walk.tm2"
                                                               << "hard"
                                                               << "mine/picture.tm2";
    QTest::newRow("frame is a device node") << "walk (2).tm2"
                                            << "device"
                                            << "";
    // The template then counts among the frame files, as if picked in the folder.
    QTest::newRow("frame linked to the template") << "walk.tm2"
                                                  << "symbolic"
                                                  << "in/t.tm2";
    QTest::newRow("frame sharing its name with the template") << "walk (2).tm2"
                                                              << "hard"
                                                              << "in/t.tm2";
}

// Whatever link stands at the output folder or a frame file's name, the user's files behind it
// keep their bytes, names and rights; the frames are files of their own in a real folder, as an
// extraction into a fresh folder makes them.
void TxaExtractTest::linkedOutputs()
{
    QFETCH(QString, at);
    QFETCH(QString, link);
    QFETCH(QString, target);
    WorkDir work;
    TxaBuilder b;
    const quint32 o1 = b.pixels(pattern(64, 1)), o2 = b.pixels(pattern(64, 2)),
                  o3 = b.pixels(pattern(64, 3));
    QVERIFY(writeFile("in/a.TXA", b.texture({{"walk", {o1, o2}}, {"idle", {o3}}}).build()));
    QVERIFY(writeFile("in/t.tm2", plainTemplate()));
    extractArchive("in/a.TXA", {"in/t.tm2"});
    const QMap<QString, QByteArray> fresh = contents(kFolder);
    QCOMPARE(fresh.size(), 3);
    QVERIFY(QDir(kFolder).removeRecursively());

    // The user's folder: a file named like a frame, others, rights of their own.
    QVERIFY(writeFile("mine/walk.tm2", "the user's own walk"));
    QVERIFY(writeFile("mine/picture.tm2", tim2File(16, 4, pattern(64, 60), pattern(1024, 61))));
    QVERIFY(writeFile("mine/notes.txt", "keep"));
    QVERIFY(QFile::setPermissions("mine/picture.tm2", QFile::ReadOwner | QFile::ReadGroup));
    QVERIFY(QFile::setPermissions("mine/notes.txt", QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY(QFile::setPermissions("mine", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadGroup | QFile::ExeGroup));
    const QStringList mine = treeState("mine");
    const QStringList in = treeState("in");
    const QString null = entryState("/dev/null");

    const QString linkPath = at == kFolder ? kFolder : kFolder + "/" + at;
    if (at != kFolder)
        QVERIFY(QDir().mkdir(kFolder));
    if (link == "device") {
        if (!makeNullDevice(linkPath))
            QSKIP("making a device node needs root");
    } else {
        QVERIFY(makeLink(target.startsWith('/') ? target : work.path(target), linkPath,
                         link == "hard"));
    }

    extractArchive("in/a.TXA", {"in/t.tm2"});

    QCOMPARE(treeState("mine"), mine);
    QCOMPARE(treeState("in"), in);
    QCOMPARE(entryState("/dev/null"), null);
    QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                              QDir::Name),
             QStringList({kFolder, "in", "mine"}));
    QCOMPARE(entryKind(kFolder), QStringLiteral("folder"));
    QCOMPARE(QDir(kFolder).entryList(
                 QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
             fresh.keys());
    for (const QString &name : fresh.keys())
        QVERIFY2(isOwnRegularFile(kFolder + "/" + name), qPrintable(name));
    QCOMPARE(contents(kFolder), fresh);
}

QTEST_MAIN(TxaExtractTest)
#include "tst_txa_extract.moc"
