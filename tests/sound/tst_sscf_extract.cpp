/*
 * Tests for sscfExtract. Each case builds an SSCF archive in memory with SscfBuilder and writes it
 * into a WorkDir. It then runs the extraction raw or converted and reads back every file under the
 * "SSCF - <name>" folder as a map from relative path to bytes. The _data slots supply rows for
 * their matching slots, and the anonymous-namespace helpers are shared by all of them. The cases
 * cover entry contents, truncated and oversized archives, refused tables, folder naming, output
 * numbering and overwriting, and that an archive lying at an output path is never written over.
 */
#include "sound/sscf_extract.h"
#include "sound/vag_convert.h"
#include "sound_files.h"
#include "sscf_builder.h"
#include "work_dir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QtEndian>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using Files = QMap<QString, QByteArray>;

// Padding that brings an entry's data to the next 16-byte block: 84 data bytes get 12 more, and a
// 70001-byte RIFF body gets 15.
QByteArray zeros(int n)
{
    return QByteArray(n, '\0');
}

// An ATRAC3 entry header with any bodySize.
QByteArray atrac3Header(quint32 bodySize)
{
    // Four little-endian 32-bit words with bodySize first, then 16 filler bytes: 32 bytes, of
    // which only bodySize varies between cases.
    return le32(bodySize) + le32(7) + le32(44100) + le32(2) + QByteArray(16, '\x11');
}

// Every file below `folder`, by its path relative to it.
Files filesBelow(const QString &folder)
{
    // Directories themselves are not listed, so an empty @ATRAC3 folder adds nothing; hasFolders
    // checks the folders separately.
    Files files;
    const QDir dir(QFileInfo(folder).absoluteFilePath());
    // Hidden and System are included so that no stray output file escapes the comparison.
    QDirIterator it(dir.path(), QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The folder's absolute path makes keys come out as "@VAG/0.vag", not prefixed with the
        // folder name.
        files.insert(dir.relativeFilePath(path), readFile(path));
    }
    return files;
}

bool hasFolders(const QString &folder)
{
    // Both subfolders are expected even when nothing is extracted, including for refused or
    // missing archives.
    return QFileInfo(folder + "/@ATRAC3").isDir() && QFileInfo(folder + "/@VAG").isDir();
}

// A map's keys and each value's size, to show first what differs.
QStringList sizes(const Files &files)
{
    // QMap iterates in key order, so two lists line up entry by entry and a failing QCOMPARE
    // prints the differing file, which `got == expected` alone would not.
    QStringList out;
    for (auto it = files.begin(); it != files.end(); ++it)
        out << QStringLiteral("%1:%2").arg(it.key()).arg(it.value().size());
    return out;
}

} // namespace

class SscfExtractTest : public QObject
{
    Q_OBJECT

private slots:
    void contents_data();
    void contents();
    // Reuses every contents row; the test fetches only the archive column.
    void convertedIsRawThenConverted_data() { contents_data(); }
    void convertedIsRawThenConverted();
    void fullTableOf256Slots();
    void refusedArchives_data();
    void refusedArchives();
    void unopenableArchiveLeavesFolders();
    void folderNamedAfterArchive_data();
    void folderNamedAfterArchive();
    void readOnlyArchive();
    void rawNeverWritesConvertedFile();
    void extractingAgainOverwritesByNumber();
    void uncreatableFileKeepsItsNumber();
    void neverWritesOverItsArchive_data();
    void neverWritesOverItsArchive();
};

void SscfExtractTest::contents_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<bool>("raw");
    QTest::addColumn<Files>("expected");

    // Absent VAG, VAG, ATRAC3 (with 8 archive bytes behind its RIFF file), empty slot, VAG.
    const QByteArray d84 = pattern(84, 1);
    const QByteArray d20 = pattern(20, 2);
    const QByteArray riff1000 = riffBody(1000, 3);
    // The absent VAG entry takes no number, so the two VAG entries become 0 and 1; the ATRAC3
    // entry's 8 trailing bytes go out with its RIFF body.
    const QByteArray mixed = SscfBuilder()
                                 .absentVag()
                                 .vag(d84, 22050)
                                 .raw(atrac3Header(1000), riff1000 + "trailing")
                                 .emptySlot()
                                 .vag(d20, 11025)
                                 .build();
    // Raw keeps each VAG entry as stored plus its 12 pad bytes.
    QTest::newRow("mixed slots, raw")
        << mixed << true
        << Files{{"@VAG/0.vag", unpaddedVagEntry(d84, 22050) + zeros(12)},
                 {"@ATRAC3/0.at3", riff1000 + "trailing"},
                 {"@VAG/1.vag", unpaddedVagEntry(d20, 11025) + zeros(12)}};
    // Converted swaps the entry header for vagHeader(dataSize, rate) and keeps the data and the
    // same pad.
    QTest::newRow("mixed slots, converted")
        << mixed << false
        << Files{{"@VAG/0.vag", vagHeader(84, 22050) + d84 + zeros(12)},
                 {"@ATRAC3/0.at3", riff1000 + "trailing"},
                 {"@VAG/1.vag", vagHeader(20, 11025) + d20 + zeros(12)}};

    const QByteArray riff40 = riffBody(40, 4);
    // The bodySize-0 entry gives an empty file yet uses number 0, so the next ATRAC3 entry is
    // number 1.
    QTest::newRow("an ATRAC3 entry with bodySize 0 takes a number")
        << SscfBuilder().raw(atrac3Header(0), riffBody(16)).atrac3(riff40).build() << true
        << Files{{"@ATRAC3/0.at3", QByteArray()}, {"@ATRAC3/1.at3", riff40 + zeros(8)}};

    const QByteArray a = pattern(32, 5), b = pattern(48, 6), c = pattern(64, 7);
    QTest::newRow("an absent VAG entry takes no number")
        << SscfBuilder().vag(a).absentVag().vag(b).build() << true
        << Files{{"@VAG/0.vag", unpaddedVagEntry(a, 22050)},
                 {"@VAG/1.vag", unpaddedVagEntry(b, 22050)}};

    // bodySize 4: the entry layout is its 48-byte header alone, and the VAG file's dataSize
    // (bodySize - 16) wraps; the entry behind it is extracted as usual.
    const QByteArray tinyHeader = le32(4) + le32(1) + le32(8000) + le32(3) + QByteArray(16, 'q');
    const QByteArray tinyBody = pattern(16, 13);
    const QByteArray tiny = SscfBuilder().raw(tinyHeader, tinyBody).vag(a, 11025).build();
    QTest::newRow("VAG bodySize below 16, raw")
        << tiny << true
        << Files{{"@VAG/0.vag", tinyHeader + tinyBody}, {"@VAG/1.vag", unpaddedVagEntry(a, 11025)}};
    // 4 - 16 taken as unsigned 32-bit is 0xFFFFFFF4; the converted file is that header with no
    // data behind it.
    QTest::newRow("VAG bodySize below 16, converted")
        << tiny << false
        << Files{{"@VAG/0.vag", vagHeader(0xFFFFFFF4, 8000)},
                 {"@VAG/1.vag", SscfBuilder::vagFile(a, 11025)}};

    // Both rows still succeed, since contents checks that sscfExtract returns true, but they give
    // no files.
    QTest::newRow("empty table") << SscfBuilder().build() << false << Files{};
    QTest::newRow("shorter than the header") << QByteArray(40, '\x01') << false << Files{};

    QByteArray tenBytes = SscfBuilder().vag(a).vag(b).vag(c).build();
    // Offset 64 holds the table's end and the table starts at 80; 10 bytes hold two whole 4-byte
    // slots, so the leftover 2 bytes are ignored and c is not extracted.
    setLe32(tenBytes, 64, 80 + 10);
    QTest::newRow("a 10-byte table has 2 slots")
        << tenBytes << true
        << Files{{"@VAG/0.vag", unpaddedVagEntry(a, 22050)},
                 {"@VAG/1.vag", unpaddedVagEntry(b, 22050)}};

    QByteArray pastEnd = SscfBuilder().vag(a).vag(b).vag(c).build();
    // Slot 0 points near 2^32 and slot 1 past the end; both count as absent, so c becomes number
    // 0.
    setLe32(pastEnd, 80, 0xFFFFFFF0);
    setLe32(pastEnd, 84, quint32(pastEnd.size()) + 1000);
    QTest::newRow("slots past the archive's end are absent entries")
        << pastEnd << true << Files{{"@VAG/0.vag", unpaddedVagEntry(c, 22050)}};

    QByteArray tableCut = SscfBuilder().vag(a).build();
    // The table starts 6 bytes before the end and ends 10 bytes past it: the extraction succeeds
    // with no files.
    setLe32(tableCut, 60, quint32(tableCut.size()) - 6);
    setLe32(tableCut, 64, quint32(tableCut.size()) + 10);
    QTest::newRow("a table cut by the archive's end") << tableCut << true << Files{};

    // Truncated archives: the block that reaches the end goes out whole over the buffer's
    // bytes from the block before, and ends the copy.
    SscfBuilder cutBuilder;
    cutBuilder.vag(a).vag(d84);
    // The archive ends 16 bytes into the second entry, on a block boundary. The next read finds
    // only the end and writes the buffer's block again, giving 32 bytes.
    const QByteArray cutBlock = cutBuilder.build().left(cutBuilder.offsets()[1] + 16);
    QTest::newRow("an entry cut on a block: one more block, repeated")
        << cutBlock << true
        << Files{{"@VAG/0.vag", unpaddedVagEntry(a, 22050)},
                 {"@VAG/1.vag", cutBlock.right(16) + cutBlock.right(16)}};

    const QByteArray riff48 = riffBody(48, 8);
    SscfBuilder staleBuilder;
    staleBuilder.raw(atrac3Header(48), riff48).vag(d84);
    // The cut falls 8 bytes into the VAG entry. Its first words are bodySize 100 (84 data + 16)
    // and 1, and the block's other 8 bytes are left from riff48's last block (its bytes 40 to 47).
    const QByteArray cutInside = staleBuilder.build().left(staleBuilder.offsets()[1] + 8);
    QTest::newRow("a partial block keeps the bytes of the entry before")
        << cutInside << true
        << Files{{"@ATRAC3/0.at3", riff48},
                 {"@VAG/0.vag", le32(100) + le32(1) + riff48.mid(40, 8)}};

    SscfBuilder firstBuilder;
    firstBuilder.vag(d84);
    // The buffer starts out as zeros, so a cut first block is padded with zeros.
    QTest::newRow("a partial first block keeps zeros")
        << firstBuilder.build().left(firstBuilder.offsets()[0] + 8) << true
        << Files{{"@VAG/0.vag", le32(100) + le32(1) + zeros(8)}};

    const QByteArray riff96 = riffBody(96, 9);
    // riff96 is 6 whole blocks; at the end, one more block repeats the last 16 bytes.
    QTest::newRow("huge ATRAC3 bodySize, archive ending on a block")
        << SscfBuilder().raw(atrac3Header(0xFFFFFFFF), riff96).build() << true
        << Files{{"@ATRAC3/0.at3", riff96 + riff96.right(16)}};
    const QByteArray riff107 = riffBody(107, 10);
    // The builder pads 107 to 112 and chopped(5) removes the pad. The last block then reads bytes
    // 96 to 106 over a buffer holding 80 to 95, leaving 91 to 95 in its last five places.
    QTest::newRow("huge ATRAC3 bodySize, archive ending inside a block")
        << SscfBuilder().raw(atrac3Header(0x7FFFFFF0), riff107).build().chopped(5) << true
        << Files{{"@ATRAC3/0.at3", riff107 + riff107.mid(91, 5)}};
    const QByteArray hugeVag = le32(0x7FFFFFFF) + le32(1) + le32(8000) + le32(3) + zeros(32) + b;
    // The 32-byte header is taken as the entry header and the rest as body; the copy reaches the
    // end, then repeats one block.
    QTest::newRow("huge VAG bodySize")
        << SscfBuilder().raw(hugeVag.left(32), hugeVag.mid(32)).build() << true
        << Files{{"@VAG/0.vag", hugeVag + hugeVag.right(16)}};
    // 32 + bodySize is taken modulo 2^32, as the archive's sizes are 32 bits wide.
    const QByteArray wrapVag = le32(0xFFFFFFF0) + le32(1) + le32(8000) + le32(3) + zeros(32) + b;
    // 32 + 0xFFFFFFF0 = 0x100000010, which modulo 2^32 is 16: only the first 16 bytes go out.
    QTest::newRow("VAG bodySize wrapping past 2^32")
        << SscfBuilder().raw(wrapVag.left(32), wrapVag.mid(32)).build() << true
        << Files{{"@VAG/0.vag", wrapVag.left(16)}};

    // 150004 and 70001 bytes are not multiples of 16, giving 12 and 15 pad bytes.
    const QByteArray bigData = pattern(150004, 11);
    const QByteArray bigRiff = riffBody(70001, 12);
    const QByteArray big = SscfBuilder().vag(bigData, 48000).atrac3(bigRiff).build();
    QTest::newRow("large entries, raw")
        << big << true
        << Files{{"@VAG/0.vag", unpaddedVagEntry(bigData, 48000) + zeros(12)},
                 {"@ATRAC3/0.at3", bigRiff + zeros(15)}};
    QTest::newRow("large entries, converted")
        << big << false
        << Files{{"@VAG/0.vag", vagHeader(150004, 48000) + bigData + zeros(12)},
                 {"@ATRAC3/0.at3", bigRiff + zeros(15)}};
}

void SscfExtractTest::contents()
{
    QFETCH(QByteArray, archive);
    QFETCH(bool, raw);
    QFETCH(Files, expected);
    // The archive sits under in/, while the output folder is looked for in the working directory,
    // not beside the archive.
    WorkDir work;
    QVERIFY(writeFile(work.path("in/x.SSCF"), archive));
    QVERIFY(sscfExtract(work.path("in/x.SSCF"), raw));
    QVERIFY(hasFolders("SSCF - x.SSCF"));
    const Files got = filesBelow("SSCF - x.SSCF");
    // Comparing names and sizes first gives a readable failure before the byte-for-byte check.
    QCOMPARE(sizes(got), sizes(expected));
    QVERIFY(got == expected);
}

// A converted extraction gives the files that a raw one gives once each .vag file is converted.
void SscfExtractTest::convertedIsRawThenConverted()
{
    QFETCH(QByteArray, archive);
    WorkDir work;
    QVERIFY(writeFile("x.SSCF", archive));
    QVERIFY(sscfExtract("x.SSCF", true));
    // Renaming clears the name so the converted run writes a fresh folder to compare against.
    QVERIFY(QDir().rename("SSCF - x.SSCF", "raw"));
    QDirIterator it("raw/@VAG", QDir::Files);
    // Only @VAG files are converted, so the ATRAC3 files of both runs must match as they are.
    while (it.hasNext())
        QVERIFY(vagConvert(it.next(), true));
    QVERIFY(sscfExtract("x.SSCF", false));
    const Files converted = filesBelow("SSCF - x.SSCF");
    const Files expected = filesBelow("raw");
    QCOMPARE(sizes(converted), sizes(expected));
    QVERIFY(converted == expected);
}

void SscfExtractTest::fullTableOf256Slots()
{
    WorkDir work;
    SscfBuilder builder;
    // 255 empty slots plus one VAG entry make 256 slots, the most a table may hold (257 is refused
    // in refusedArchives); empty slots take no number, so the sound is 0.vag.
    for (int i = 0; i < 255; ++i)
        builder.emptySlot();
    const QByteArray data = pattern(16);
    QVERIFY(writeFile("full.SSCF", builder.vag(data).build()));
    QVERIFY(sscfExtract("full.SSCF", true));
    QCOMPARE(filesBelow("SSCF - full.SSCF"),
             Files({{"@VAG/0.vag", unpaddedVagEntry(data, 22050)}}));
}

void SscfExtractTest::refusedArchives_data()
{
    QTest::addColumn<quint32>("tableStart");
    QTest::addColumn<quint32>("tableEnd");
    QTest::addColumn<qint64>("size"); // the archive made that long, sparse

    // Offsets 60 and 64 take the table's start and end. 257 slots is one too many; in the third
    // row, end minus start wraps; the last row makes the file 2 GiB long.
    QTest::newRow("257 slots") << 80u << 80u + 257 * 4 << qint64(0);
    QTest::newRow("end below start") << 84u << 80u << qint64(0);
    QTest::newRow("end far below start") << 0xFFFFFFF0u << 80u << qint64(0);
    QTest::newRow("2 GiB") << 80u << 88u << (qint64(1) << 31);
}

// An archive beyond the tools' limits gives no file, even where its first slots hold entries.
void SscfExtractTest::refusedArchives()
{
    QFETCH(quint32, tableStart);
    QFETCH(quint32, tableEnd);
    QFETCH(qint64, size);
    WorkDir work;
    QByteArray archive = SscfBuilder().vag(pattern(32)).vag(pattern(48)).build();
    setLe32(archive, 60, tableStart);
    setLe32(archive, 64, tableEnd);
    // qMax keeps the archive's own bytes inside the file; a sparse file avoids writing 2 GiB.
    QVERIFY(writeSparseFile("bad.SSCF", qMax(size, qint64(archive.size())), archive));
    QVERIFY(!sscfExtract("bad.SSCF", false));
    // A refused archive still leaves both subfolders, empty.
    QVERIFY(hasFolders("SSCF - bad.SSCF"));
    QVERIFY(filesBelow("SSCF - bad.SSCF").isEmpty());
}

void SscfExtractTest::unopenableArchiveLeavesFolders()
{
    WorkDir work;
    // A missing archive fails but still gets its folders, named after the file name.
    QVERIFY(!sscfExtract(work.path("in/missing.SSCF"), false));
    QVERIFY(hasFolders("SSCF - missing.SSCF"));
    QVERIFY(filesBelow("SSCF - missing.SSCF").isEmpty());

    // Just below 2 GiB is still read.
    const QByteArray data = pattern(32);
    // 2^31 - 1 bytes is accepted where 2^31 is refused.
    QVERIFY(writeSparseFile("big.SSCF", (qint64(1) << 31) - 1, SscfBuilder().vag(data).build()));
    QVERIFY(sscfExtract("big.SSCF", true));
    QCOMPARE(filesBelow("SSCF - big.SSCF"), Files({{"@VAG/0.vag", unpaddedVagEntry(data, 22050)}}));
}

void SscfExtractTest::folderNamedAfterArchive_data()
{
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QString>("folder");
    // The folder is "SSCF - " followed by the file name alone, its case and extension kept.
    QTest::newRow("in a folder") << "in/sub/a.SSCF"
                                 << "SSCF - a.SSCF";
    QTest::newRow("bare name") << "b.sscf"
                               << "SSCF - b.sscf";
    QTest::newRow("no extension") << "in/c"
                                  << "SSCF - c";
#ifndef Q_OS_WIN
    // Off Windows a backslash is a plain name character, not a separator.
    QTest::newRow("a backslash is part of the name") << "in/d\\e.SSCF"
                                                     << "SSCF - d\\e.SSCF";
#endif
}

void SscfExtractTest::folderNamedAfterArchive()
{
    QFETCH(QString, archive);
    QFETCH(QString, folder);
    WorkDir work;
    const QByteArray data = pattern(16);
    QVERIFY(writeFile(archive, SscfBuilder().vag(data).build()));
    QVERIFY(sscfExtract(archive, true));
    QCOMPARE(filesBelow(work.path(folder)), Files({{"@VAG/0.vag", unpaddedVagEntry(data, 22050)}}));
    // Nothing is made anywhere else.
    QCOMPARE(QDir(work.path()).entryList(QStringList{"SSCF*"}, QDir::Dirs), QStringList{folder});
}

void SscfExtractTest::readOnlyArchive()
{
    WorkDir work;
    const QByteArray data = pattern(16);
    QVERIFY(writeFile("ro.SSCF", SscfBuilder().vag(data).build()));
    const ReadOnlyFile readOnly(work.path("ro.SSCF"));
    // The case cannot be checked when the file keeps its write right, so it is skipped.
    if (readOnly.canWrite())
        QSKIP("cannot take the write rights away from a file here");
    QVERIFY(sscfExtract("ro.SSCF", true));
    QCOMPARE(filesBelow("SSCF - ro.SSCF"), Files({{"@VAG/0.vag", unpaddedVagEntry(data, 22050)}}));
}

// A file already named like the converted file stays untouched by a raw run.
void SscfExtractTest::rawNeverWritesConvertedFile()
{
    WorkDir work;
    const QByteArray data = pattern(16);
    QVERIFY(writeFile("a.SSCF", SscfBuilder().vag(data).build()));
    // A file at the converted output's work name must survive a raw run.
    QVERIFY(writeFile("SSCF - a.SSCF/@VAG/0.vag.tmp", "keep"));
    QVERIFY(sscfExtract("a.SSCF", true));
    QCOMPARE(filesBelow("SSCF - a.SSCF"),
             Files({{"@VAG/0.vag", unpaddedVagEntry(data, 22050)}, {"@VAG/0.vag.tmp", "keep"}}));
}

void SscfExtractTest::extractingAgainOverwritesByNumber()
{
    WorkDir work;
    const QByteArray a = pattern(16, 1), b = pattern(32, 2), c = pattern(48, 3);
    QVERIFY(writeFile("one/s.SSCF", SscfBuilder().vag(a).vag(b).build()));
    QVERIFY(writeFile("two/s.SSCF", SscfBuilder().vag(c).build()));
    // Both archives share the name s.SSCF and so one folder; the unrelated 7.at3 must stay.
    QVERIFY(writeFile("SSCF - s.SSCF/@ATRAC3/7.at3", "mine"));
    QVERIFY(sscfExtract("one/s.SSCF", true));
    // The second run overwrites 0.vag but leaves 1.vag from the first: the folder is not cleared.
    QVERIFY(sscfExtract("two/s.SSCF", true));
    QCOMPARE(filesBelow("SSCF - s.SSCF"), Files({{"@VAG/0.vag", unpaddedVagEntry(c, 22050)},
                                                 {"@VAG/1.vag", unpaddedVagEntry(b, 22050)},
                                                 {"@ATRAC3/7.at3", "mine"}}));
}

// A sound file that cannot be created (a folder holds its name) is skipped: its number stays
// used, and nothing is converted in its place.
void SscfExtractTest::uncreatableFileKeepsItsNumber()
{
    WorkDir work;
    const QByteArray a = pattern(16, 1), b = pattern(32, 2);
    const QByteArray r = riffBody(32, 3), s = riffBody(48, 4);
    QVERIFY(writeFile("a.SSCF", SscfBuilder().vag(a).atrac3(r).vag(b).atrac3(s).build()));
    // A folder at each sound 0 path makes those files uncreatable; extraction still returns true.
    QVERIFY(QDir().mkpath("SSCF - a.SSCF/@VAG/0.vag"));
    QVERIFY(QDir().mkpath("SSCF - a.SSCF/@ATRAC3/0.at3"));
    QVERIFY(sscfExtract("a.SSCF", false));
    QCOMPARE(filesBelow("SSCF - a.SSCF"),
             Files({{"@VAG/1.vag", SscfBuilder::vagFile(b)}, {"@ATRAC3/1.at3", s}}));
    QVERIFY(QFileInfo("SSCF - a.SSCF/@VAG/0.vag").isDir());
    QVERIFY(QFileInfo("SSCF - a.SSCF/@ATRAC3/0.at3").isDir());
}

// An archive named "0.at3" picked from its own extraction folder lies where its first ATRAC3
// sound goes. That output is passed over, whatever path or link leads to the archive; the other
// sounds are extracted.
void SscfExtractTest::neverWritesOverItsArchive_data()
{
    QTest::addColumn<QString>("archive"); // where the archive's bytes are written
    QTest::addColumn<QString>("linkAt");  // where a link to it is made, if anywhere
    QTest::addColumn<bool>("symbolic");   // the link's kind
    QTest::addColumn<QString>("picked");  // the path handed to the extraction
    // An archive named 0.at3 has its first ATRAC3 output at this path inside its own folder.
    const QString output = QStringLiteral("SSCF - 0.at3/@ATRAC3/0.at3");
    QTest::newRow("the archive itself") << output << QString() << false << output;
    QTest::newRow("picked through a symbolic link") << output << "in/0.at3" << true << "in/0.at3";
    // Here the archive's bytes lie elsewhere and the output path itself is a link to them.
    QTest::newRow("a symbolic link at the output") << "in/0.at3" << output << true << "in/0.at3";
#ifdef Q_OS_UNIX
    QTest::newRow("a hard link at the output") << "in/0.at3" << output << false << "in/0.at3";
#endif
}

void SscfExtractTest::neverWritesOverItsArchive()
{
    QFETCH(QString, archive);
    QFETCH(QString, linkAt);
    QFETCH(bool, symbolic);
    QFETCH(QString, picked);
    WorkDir work;
    const QByteArray at0 = riffBody(64, 1), at1 = riffBody(48, 2), vag = pattern(32, 3);
    const QByteArray bytes = SscfBuilder().atrac3(at0).vag(vag).atrac3(at1).build();
    QVERIFY(writeFile(archive, bytes));
    if (!linkAt.isEmpty()) {
        QVERIFY(QDir().mkpath(QFileInfo(linkAt).path()));
        if (symbolic)
            QVERIFY(QFile::link(work.path(archive), linkAt));
#ifdef Q_OS_UNIX
        else
            QCOMPARE(::link(qPrintable(archive), qPrintable(linkAt)), 0);
#endif
    }

    QVERIFY(sscfExtract(picked, true));
    const QString output = QStringLiteral("SSCF - 0.at3/@ATRAC3/0.at3");
    // The archive's bytes must be unchanged.
    QCOMPARE(readFile(archive), bytes);
    // The output stays a symbolic link only where one was made there.
    QCOMPARE(QFileInfo(output).isSymLink(), symbolic && linkAt == output);
    // 0.at3 still reads as the whole archive; the second ATRAC3 entry and the VAG entry are
    // written as usual.
    const Files expected{{"@ATRAC3/0.at3", bytes},
                         {"@ATRAC3/1.at3", at1},
                         {"@VAG/0.vag", unpaddedVagEntry(vag, 22050)}};
    QCOMPARE(filesBelow("SSCF - 0.at3"), expected);
}

// Q_OBJECT in a .cpp file needs this moc include for the test class to link.
QTEST_MAIN(SscfExtractTest)
#include "tst_sscf_extract.moc"
