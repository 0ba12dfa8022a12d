#include "sound/sound_shrink.h"
#include "sound_files.h"
#include "sscf_builder.h"
#include "work_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <QtTest>
#include <climits>

#ifdef Q_OS_UNIX
#include "../faults/fault_child.h"
#endif

namespace {

// A sound file of `length` bytes whose header counts the bytes behind it, as the tools write it:
// "vag" a VAG file (big-endian dataSize at 12), "entry" a VAG entry in its raw layout (bodySize
// at 0), "riff" an ATRAC3 file; "stale vag" a VAG file whose dataSize is wrong. Data follow.
QByteArray soundFile(const QString &kind, int length)
{
    QByteArray bytes;
    if (kind == QLatin1String("vag") || kind == QLatin1String("stale vag")) {
        const quint32 dataSize = kind == QLatin1String("vag") ? quint32(length - 80) : 0xFFFFFFFF;
        bytes = vagHeader(dataSize, 22050);
    } else if (kind == QLatin1String("entry")) {
        bytes = vagEntryHeader(quint32(length - 32), 22050);
    } else {
        bytes = "RIFF" + le32(quint32(length - 8)) + "WAVE";
    }
    bytes += pattern(length, 5);
    return bytes.left(length);
}

const QString kOutputFolder = QStringLiteral("SHRINKED");

bool outputFolderExists()
{
    return QFileInfo(kOutputFolder).isDir();
}

} // namespace

class SoundShrinkTest : public QObject
{
    Q_OBJECT

private slots:
    void shrinks_data();
    void shrinks();
    void refuses_data();
    void refuses();
    void refusesMissingInput();
    void outputName_data();
    void outputName();
    void replacesExistingOutput();
    void outputCannotBeCreated();
    void failedWriteLeavesNoOutput_data();
    void failedWriteLeavesNoOutput();
    void neverOpensItsInputAsOutput_data();
    void neverOpensItsInputAsOutput();
    void shrinksReadOnlyInput();
    void inputsOfTwoGiBAreRefused();
};

void SoundShrinkTest::shrinks_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("blocks");
    QTest::addColumn<bool>("raw");
    QTest::addColumn<int>("outSize");
    QTest::addColumn<int>("headBytes"); // input bytes copied from offset 0, then the final 16
    QTest::addColumn<int>("fieldAt");   // -1: no field rewritten
    QTest::addColumn<QByteArray>("field");

    const QByteArray none;
    // 1,040 bytes by 10 blocks: N = 880, input bytes 0 to 863, then 1,024 to 1,039.
    QTest::newRow("1040 by 10, VAG")
        << "vag" << 1040 << 10 << false << 880 << 864 << 12 << QByteArray("\x00\x00\x03\x20", 4);
    QTest::newRow("1040 by 10, entry layout")
        << "entry" << 1040 << 10 << true << 880 << 864 << 0 << QByteArray("\x50\x03\x00\x00", 4);
    QTest::newRow("1040 by 10, RIFF") << "riff" << 1040 << 10 << false << 880 << 864 << -1 << none;
    QTest::newRow("1040 by 10, RIFF with raw")
        << "riff" << 1040 << 10 << true << 880 << 864 << -1 << none;
    // Only "RIFF" is told apart: without raw any other file is a VAG file, "VAGp" or not.
    QTest::newRow("1040 by 10, entry layout without raw")
        << "entry" << 1040 << 10 << false << 880 << 864 << 12 << QByteArray("\x00\x00\x03\x20", 4);
    // 1,000 bytes by 10 blocks: N = 840; the output is 848 bytes, 832 then 984 to 999.
    QTest::newRow("1000 by 10, VAG") << "vag" << 1000 << 10 << false << 848 << 832 << 12
                                     << QByteArray("\x00\x00\x02\xF8", 4); // 760
    QTest::newRow("1000 by 10, entry layout") << "entry" << 1000 << 10 << true << 848 << 832 << 0
                                              << QByteArray("\x28\x03\x00\x00", 4); // 808
    // Count 0: a copy, with the field set from the file's own length.
    QTest::newRow("count 0, VAG") << "vag" << 1040 << 0 << false << 1040 << 1024 << 12
                                  << QByteArray("\x00\x00\x03\xC0", 4);
    QTest::newRow("count 0, stale VAG field") << "stale vag" << 1040 << 0 << false << 1040 << 1024
                                              << 12 << QByteArray("\x00\x00\x03\xC0", 4);
    // A partial last head block is written whole: input bytes 984 to 991 appear twice.
    QTest::newRow("count 0, 1000-byte entry layout")
        << "entry" << 1000 << 0 << true << 1008 << 992 << 0 << QByteArray("\xC8\x03\x00\x00", 4);
    // The size test: one byte more than (blocks + 1) x 16 leaves the first block and the tail.
    QTest::newRow("one byte over the size test")
        << "riff" << 177 << 10 << false << 32 << 16 << -1 << none;
    QTest::newRow("17 bytes, count 0") << "riff" << 17 << 0 << false << 32 << 16 << -1 << none;
    // 16 x m bytes (m = 65): m - 2 is the largest count; with a header, the one it leaves whole.
    QTest::newRow("largest count, RIFF") << "riff" << 1040 << 63 << false << 32 << 16 << -1 << none;
    QTest::newRow("largest count, entry layout")
        << "entry" << 1040 << 63 << true << 32 << 16 << 0 << QByteArray(4, '\0');
    QTest::newRow("largest count, VAG")
        << "vag" << 1040 << 60 << false << 80 << 64 << 12 << QByteArray(4, '\0');
    // Lengths off the block grid: the header is whole when N reaches 80 (VAG) or 32 (entry).
    QTest::newRow("VAG cut to 95 bytes")
        << "vag" << 1039 << 59 << false << 96 << 80 << 12 << QByteArray("\x00\x00\x00\x0F", 4);
    QTest::newRow("entry layout cut to 47 bytes")
        << "entry" << 1039 << 62 << true << 48 << 32 << 0 << QByteArray("\x0F\x00\x00\x00", 4);
}

void SoundShrinkTest::shrinks()
{
    QFETCH(QString, kind);
    QFETCH(int, length);
    QFETCH(int, blocks);
    QFETCH(bool, raw);
    QFETCH(int, outSize);
    QFETCH(int, headBytes);
    QFETCH(int, fieldAt);
    QFETCH(QByteArray, field);

    WorkDir work;
    const QByteArray input = soundFile(kind, length);
    QVERIFY(writeFile(work.path("in/sound.vag"), input));

    QVERIFY(soundShrink(work.path("in/sound.vag"), blocks, raw));

    const QByteArray output = readFile(work.path("SHRINKED/sound.vag"));
    QCOMPARE(output.size(), outSize);
    QByteArray expected = input.left(headBytes) + input.right(16);
    if (fieldAt >= 0)
        expected.replace(fieldAt, 4, field);
    QCOMPARE(output.toHex(' '), expected.toHex(' '));
    QCOMPARE(readFile(work.path("in/sound.vag")), input);
}

void SoundShrinkTest::refuses_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("blocks");
    QTest::addColumn<bool>("raw");

    QTest::newRow("exactly (blocks + 1) x 16") << "riff" << 176 << 10 << false;
    QTest::newRow("16 x m bytes by m - 1") << "riff" << 1040 << 64 << false;
    QTest::newRow("16 bytes, count 0") << "riff" << 16 << 0 << false;
    QTest::newRow("empty, count 0") << "riff" << 0 << 0 << false;
    // Cuts that would leave a negative size field.
    QTest::newRow("VAG cut to 79 bytes") << "vag" << 1039 << 60 << false;
    QTest::newRow("VAG cut to 17 bytes") << "vag" << 177 << 10 << false;
    QTest::newRow("entry layout cut to 31 bytes") << "entry" << 1039 << 63 << true;
    // (count + 1) x 16 reaches 2 GiB: beyond every file handled. 32 bits would overflow here.
    QTest::newRow("count 134217727") << "riff" << 1040 << 134217727 << false;
    QTest::newRow("count 999999999") << "riff" << 1040 << 999999999 << false;
    QTest::newRow("largest int count") << "riff" << 1040 << INT_MAX << false;
    QTest::newRow("negative count") << "riff" << 1040 << -1 << false;
}

void SoundShrinkTest::refuses()
{
    QFETCH(QString, kind);
    QFETCH(int, length);
    QFETCH(int, blocks);
    QFETCH(bool, raw);

    WorkDir work;
    const QByteArray input = soundFile(kind, length);
    QVERIFY(writeFile(work.path("in/sound.vag"), input));

    QVERIFY(!soundShrink(work.path("in/sound.vag"), blocks, raw));

    QVERIFY(!outputFolderExists());
    QCOMPARE(readFile(work.path("in/sound.vag")), input);
}

void SoundShrinkTest::refusesMissingInput()
{
    WorkDir work;
    QVERIFY(!soundShrink(work.path("missing.vag"), 0, false));
    QVERIFY(!outputFolderExists());
}

void SoundShrinkTest::outputName_data()
{
    QTest::addColumn<QString>("input"); // relative to the working directory
    QTest::addColumn<QString>("output");
    QTest::newRow("no separator") << "a.vag"
                                  << "SHRINKED/a.vag";
    QTest::newRow("dot and folders") << "./in/sub/b.at3"
                                     << "SHRINKED/b.at3";
#ifndef Q_OS_WIN
    // Here a backslash is part of the name, not a separator.
    QTest::newRow("backslash in the name") << "in/x\\y.vag"
                                           << "SHRINKED/x\\y.vag";
#endif
}

void SoundShrinkTest::outputName()
{
    QFETCH(QString, input);
    QFETCH(QString, output);
    WorkDir work;
    const QByteArray bytes = soundFile("vag", 1040);
    QVERIFY(writeFile(work.path(input), bytes));

    QVERIFY(soundShrink(input, 10, false));

    QCOMPARE(QDir(work.path("SHRINKED")).entryList(QDir::Files), QStringList{output.mid(9)});
    QCOMPARE(readFile(work.path(output)).size(), 880);
}

void SoundShrinkTest::replacesExistingOutput()
{
    WorkDir work;
    const QByteArray input = soundFile("riff", 1040);
    QVERIFY(writeFile(work.path("in/a.at3"), input));
    QVERIFY(writeFile(work.path("SHRINKED/a.at3"), QByteArray(5000, 'x')));

    QVERIFY(soundShrink(work.path("in/a.at3"), 10, false));

    QCOMPARE(readFile(work.path("SHRINKED/a.at3")), input.left(864) + input.right(16));
}

void SoundShrinkTest::outputCannotBeCreated()
{
    WorkDir work;
    const QByteArray input = soundFile("vag", 1040);
    QVERIFY(writeFile(work.path("in/a.vag"), input));
    QVERIFY(QDir().mkpath(work.path("SHRINKED/a.vag")));

    QVERIFY(!soundShrink(work.path("in/a.vag"), 10, false));

    QVERIFY(QFileInfo(work.path("SHRINKED/a.vag")).isDir());
    QCOMPARE(readFile(work.path("in/a.vag")), input);
}

void SoundShrinkTest::failedWriteLeavesNoOutput_data()
{
    // 1,040 bytes by 10 blocks: the 864-byte head, then the final 16 from 864 on.
    QTest::addColumn<qint64>("room");
    QTest::newRow("no room at all") << qint64(0);
    QTest::newRow("head cut short") << qint64(500);
    QTest::newRow("tail cut short") << qint64(870);
}

// The output is what the user keeps: one that could not be written whole must not stay behind.
// The disk fills up under a file size limit, in a child process.
void SoundShrinkTest::failedWriteLeavesNoOutput()
{
#ifndef Q_OS_UNIX
    QSKIP("needs a file size limit");
#else
    QFETCH(qint64, room);
    WorkDir work;
    const QByteArray input = soundFile("vag", 1040);
    QVERIFY(writeFile(work.path("in/a.vag"), input));

    const int code = runUnderFault(
        {room, false, {}}, [&] { return soundShrink(work.path("in/a.vag"), 10, false) ? 1 : 0; });

    QCOMPARE(code, 0);
    QVERIFY(!QFileInfo(work.path("SHRINKED/a.vag")).isSymLink());
    QVERIFY(!QFileInfo::exists(work.path("SHRINKED/a.vag")));
    QCOMPARE(readFile(work.path("in/a.vag")), input);
#endif
}

void SoundShrinkTest::neverOpensItsInputAsOutput_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("linkFromOutput"); // SHRINKED/a.vag is a link to the input
    QTest::newRow("relative path into SHRINKED") << "SHRINKED/a.vag" << false;
    QTest::newRow("dotted path into SHRINKED") << "./SHRINKED/../SHRINKED/a.vag" << false;
    QTest::newRow("output is a link to the input") << "in/a.vag" << true;
}

void SoundShrinkTest::neverOpensItsInputAsOutput()
{
    QFETCH(QString, input);
    QFETCH(bool, linkFromOutput);
    WorkDir work;
    const QByteArray bytes = soundFile("vag", 1040);
    QVERIFY(writeFile(work.path(input), bytes));
    if (linkFromOutput) {
        QVERIFY(QDir().mkpath(work.path("SHRINKED")));
        QVERIFY(QFile::link(work.path(input), work.path("SHRINKED/a.vag")));
    }

    QVERIFY(!soundShrink(input, 10, false));
    QVERIFY(!soundShrink(work.path(input), 10, false));

    QCOMPARE(readFile(work.path(input)), bytes);
}

void SoundShrinkTest::shrinksReadOnlyInput()
{
    WorkDir work;
    const QByteArray input = soundFile("vag", 1040);
    QVERIFY(writeFile(work.path("in/a.vag"), input));
    const ReadOnlyFile readOnly(work.path("in/a.vag"));
    if (readOnly.canWrite())
        QSKIP("cannot take the write rights away from a file here");

    QVERIFY(soundShrink(work.path("in/a.vag"), 10, false));

    QByteArray expected = input.left(864) + input.right(16);
    expected.replace(12, 4, QByteArray("\x00\x00\x03\x20", 4));
    QCOMPARE(readFile(work.path("SHRINKED/a.vag")), expected);
    QCOMPARE(readFile(work.path("in/a.vag")), input);
}

// Sparse files: only their first and last blocks are ever read.
void SoundShrinkTest::inputsOfTwoGiBAreRefused()
{
    WorkDir work;
    const qint64 twoGiB = qint64(1) << 31;
    const QByteArray head = soundFile("riff", 16);
    const QByteArray tail = pattern(16, 9);
    // 2 GiB - 1 by 134,217,726 blocks leaves 31 bytes: the largest file and count that pass.
    QVERIFY(writeSparseFile(work.path("in/largest.at3"), twoGiB - 1, head, tail));
    QVERIFY(soundShrink(work.path("in/largest.at3"), 134217726, false));
    QCOMPARE(readFile(work.path("SHRINKED/largest.at3")), head + tail);

    QVERIFY(QDir(work.path("SHRINKED")).removeRecursively());
    QVERIFY(writeSparseFile(work.path("in/huge.at3"), twoGiB, head, tail));
    QVERIFY(!soundShrink(work.path("in/huge.at3"), 134217726, false));
    QVERIFY(!outputFolderExists());
}

QTEST_MAIN(SoundShrinkTest)
#include "tst_sound_shrink.moc"
