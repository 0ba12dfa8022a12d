/*
 * Tests vagConvert, which rewrites a sound file between a 48-byte entry header layout and an
 * 80-byte VAG header layout. With toVag true the result replaces the file in place; with false it
 * goes to a sibling ".tmp" file and the source is kept. Each _data slot builds input and expected
 * bytes from entryFile, vagHeader, vagEntryHeader and pattern. The matching slot writes the input
 * into a fresh WorkDir, converts it and compares the output byte for byte. Failure slots cover a
 * missing or 2 GiB input, a ".tmp" path that is a directory, and a write cut short by a file size
 * limit, each checking the source is unchanged and no partial file remains.
 */
#include "common/block_copy.h"
#include "sound/vag_convert.h"
#include "sound_files.h"
#include "sscf_builder.h"
#include "work_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <QtTest>

#ifdef Q_OS_UNIX
#include "../faults/fault_child.h"
#endif

namespace {

// A VAG entry stored as a file: the 32-byte entry header, the body's first 16 bytes, the data.
QByteArray entryFile(quint32 bodySize, quint32 field4, quint32 rate, quint32 field12,
                     const QByteArray &bytes16to47, const QByteArray &data)
{
    // Gives 48 header bytes followed by data, so a data length of 96 makes a 144-byte file.
    return le32(bodySize) + le32(field4) + le32(rate) + le32(field12) + bytes16to47 + data;
}

// Fills offsets 16 to 47, which conversion to VAG does not carry over.
const QByteArray kJunk32 = pattern(32, 77);

} // namespace

// QtTest runs each _data slot first to collect its rows, then runs the slot of the same name once
// per row.
class VagConvertTest : public QObject
{
    Q_OBJECT

private slots:
    void toVag_data();
    void toVag();
    void toEntry_data();
    void toEntry();
    void roundTrip_data();
    void roundTrip();
    void existingConvertedFileIsReplaced();
    void unreadableFileCreatesNothing_data();
    void unreadableFileCreatesNothing();
    void convertedFileCannotBeCreated_data();
    void convertedFileCannotBeCreated();
    void fullDiskLeavesFileUnchanged_data();
    void fullDiskLeavesFileUnchanged();
};

void VagConvertTest::toVag_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QByteArray>("expected");

    // dataSize is bodySize minus 16 (100 - 16 = 84), and only the bytes from offset 48 on are
    // copied behind the 80-byte header, so 144 bytes give 80 + 96 = 176.
    const QByteArray d96 = pattern(96, 1);
    QTest::newRow("bodySize 100: 144 bytes give 176, dataSize 84")
        << entryFile(100, 1, 22050, 3, kJunk32, d96) << vagHeader(84, 22050) + d96;
    const QByteArray d16 = pattern(16, 2);
    QTest::newRow("bodySize 32: 64 bytes give 96, dataSize 16")
        << entryFile(32, 1, 44100, 3, kJunk32, d16) << vagHeader(16, 44100) + d16;
    // The +4 value is dropped and the output uses vagHeader's default there.
    QTest::newRow("+12 and the rate are carried, +4 is not")
        << entryFile(32, 0x55555555, 0xAABBCCDD, 0x01020304, kJunk32, d16)
        << vagHeader(16, 0xAABBCCDD, 0x01020304) + d16;
    // Taking 24 junk bytes makes the input 40 bytes, shorter than its 48-byte header, so only the
    // header comes out.
    QTest::newRow("no data behind the header")
        << entryFile(32, 1, 8000, 3, kJunk32.left(24), QByteArray()) << vagHeader(16, 8000);
    // 0 - 16 wraps modulo 2^32 to 0xFFFFFFF0, yet the output only holds the 16 bytes actually
    // present.
    QTest::newRow("bodySize 0 wraps")
        << entryFile(0, 1, 8000, 3, kJunk32, d16) << vagHeader(0xFFFFFFF0, 8000) + d16;

    const QByteArray d5 = pattern(5, 3);
    // Five bytes fill one 16-byte block, and the other 11 bytes are zero.
    QTest::newRow("a first partial block is padded with zeros")
        << entryFile(21, 1, 8000, 3, kJunk32, d5) << vagHeader(5, 8000) + d5 + QByteArray(11, '\0');
    const QByteArray d22 = pattern(22, 4);
    // 22 bytes are one full block plus 6. The 10 missing bytes are copied from the previous block
    // at offsets 6 to 15.
    QTest::newRow("a last partial block repeats the block before")
        << entryFile(38, 1, 8000, 3, kJunk32, d22) << vagHeader(22, 8000) + d22 + d22.mid(6, 10);
    // The trailing 3 bytes are padded with the 13 bytes that sit 16 bytes earlier, at bigSize -
    // 16.
    const int bigSize = 2 * int(kCopyChunk) + 3;
    const QByteArray big = pattern(bigSize, 5);
    QTest::newRow("data over several chunks")
        << entryFile(quint32(bigSize) + 16, 1, 48000, 3, kJunk32, big)
        << vagHeader(quint32(bigSize), 48000) + big + big.mid(bigSize - 16, 13);

    // This input is 10 bytes: bodySize 100 is read, while the rate and +12 fields lie past the end
    // and count as 0.
    QTest::newRow("too short for the rate: fields count as 0")
        << le32(100) + QByteArray("\x11\x22\x33\x44\x55\x66", 6) << vagHeader(84, 0, 0);
    QTest::newRow("empty file") << QByteArray() << vagHeader(0xFFFFFFF0, 0, 0);
}

void VagConvertTest::toVag()
{
    QFETCH(QByteArray, entry);
    QFETCH(QByteArray, expected);
    WorkDir work;
    const QString file = work.path("0.vag");
    QVERIFY(writeFile(file, entry));
    QVERIFY(vagConvert(file, true));
    const QByteArray got = readFile(file);
    // Comparing sizes first gives a readable failure before the byte comparison.
    QCOMPARE(got.size(), expected.size());
    QVERIFY(got == expected);
    // An in-place conversion must leave no ".tmp" file and no other file in the directory.
    QVERIFY(!QFile::exists(file + ".tmp"));
    QCOMPARE(QDir(work.path()).entryList(QDir::Files), QStringList{"0.vag"});
}

void VagConvertTest::toEntry_data()
{
    QTest::addColumn<QByteArray>("vag");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray d96 = pattern(96, 1);
    // bodySize is dataSize plus 16: 84 + 16 = 100.
    QTest::newRow("176-byte VAG gives bodySize 100")
        << vagHeader(84, 22050) + d96 << vagEntryHeader(100, 22050) + d96;
    QTest::newRow("80 bytes: the header alone") << vagHeader(0, 22050) << vagEntryHeader(16, 22050);
    // Sixty bytes still hold dataSize and the rate, so the header is built from them with no data
    // behind it.
    QTest::newRow("under 80 bytes: the header alone")
        << vagHeader(84, 22050).left(60) << vagEntryHeader(100, 22050);
    const QByteArray d40 = pattern(40, 2);
    // Data bytes 32 to 39 form a partial third block. It is padded with the previous block's
    // offsets 8 to 15, which are bytes 24 to 31.
    QTest::newRow("40 data bytes: the third block repeats bytes 24 to 31")
        << vagHeader(40, 11025) + d40 << vagEntryHeader(56, 11025) + d40 + d40.mid(24, 8);
    QTest::newRow("the field at 4 has no effect")
        << vagHeader(84, 22050, 0xDEADBEEF) + d96 << vagEntryHeader(100, 22050) + d96;
    const QByteArray d32 = pattern(32, 3);
    QTest::newRow("dataSize 0 gives bodySize 16")
        << vagHeader(0, 22050) + d32 << vagEntryHeader(16, 22050) + d32;
    QTest::newRow("dataSize is taken from the header, not the length")
        << vagHeader(1000, 22050) + d32 << vagEntryHeader(1016, 22050) + d32;
    // 0xFFFFFFF8 + 16 wraps modulo 2^32 to 8.
    QTest::newRow("dataSize wraps")
        << vagHeader(0xFFFFFFF8, 22050) + d32 << vagEntryHeader(8, 22050) + d32;
    QTest::newRow("the magic is not tested")
        << vagHeader(32, 22050, 3, "XXXX") + d32 << vagEntryHeader(48, 22050) + d32;
    // Fourteen bytes do not reach dataSize, so bodySize becomes 0 + 16 and the rate 0.
    QTest::newRow("too short for dataSize: fields count as 0")
        << vagHeader(84, 22050).left(14) << vagEntryHeader(16, 0);
    const QByteArray big = pattern(2 * int(kCopyChunk) + 9, 4);
    QTest::newRow("data over several chunks")
        << vagHeader(big.size(), 48000) + big
        << vagEntryHeader(big.size() + 16, 48000) + big + big.mid(big.size() - 16, 7);
}

void VagConvertTest::toEntry()
{
    QFETCH(QByteArray, vag);
    QFETCH(QByteArray, expected);
    WorkDir work;
    const QString file = work.path("3.vag");
    QVERIFY(writeFile(file, vag));
    QVERIFY(vagConvert(file, false));
    // In this direction the result goes to ".tmp" while the source keeps its bytes, as the last
    // check shows.
    const QByteArray got = readFile(file + ".tmp");
    QCOMPARE(got.size(), expected.size());
    QVERIFY(got == expected);
    QCOMPARE(readFile(file), vag);
}

void VagConvertTest::roundTrip_data()
{
    QTest::addColumn<int>("dataSize");
    for (int size : {0, 16, 96, int(kCopyChunk) + 48})
        QTest::addRow("%d data bytes", size) << size;
}

// Whatever an entry held at +4, +12 and +16 to +47, the way back writes the tools' values.
void VagConvertTest::roundTrip()
{
    QFETCH(int, dataSize);
    WorkDir work;
    const QString file = work.path("1.vag");
    const QByteArray data = pattern(dataSize, 6);
    // Setting bodySize to data plus 16 makes the VAG dataSize equal the data length.
    const quint32 bodySize = quint32(dataSize) + 16;
    QVERIFY(writeFile(file, entryFile(bodySize, 9, 32000, 2, kJunk32, data)));
    QVERIFY(vagConvert(file, true));
    QVERIFY(vagConvert(file, false));
    QCOMPARE(readFile(file + ".tmp"), vagEntryHeader(bodySize, 32000) + data);
}

void VagConvertTest::existingConvertedFileIsReplaced()
{
    WorkDir work;
    const QString file = work.path("2.vag");
    const QByteArray d16 = pattern(16, 7);
    QVERIFY(writeFile(file, vagHeader(16, 22050) + d16));
    // A stale ".tmp" file longer than the result shows that the new output truncates it rather
    // than overwriting a prefix.
    QVERIFY(writeFile(file + ".tmp", QByteArray(500, 'x')));
    QVERIFY(vagConvert(file, false));
    QCOMPARE(readFile(file + ".tmp"), vagEntryHeader(32, 22050) + d16);
}

void VagConvertTest::unreadableFileCreatesNothing_data()
{
    QTest::addColumn<bool>("toVag");
    QTest::newRow("to VAG") << true;
    QTest::newRow("to entry") << false;
}

void VagConvertTest::unreadableFileCreatesNothing()
{
    QFETCH(bool, toVag);
    WorkDir work;
    QVERIFY(!vagConvert(work.path("missing.vag"), toVag));
    // The check includes hidden and system entries, so the failed call must not leave even a
    // hidden temporary file.
    QVERIFY(QDir(work.path())
                .isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));

    // An input of 2 GiB or more is refused the same way.
    const QString huge = work.path("huge.vag");
    QFile file(huge);
    // Resizing to exactly 2^31 bytes gives the smallest input that is refused.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(qint64(1) << 31));
    file.close();
    QVERIFY(!vagConvert(huge, toVag));
    QVERIFY(!QFile::exists(huge + ".tmp"));
    // The refused input keeps its full size.
    QCOMPARE(QFileInfo(huge).size(), qint64(1) << 31);
}

void VagConvertTest::convertedFileCannotBeCreated_data()
{
    // Reuses the same two rows, one per direction.
    unreadableFileCreatesNothing_data();
}

void VagConvertTest::convertedFileCannotBeCreated()
{
    QFETCH(bool, toVag);
    WorkDir work;
    const QString file = work.path("0.vag");
    const QByteArray before = entryFile(32, 1, 22050, 3, kJunk32, pattern(16));
    QVERIFY(writeFile(file, before));
    // A directory at the ".tmp" path means the output cannot be opened as a file.
    QVERIFY(QDir().mkdir(file + ".tmp"));
    QVERIFY(!vagConvert(file, toVag));
    QCOMPARE(readFile(file), before);
    // The failed call leaves the directory in place.
    QVERIFY(QFileInfo(file + ".tmp").isDir());
}

void VagConvertTest::fullDiskLeavesFileUnchanged_data()
{
    QTest::addColumn<bool>("toVag");
    QTest::addColumn<int>("dataSize");
    for (bool toVag : {true, false}) {
        for (int size : {16, 2 * int(kCopyChunk)}) {
            QTest::addRow("%s, %d data bytes", toVag ? "to VAG" : "to entry", size)
                << toVag << size;
        }
    }
}

// The converted file is written onto a disk that fills up half way (a file size limit, in a
// child process); what was written cut short must not replace the sound, nor stay behind.
void VagConvertTest::fullDiskLeavesFileUnchanged()
{
#ifndef Q_OS_UNIX
    // File size limits are only set up on Unix, so other platforms skip the test.
    QSKIP("needs a file size limit");
#else
    QFETCH(bool, toVag);
    QFETCH(int, dataSize);
    WorkDir work;
    const QString file = work.path("0.vag");
    const QByteArray data = pattern(dataSize);
    const QByteArray before = toVag ? entryFile(quint32(dataSize) + 16, 1, 22050, 3, kJunk32, data)
                                    : vagHeader(quint32(dataSize), 22050) + data;
    QVERIFY(writeFile(file, before));
    // The output is the 80- or 48-byte header plus the data, so a limit of half that size stops
    // the write part way.
    const qint64 convertedSize = (toVag ? 80 : 48) + dataSize;

    const int code = runUnderFault({convertedSize / 2, false, {}},
                                   [&] { return vagConvert(file, toVag) ? 1 : 0; });

    // The child returns 0 only when vagConvert reports failure.
    QCOMPARE(code, 0);
    QCOMPARE(readFile(file), before);
    // exists follows symbolic links and would miss a dangling one, so a link is checked for
    // separately.
    QVERIFY(!QFileInfo(file + ".tmp").isSymLink());
    QVERIFY(!QFileInfo::exists(file + ".tmp"));
    QCOMPARE(QDir(work.path())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{"0.vag"});
#endif
}

QTEST_MAIN(VagConvertTest)
#include "tst_vag_convert.moc"
