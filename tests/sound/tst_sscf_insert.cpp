#include "common/block_copy.h"
#include "sound/sscf_extract.h"
#include "sound/sscf_insert.h"
#include "sound_files.h"
#include "sscf_builder.h"
#include "work_dir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QtEndian>
#include <QtTest>

#ifdef Q_OS_UNIX
#include "../faults/fault_child.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const QString kArchive = QStringLiteral("game.SSCF");
const QString kFolder = QStringLiteral("SSCF - game.SSCF");

// Sound files of the extraction folder, by their path inside it ("@VAG/0.vag").
using Sounds = QMap<QString, QByteArray>;

void writeSounds(const Sounds &sounds)
{
    QDir().mkpath(kFolder + "/@VAG");
    QDir().mkpath(kFolder + "/@ATRAC3");
    for (auto it = sounds.begin(); it != sounds.end(); ++it)
        QVERIFY(writeFile(kFolder + "/" + it.key(), it.value()));
}

// The archive that the rebuild should leave: `rebuilt` with archiveSize set to `target`, then
// zeros up to `length`.
QByteArray expectedArchive(const SscfBuilder &rebuilt, quint32 target, int length)
{
    QByteArray bytes = rebuilt.build();
    setLe32(bytes, 16, target);
    if (length < bytes.size())
        return bytes.left(length);
    return bytes + QByteArray(length - bytes.size(), '\0');
}

// The two kinds of .vag file the rebuild takes: VAG files, or entries in the entry layout.
void addRawColumn()
{
    QTest::addColumn<bool>("raw");
    QTest::newRow("VAG files") << false;
    QTest::newRow("raw entries") << true;
}

// Every work file the rebuild could leave behind, anywhere under the working directory.
QStringList leftovers()
{
    QStringList found;
    QDirIterator it(QStringLiteral("."), {QStringLiteral("*.tmp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

} // namespace

class SscfInsertTest : public QObject
{
    Q_OBJECT

private slots:
    void rebuildsTheArchiveItCameFrom_data();
    void rebuildsTheArchiveItCameFrom();
    void extractedFolderRebuildsTheSameArchive_data();
    void extractedFolderRebuildsTheSameArchive();
    void targetSizes_data();
    void targetSizes();
    void atrac3FileOf1000Bytes();
    void absentVagBetweenTwoKeepsNumbering();
    void tableOrderNotFileOrder();
    void missingSoundsAreCarriedOver_data();
    void missingSoundsAreCarriedOver();
    void rawTakesVagFilesAsTheyAre();
    void partialBlockRepeatsTheBufferBytes();
    void readsEndAtTheCopysEnd_data();
    void readsEndAtTheCopysEnd();
    void refusesTablesItCannotRebuild_data();
    void refusesTablesItCannotRebuild();
    void neverTouchesAnArchiveItCannotCopy();
    void keepsTheArchivesOwnFile_data();
    void keepsTheArchivesOwnFile();
    void writeFailureLeavesTheArchiveWhole_data();
    void writeFailureLeavesTheArchiveWhole();
    void leftoverCache_data();
    void leftoverCache();
    void leftoverCacheThatIsNoFile_data();
    void leftoverCacheThatIsNoFile();
    void staleConvertedFileIsNotTheSound();
    void unreadableSoundFails_data();
    void unreadableSoundFails();
};

// A folder that holds exactly the archive's sounds gives back the same archive, byte for byte.
void SscfInsertTest::rebuildsTheArchiveItCameFrom_data()
{
    addRawColumn();
}

void SscfInsertTest::rebuildsTheArchiveItCameFrom()
{
    QFETCH(bool, raw);
    WorkDir work;
    const QByteArray vag0 = pattern(64, 1), vag1 = pattern(160, 2);
    const QByteArray at0 = riffBody(96, 3), at1 = riffBody(48, 4);
    const QByteArray archive =
        SscfBuilder().vag(vag0, 22050).atrac3(at0).emptySlot().vag(vag1, 44100).atrac3(at1).build();
    QVERIFY(writeFile(kArchive, archive));
    const Sounds sounds{
        {"@VAG/0.vag", raw ? unpaddedVagEntry(vag0, 22050) : SscfBuilder::vagFile(vag0, 22050)},
        {"@VAG/1.vag", raw ? unpaddedVagEntry(vag1, 44100) : SscfBuilder::vagFile(vag1, 44100)},
        {"@ATRAC3/0.at3", at0},
        {"@ATRAC3/1.at3", at1}};
    writeSounds(sounds);

    QCOMPARE(sscfInsert(kArchive, kFolder, 0, raw), 0);
    QCOMPARE(readFile(kArchive), archive);
    QCOMPARE(leftovers(), QStringList());
    for (auto it = sounds.begin(); it != sounds.end(); ++it)
        QCOMPARE(readFile(kFolder + "/" + it.key()), it.value());
}

// What extraction writes goes back in unchanged, raw or converted.
void SscfInsertTest::extractedFolderRebuildsTheSameArchive_data()
{
    addRawColumn();
}

void SscfInsertTest::extractedFolderRebuildsTheSameArchive()
{
    QFETCH(bool, raw);
    WorkDir work;
    const QByteArray archive = SscfBuilder()
                                   .atrac3(riffBody(4096, 1))
                                   .vag(pattern(70000, 2), 44100)
                                   .emptySlot()
                                   .vag(pattern(0, 3))
                                   .atrac3(riffBody(16, 4))
                                   .vag(pattern(32, 5), 8000)
                                   .build();
    QVERIFY(writeFile(kArchive, archive));
    QVERIFY(sscfExtract(kArchive, raw));
    QCOMPARE(QDir(kFolder + "/@VAG").count(), 2 + 3);

    QCOMPARE(sscfInsert(kArchive, kFolder, 0, raw), 0);
    QCOMPARE(readFile(kArchive), archive);
    QCOMPARE(leftovers(), QStringList());
}

// The archive holds 432 bytes (entries from 96 on); the folder's sounds rebuild to 320 bytes.
void SscfInsertTest::targetSizes_data()
{
    QTest::addColumn<quint32>("size");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("length");
    QTest::addColumn<quint32>("recorded");
    QTest::newRow("size 0 keeps the recorded size") << 0u << 0 << 432 << 432u;
    QTest::newRow("the recorded size") << 432u << 0 << 432 << 432u;
    QTest::newRow("cut to the rebuilt length") << 320u << 0 << 320 << 320u;
    QTest::newRow("cut behind the entries") << 368u << 0 << 368 << 368u;
    QTest::newRow("cut inside a block") << 333u << 0 << 333 << 333u;
    QTest::newRow("grow") << 496u << 0 << 496 << 496u;
    QTest::newRow("grow to inside a block") << 500u << 0 << 512 << 500u;
    QTest::newRow("one byte over") << 319u << 1 << 0 << 0u;
    QTest::newRow("48 bytes over") << 272u << 48 << 0 << 0u;
    QTest::newRow("below the first entry") << 64u << 256 << 0 << 0u;
    // Only a kept stored size is checked against the file's length; a chosen one is taken.
    QTest::newRow("grow far past the file") << 200000u << 0 << 200000 << 200000u;
    QTest::newRow("a size of 2 GiB") << 0x80000000u << -1 << 0 << 0u;
    // Below 2 GiB, but the zeros go in whole blocks from the first entry (at 96) and would
    // reach it: refused before a byte is written.
    QTest::newRow("2 GiB - 1, padded to 2 GiB") << 0x7FFFFFFFu << -1 << 0 << 0u;
    QTest::newRow("2 GiB - 15, padded to 2 GiB") << 0x7FFFFFF1u << -1 << 0 << 0u;
}

void SscfInsertTest::targetSizes()
{
    QFETCH(quint32, size);
    QFETCH(int, result);
    QFETCH(int, length);
    QFETCH(quint32, recorded);
    WorkDir work;
    const QByteArray original =
        SscfBuilder().vag(pattern(64, 1)).atrac3(riffBody(96, 2)).vag(pattern(48, 3)).build();
    QCOMPARE(original.size(), 432);
    QVERIFY(writeFile(kArchive, original));
    const QByteArray vag0 = pattern(16, 4), at0 = riffBody(32, 5), vag1 = pattern(48, 6);
    writeSounds({{"@VAG/0.vag", SscfBuilder::vagFile(vag0)},
                 {"@ATRAC3/0.at3", at0},
                 {"@VAG/1.vag", SscfBuilder::vagFile(vag1)}});

    QCOMPARE(sscfInsert(kArchive, kFolder, size, false), result);
    if (result != 0)
        QCOMPARE(readFile(kArchive), original);
    else
        QCOMPARE(readFile(kArchive),
                 expectedArchive(SscfBuilder().vag(vag0).atrac3(at0).vag(vag1), recorded, length));
    QCOMPARE(leftovers(), QStringList());
}

// Its entry holds bodySize 1000 and takes 32 + 1008 bytes; the last block repeats bytes 984 to
// 991 of the file behind its last 8 bytes.
void SscfInsertTest::atrac3FileOf1000Bytes()
{
    WorkDir work;
    QVERIFY(writeFile(kArchive, SscfBuilder().atrac3(riffBody(64, 1)).vag(pattern(32, 2)).build()));
    const QByteArray at3 = riffBody(1000, 7);
    const QByteArray vag = pattern(32, 8);
    writeSounds({{"@ATRAC3/0.at3", at3}, {"@VAG/0.vag", SscfBuilder::vagFile(vag, 11025)}});

    QCOMPARE(sscfInsert(kArchive, kFolder, 2000, false), 0);
    const QByteArray rebuilt = readFile(kArchive);
    QCOMPARE(rebuilt.size(), 2000);
    QCOMPARE(le32At(rebuilt, 80), 96u);
    QCOMPARE(le32At(rebuilt, 84), 96u + 1040u);
    const QByteArray header = SscfBuilder().atrac3(at3).build().mid(96, 32);
    QCOMPARE(rebuilt.mid(96, 32), header);
    QCOMPARE(le32At(rebuilt, 96), 1000u);
    QCOMPARE(rebuilt.mid(128, 992), at3.left(992));
    QCOMPARE(rebuilt.mid(128 + 992, 16), at3.mid(992, 8) + at3.mid(984, 8));
    QCOMPARE(rebuilt.mid(1136, 80), unpaddedVagEntry(vag, 11025));
    QCOMPARE(rebuilt.mid(1216), QByteArray(2000 - 1216, '\0'));
}

// Its slot becomes 0 and its header leaves the archive; the VAG entry behind it is still the
// folder's number 1.
void SscfInsertTest::absentVagBetweenTwoKeepsNumbering()
{
    WorkDir work;
    const QByteArray original =
        SscfBuilder().vag(pattern(32, 1)).absentVag().vag(pattern(64, 2)).build();
    QVERIFY(writeFile(kArchive, original));
    const QByteArray vag0 = pattern(32, 3), vag1 = pattern(64, 4);
    writeSounds(
        {{"@VAG/0.vag", SscfBuilder::vagFile(vag0)}, {"@VAG/1.vag", SscfBuilder::vagFile(vag1)}});

    QCOMPARE(sscfInsert(kArchive, kFolder, 0, false), 0);
    QCOMPARE(readFile(kArchive), expectedArchive(SscfBuilder().vag(vag0).emptySlot().vag(vag1),
                                                 original.size(), original.size()));
}

// The entries go back in table order from the first slot's offset, whatever order the file
// held them in, and are numbered in table order; the bytes before that offset stay, the slots
// apart. Here slot 0 holds the second entry of the file, slot 1 the first.
void SscfInsertTest::tableOrderNotFileOrder()
{
    WorkDir work;
    SscfBuilder inFileOrder;
    inFileOrder.vag(pattern(64, 1)).vag(pattern(32, 2));
    QByteArray original = inFileOrder.build();
    const quint32 start = inFileOrder.offsets()[1];
    setLe32(original, 80, start);
    setLe32(original, 84, inFileOrder.offsets()[0]);
    QVERIFY(writeFile(kArchive, original));
    const QByteArray first = pattern(48, 3), second = pattern(16, 4);
    writeSounds({{"@VAG/0.vag", SscfBuilder::vagFile(first)},
                 {"@VAG/1.vag", SscfBuilder::vagFile(second, 11025)}});

    QCOMPARE(sscfInsert(kArchive, kFolder, 400, false), 0);
    QByteArray expected =
        original.left(int(start)) + unpaddedVagEntry(first) + unpaddedVagEntry(second, 11025);
    setLe32(expected, 16, 400);
    setLe32(expected, 80, start);
    setLe32(expected, 84, start + 96);
    QVERIFY(expected.size() <= 400);
    expected += QByteArray(400 - expected.size(), '\0');
    QCOMPARE(readFile(kArchive), expected);
    QCOMPARE(leftovers(), QStringList());
}

// A sound that does not open leaves its entry as the archive held it: an ATRAC3 entry's header
// once, then whole blocks covering bodySize (taking the bytes behind it); a VAG entry's
// 32 + bodySize bytes in whole blocks. The converter leaves nothing behind for a missing file.
void SscfInsertTest::missingSoundsAreCarriedOver_data()
{
    addRawColumn();
}

void SscfInsertTest::missingSoundsAreCarriedOver()
{
    QFETCH(bool, raw);
    WorkDir work;
    // Both first entries hold more bytes than their bodySize says.
    const QByteArray atHeader = le32(20) + le32(7) + le32(44100) + le32(2) + QByteArray(16, 'h');
    const QByteArray atBody = "RIFF" + pattern(60, 1);
    const QByteArray vagHeader = le32(40) + le32(1) + le32(22050) + le32(3) + QByteArray(16, 'v');
    const QByteArray vagBody = pattern(64, 2);
    const QByteArray original = SscfBuilder()
                                    .raw(atHeader, atBody)
                                    .raw(vagHeader, vagBody)
                                    .atrac3(riffBody(64, 3))
                                    .vag(pattern(48, 4))
                                    .build();
    QVERIFY(writeFile(kArchive, original));
    const QByteArray at1 = riffBody(80, 5), vag1 = pattern(32, 6);
    writeSounds({{"@ATRAC3/1.at3", at1},
                 {"@VAG/1.vag", raw ? unpaddedVagEntry(vag1) : SscfBuilder::vagFile(vag1)}});

    QCOMPARE(sscfInsert(kArchive, kFolder, 0, raw), 0);
    const SscfBuilder rebuilt = SscfBuilder()
                                    .raw(atHeader, atBody.left(32))
                                    .raw(vagHeader, vagBody.left(48))
                                    .atrac3(at1)
                                    .vag(vag1);
    QCOMPARE(readFile(kArchive), expectedArchive(rebuilt, original.size(), original.size()));
    QCOMPARE(leftovers(), QStringList());
}

// Raw .vag files go in whole, their own header included; the converter is not run, so a file
// named like its output stays as it was.
void SscfInsertTest::rawTakesVagFilesAsTheyAre()
{
    WorkDir work;
    QVERIFY(writeFile(kArchive, SscfBuilder().vag(pattern(48, 1)).build()));
    const QByteArray entry = le32(48) + le32(9) + le32(8000) + le32(5) + QByteArray(16, 'x') +
                             QByteArray(16, 'y') + pattern(32, 2);
    const QByteArray stranger = "not made by the rebuild";
    writeSounds({{"@VAG/0.vag", entry}, {"@VAG/0.vag.tmp", stranger}});

    QCOMPARE(sscfInsert(kArchive, kFolder, 0, true), 0);
    const QByteArray rebuilt = readFile(kArchive);
    QCOMPARE(rebuilt.mid(96), entry + QByteArray(16, '\0'));
    QCOMPARE(readFile(kFolder + "/@VAG/0.vag.tmp"), stranger);
    QCOMPARE(leftovers(), QStringList({"./" + kFolder + "/@VAG/0.vag.tmp"}));
}

// A file that ends inside a block is written as a whole block whose tail holds what the one
// block buffer held before: the ATRAC3 header's last bytes, or the previous file's last block.
void SscfInsertTest::partialBlockRepeatsTheBufferBytes()
{
    WorkDir work;
    QVERIFY(writeFile(
        kArchive,
        SscfBuilder().atrac3(riffBody(16, 1)).vag(pattern(16, 2)).atrac3(riffBody(32, 3)).build()));
    const QByteArray at0 = "RIFFx";
    const QByteArray vag = le32(20) + le32(1) + le32(22050) + le32(3) + pattern(16, 4) +
                           QByteArray(16, '\0') + "tail"; // 52 bytes: a partial 4th block
    const QByteArray at1 = "RIFF" + pattern(2, 5);
    writeSounds({{"@ATRAC3/0.at3", at0}, {"@VAG/0.vag", vag}, {"@ATRAC3/1.at3", at1}});

    QCOMPARE(sscfInsert(kArchive, kFolder, 0, true), 0);
    const QByteArray rebuilt = readFile(kArchive);
    const QByteArray header0 = rebuilt.mid(96, 32);
    QCOMPARE(le32At(header0, 0), 5u);
    // 96: header, 128: "RIFFx" + header bytes 21 to 31.
    QCOMPARE(rebuilt.mid(128, 16), at0 + header0.mid(21, 11));
    // 144: the VAG entry, 4 blocks, the last "tail" + bytes 52 to 63 of its third block.
    QCOMPARE(le32At(rebuilt, 84), 144u);
    QCOMPARE(rebuilt.mid(144, 48), vag.left(48));
    QCOMPARE(rebuilt.mid(192, 16), "tail" + vag.mid(36, 12));
    // 208: the second ATRAC3 entry's header, then its 6 bytes over the header's bytes 22 to 31.
    QCOMPARE(le32At(rebuilt, 88), 208u);
    QCOMPARE(le32At(rebuilt, 208), 6u);
    QCOMPARE(rebuilt.mid(240, 16), at1 + rebuilt.mid(208 + 22, 10));
    QCOMPARE(rebuilt.size(), 272); // the recorded size: zeros behind
    QCOMPARE(rebuilt.mid(256), QByteArray(rebuilt.size() - 256, '\0'));
}

// Slots and bodySize values that point outside the archive: the copy of an entry ends at the
// archive's end (the block that reaches it still written whole); a slot past the end is an
// absent entry.
void SscfInsertTest::readsEndAtTheCopysEnd_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray vag = pattern(32, 1);
    {
        QByteArray before = SscfBuilder().vag(vag).emptySlot().build();
        setLe32(before, 84, 0xFFFFFF00u);
        QTest::newRow("slot past the end") << before << SscfBuilder().vag(vag).emptySlot().build();
    }
    {
        // No file for the second entry; its bodySize runs far beyond the archive's end.
        QByteArray before = SscfBuilder().vag(vag).vag(pattern(32, 2)).build();
        setLe32(before, 96 + 80, 0x7FFFFFF0u);
        QTest::newRow("VAG bodySize past the end") << before << before;
    }
    {
        QByteArray before = SscfBuilder().vag(vag).atrac3(riffBody(48, 2)).build();
        setLe32(before, 96 + 80, 0xFFFFFFF0u);
        QTest::newRow("ATRAC3 bodySize past the end") << before << before;
    }
    {
        // The archive ends 5 bytes into a block: that block goes out whole, over the buffer.
        QByteArray before = SscfBuilder().vag(vag).vag(pattern(32, 2)).build() + "12345";
        setLe32(before, 16, quint32(before.size()) + 11);
        setLe32(before, 96 + 80, 0x7FFFFFF0u);
        QByteArray after = before + before.mid(before.size() - 16, 11);
        QTest::newRow("archive ending inside a block") << before << after;
    }
}

void SscfInsertTest::readsEndAtTheCopysEnd()
{
    QFETCH(QByteArray, archive);
    QFETCH(QByteArray, expected);
    WorkDir work;
    QVERIFY(writeFile(kArchive, archive));
    writeSounds({{"@VAG/0.vag", SscfBuilder::vagFile(pattern(32, 1))}});

    QCOMPARE(sscfInsert(kArchive, kFolder, 0, false), 0);
    QCOMPARE(readFile(kArchive), expected);
    QCOMPARE(leftovers(), QStringList());
}

// Refused with -1 before anything is written; a table of exactly 256 slots is fine.
void SscfInsertTest::refusesTablesItCannotRebuild_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<int>("result");

    const QByteArray good = SscfBuilder().vag(pattern(32, 1)).vag(pattern(16, 2)).build();
    auto with = [&good](int at, quint32 value) {
        QByteArray bytes = good;
        setLe32(bytes, at, value);
        return bytes;
    };
    QTest::newRow("empty table") << with(64, 80) << -1;
    QTest::newRow("end below start") << with(64, 76) << -1;
    QTest::newRow("first slot 0") << with(80, 0) << -1;
    QTest::newRow("first slot inside the table") << with(80, 84) << -1;
    QTest::newRow("first slot inside the header") << with(80, 16) << -1;
    QTest::newRow("first slot past the end") << with(80, quint32(good.size()) + 16) << -1;
    QTest::newRow("table over the header") << with(60, 56) << -1;
    QTest::newRow("table past the end") << with(60, 4000).replace(64, 4, le32(4008)) << -1;
    QTest::newRow("shorter than the header") << good.left(62) << -1;
    QTest::newRow("recorded size of 2 GiB") << with(16, 0x80000000u) << -1;
    {
        SscfBuilder many;
        many.vag(pattern(16, 1));
        for (int i = 1; i < 257; ++i)
            many.emptySlot();
        QTest::newRow("257 slots") << many.build() << -1;
    }
    {
        SscfBuilder many;
        many.vag(pattern(16, 1));
        for (int i = 1; i < 256; ++i)
            many.emptySlot();
        QTest::newRow("256 slots") << many.build() << 0;
    }
}

void SscfInsertTest::refusesTablesItCannotRebuild()
{
    QFETCH(QByteArray, archive);
    QFETCH(int, result);
    WorkDir work;
    QVERIFY(writeFile(kArchive, archive));
    writeSounds({{"@VAG/0.vag", SscfBuilder::vagFile(pattern(16, 1))},
                 {"@VAG/1.vag", SscfBuilder::vagFile(pattern(16, 2))}});

    QCOMPARE(sscfInsert(kArchive, kFolder, 0, false), result);
    QCOMPARE(readFile(kArchive), archive);
    QCOMPARE(leftovers(), QStringList());
}

// A missing archive is refused before "cache.tmp" is touched: after a failed restore that file
// may be the only copy of it. An archive named "cache.tmp" is never taken for its own copy.
void SscfInsertTest::neverTouchesAnArchiveItCannotCopy()
{
    WorkDir work;
    writeSounds({{"@VAG/0.vag", SscfBuilder::vagFile(pattern(16, 1))}});
    QVERIFY(writeFile("cache.tmp", "the only copy"));
    QCOMPARE(sscfInsert(kArchive, kFolder, 0, false), -1);
    QCOMPARE(readFile("cache.tmp"), QByteArray("the only copy"));
    QVERIFY(!QFile::exists(kArchive));

    const QByteArray archive = SscfBuilder().vag(pattern(16, 2)).build();
    QVERIFY(writeFile("cache.tmp", archive));
    QCOMPARE(sscfInsert("cache.tmp", kFolder, 0, false), -1);
    QCOMPARE(sscfInsert(work.path("cache.tmp"), kFolder, 0, false), -1);
    QCOMPARE(readFile("cache.tmp"), archive);
}

// Rebuilt or put back, the archive stays the same file: a link to it still leads to it, and
// what it leads to is the rebuilt or the original archive.
void SscfInsertTest::keepsTheArchivesOwnFile_data()
{
    QTest::addColumn<bool>("symbolic");
    QTest::addColumn<quint32>("size");
    QTest::addColumn<int>("result");
    QTest::newRow("symbolic link, rebuilt") << true << 0u << 0;
    QTest::newRow("symbolic link, too big") << true << 16u << 144;
    QTest::newRow("hard link, rebuilt") << false << 0u << 0;
    QTest::newRow("hard link, too big") << false << 16u << 144;
}

void SscfInsertTest::keepsTheArchivesOwnFile()
{
#ifndef Q_OS_UNIX
    QSKIP("needs POSIX links and file size limits");
#else
    QFETCH(bool, symbolic);
    QFETCH(quint32, size);
    QFETCH(int, result);
    WorkDir work;
    const QByteArray original = SscfBuilder().vag(pattern(64, 1)).build();
    QVERIFY(writeFile("real.SSCF", original));
    if (symbolic)
        QVERIFY(QFile::link("real.SSCF", kArchive));
    else
        QCOMPARE(::link("real.SSCF", qPrintable(kArchive)), 0);
    struct stat before = {};
    QCOMPARE(::stat("real.SSCF", &before), 0);
    const QByteArray vag = pattern(16, 2);
    writeSounds({{"@VAG/0.vag", SscfBuilder::vagFile(vag)}});

    QCOMPARE(sscfInsert(kArchive, kFolder, size, false), result);
    const QByteArray expected =
        result == 0 ? expectedArchive(SscfBuilder().vag(vag), original.size(), original.size())
                    : original;
    QCOMPARE(readFile("real.SSCF"), expected);
    QCOMPARE(readFile(kArchive), expected);
    QCOMPARE(QFileInfo(kArchive).isSymLink(), symbolic);
    struct stat after = {};
    QCOMPARE(::stat("real.SSCF", &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(leftovers(), QStringList());
#endif
}

// A child process runs the rebuild with its file size limited, so that a write fails part way.
// The archive ends rebuilt or as it was.
void SscfInsertTest::writeFailureLeavesTheArchiveWhole_data()
{
    QTest::addColumn<quint64>("limit");
    QTest::addColumn<quint32>("size");
    QTest::addColumn<int>("at3Size"); // the ATRAC3 file's length (its entry holds 1000)
    QTest::addColumn<int>("vagSize"); // the second VAG file's data (its entry holds 2832)
    QTest::addColumn<int>("result");
    // The archive holds 4096 bytes: the limit lets its copy be made.
    QTest::newRow("entries past the limit") << quint64(4096) << 0u << 5000 << 16 << -1;
    QTest::newRow("zeros past the limit") << quint64(8192) << 20000u << 1008 << 16 << -1;
    // The last zero blocks stay in the stream's buffer until the archive is closed.
    QTest::newRow("zeros past the limit at close") << quint64(4100) << 4200u << 1008 << 2832 << -1;
    QTest::newRow("converted file past the limit") << quint64(4096) << 0u << 1000 << 5000 << -1;
    QTest::newRow("within the limit") << quint64(65536) << 8192u << 1008 << 6000 << 0;
}

void SscfInsertTest::writeFailureLeavesTheArchiveWhole()
{
#ifndef Q_OS_UNIX
    QSKIP("needs POSIX links and file size limits");
#else
    QFETCH(quint64, limit);
    QFETCH(quint32, size);
    QFETCH(int, at3Size);
    QFETCH(int, vagSize);
    QFETCH(int, result);
    WorkDir work;
    const QByteArray vag0 = pattern(32, 1);
    const QByteArray original =
        SscfBuilder().vag(vag0).atrac3(riffBody(1000, 2)).vag(pattern(2832, 3)).build();
    QCOMPARE(original.size(), 4096);
    QVERIFY(writeFile(kArchive, original));
    const QByteArray at0 = riffBody(at3Size, 4), vag1 = pattern(vagSize, 5);
    writeSounds({{"@VAG/0.vag", SscfBuilder::vagFile(vag0)},
                 {"@ATRAC3/0.at3", at0},
                 {"@VAG/1.vag", SscfBuilder::vagFile(vag1)}});

    const int code = runUnderFault({qint64(limit), false, {}}, [&] {
        const qint32 r = sscfInsert(kArchive, kFolder, size, false);
        return r < 0 ? 200 : int(qMin(r, 199));
    });
    QCOMPARE(code == 200 ? -1 : code, result);

    if (result == 0) {
        const SscfBuilder rebuilt = SscfBuilder().vag(vag0).atrac3(at0).vag(vag1);
        QCOMPARE(readFile(kArchive), expectedArchive(rebuilt, size, int(size)));
    } else {
        QCOMPARE(readFile(kArchive), original);
    }
    QCOMPARE(leftovers(), QStringList());
#endif
}

// A "cache.tmp" left by an earlier run goes only when it holds nothing the archive does not:
// the archive's bytes or the start of them. Anything else may be the only good copy of an
// archive (an interrupted run leaves the good archive there and a half-written one in its
// place): the run is refused with both files as they were.
void SscfInsertTest::leftoverCache_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<QByteArray>("leftover");
    QTest::addColumn<int>("result");

    const QByteArray good =
        SscfBuilder().vag(pattern(64, 1)).atrac3(riffBody(96, 2)).vag(pattern(48, 3)).build();
    const int half = good.size() / 2;
    QTest::newRow("the archive's bytes") << good << good << 0;
    QTest::newRow("the archive's first half") << good << good.left(half) << 0;
    QTest::newRow("empty") << good << QByteArray() << 0;

    QTest::newRow("interrupted run, rest zeros")
        << good.left(half) + QByteArray(good.size() - half, '\0') << good << kInsertCacheHeld;
    QTest::newRow("interrupted run, rest other bytes")
        << good.left(half) + QByteArray(good.size() - half, '\xEE') << good << kInsertCacheHeld;
    QTest::newRow("interrupted run, archive cut short")
        << good.left(half) << good << kInsertCacheHeld;
    QByteArray other = good;
    setLe32(other, 96 + 48, 0x12345678);
    QTest::newRow("another archive of the same length") << good << other << kInsertCacheHeld;
    QByteArray lastByte = good;
    lastByte[lastByte.size() - 1] = '\x01';
    QTest::newRow("differs in its last byte") << good << lastByte << kInsertCacheHeld;
    // The comparison goes on past the first chunk it reads.
    const QByteArray big = good + QByteArray(int(kCopyChunk) + 100, 'z');
    QByteArray bigOther = big;
    bigOther[good.size() + int(kCopyChunk) + 50] = 'y';
    QTest::newRow("differs past the first chunk") << big << bigOther << kInsertCacheHeld;
}

void SscfInsertTest::leftoverCache()
{
    QFETCH(QByteArray, archive);
    QFETCH(QByteArray, leftover);
    QFETCH(int, result);
    WorkDir work;
    QVERIFY(writeFile(kArchive, archive));
    QVERIFY(writeFile("cache.tmp", leftover));
    const QByteArray vag0 = pattern(16, 4), at0 = riffBody(32, 5), vag1 = pattern(48, 6);
    writeSounds({{"@VAG/0.vag", SscfBuilder::vagFile(vag0)},
                 {"@ATRAC3/0.at3", at0},
                 {"@VAG/1.vag", SscfBuilder::vagFile(vag1)}});

    QCOMPARE(sscfInsert(kArchive, kFolder, 0, false), result);
    if (result == 0) {
        QCOMPARE(readFile(kArchive),
                 expectedArchive(SscfBuilder().vag(vag0).atrac3(at0).vag(vag1), 432, 432));
        QCOMPARE(leftovers(), QStringList());
    } else {
        QCOMPARE(readFile(kArchive), archive);
        QCOMPARE(readFile("cache.tmp"), leftover);
        QCOMPARE(leftovers(), QStringList{"./cache.tmp"});
    }
}

// A "cache.tmp" that is a folder or a symbolic link is no copy the rebuild made: -1, and it
// stays as it is, as does what a link leads to.
void SscfInsertTest::leftoverCacheThatIsNoFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a folder") << "folder";
    QTest::newRow("a link to another file") << "other";
    QTest::newRow("a link to nothing") << "dangling";
    QTest::newRow("a link to the archive") << "archive";
}

void SscfInsertTest::leftoverCacheThatIsNoFile()
{
    QFETCH(QString, kind);
    WorkDir work;
    const QByteArray archive = SscfBuilder().vag(pattern(64, 1)).vag(pattern(32, 2)).build();
    QVERIFY(writeFile(kArchive, archive));
    QVERIFY(writeFile("other.bin", "someone's file"));
    writeSounds({{"@VAG/0.vag", SscfBuilder::vagFile(pattern(64, 3))}});
    QString target;
    if (kind == "folder") {
        QVERIFY(writeFile("cache.tmp/inside", "kept"));
    } else {
        target = kind == "other" ? "other.bin" : kind == "archive" ? kArchive : "nowhere";
        QVERIFY(QFile::link(target, "cache.tmp"));
    }

    QCOMPARE(sscfInsert(kArchive, kFolder, 0, false), kInsertFailed);
    QCOMPARE(readFile(kArchive), archive);
    QCOMPARE(readFile("other.bin"), QByteArray("someone's file"));
    if (kind == "folder") {
        QVERIFY(QFileInfo("cache.tmp").isDir());
        QCOMPARE(readFile("cache.tmp/inside"), QByteArray("kept"));
    } else {
        QVERIFY(QFileInfo("cache.tmp").isSymLink());
        QCOMPARE(QFileInfo("cache.tmp").symLinkTarget(), work.path(target));
    }
}

// A converted rebuild takes a VAG sound only from the file its own conversion made: with
// "0.vag" missing, a "0.vag.tmp" left by an earlier run is not the sound. The entry is carried
// over from the archive and the stale file stays.
void SscfInsertTest::staleConvertedFileIsNotTheSound()
{
    WorkDir work;
    const QByteArray vag0 = pattern(64, 1);
    const QByteArray original = SscfBuilder().vag(vag0).vag(pattern(32, 2)).build();
    QVERIFY(writeFile(kArchive, original));
    const QByteArray stale = unpaddedVagEntry(pattern(64, 9));
    const QByteArray vag1 = pattern(32, 3);
    writeSounds({{"@VAG/0.vag.tmp", stale}, {"@VAG/1.vag", SscfBuilder::vagFile(vag1)}});

    QCOMPARE(sscfInsert(kArchive, kFolder, 0, false), 0);
    QCOMPARE(readFile(kArchive),
             expectedArchive(SscfBuilder().vag(vag0).vag(vag1), original.size(), original.size()));
    QCOMPARE(readFile(kFolder + "/@VAG/0.vag.tmp"), stale);
}

// A sound file that opens but cannot be read is no sound of no bytes: the rebuild fails and
// the archive is put back. "/proc/self/mem" passes for an empty regular file, yet its first
// read fails (nothing is mapped at address 0).
void SscfInsertTest::unreadableSoundFails_data()
{
    QTest::addColumn<bool>("raw");
    QTest::addColumn<QString>("sound");
    QTest::newRow("raw VAG") << true << "@VAG/0.vag";
    QTest::newRow("converted VAG") << false << "@VAG/0.vag";
    QTest::newRow("ATRAC3") << false << "@ATRAC3/0.at3";
}

void SscfInsertTest::unreadableSoundFails()
{
#ifndef Q_OS_LINUX
    QSKIP("needs /proc/self/mem");
#else
    QFETCH(bool, raw);
    QFETCH(QString, sound);
    const int fd = ::open("/proc/self/mem", O_RDONLY);
    char byte = 0;
    const bool readError = fd >= 0 && ::read(fd, &byte, 1) < 0 && errno == EIO;
    if (fd >= 0)
        ::close(fd);
    if (!readError)
        QSKIP("/proc/self/mem gives no read error here");

    WorkDir work;
    const QByteArray original = SscfBuilder()
                                    .vag(pattern(64, 1))
                                    .atrac3(riffBody(96, 2))
                                    .vag(pattern(48, 3))
                                    .atrac3(riffBody(48, 4))
                                    .build();
    QVERIFY(writeFile(kArchive, original));
    // Every other sound is there and differs from the archive's, so the rebuild writes them.
    const QByteArray vag0 = pattern(16, 5), vag1 = pattern(32, 6);
    Sounds sounds{{"@VAG/0.vag", raw ? unpaddedVagEntry(vag0) : SscfBuilder::vagFile(vag0)},
                  {"@VAG/1.vag", raw ? unpaddedVagEntry(vag1) : SscfBuilder::vagFile(vag1)},
                  {"@ATRAC3/0.at3", riffBody(80, 7)},
                  {"@ATRAC3/1.at3", riffBody(32, 8)}};
    sounds.remove(sound);
    writeSounds(sounds);
    QVERIFY(QFile::link("/proc/self/mem", kFolder + "/" + sound));

    QCOMPARE(sscfInsert(kArchive, kFolder, 0, raw), kInsertFailed);
    QCOMPARE(readFile(kArchive), original);
    QCOMPARE(leftovers(), QStringList());
    QVERIFY(QFileInfo(kFolder + "/" + sound).isSymLink());
#endif
}

QTEST_GUILESS_MAIN(SscfInsertTest)
#include "tst_sscf_insert.moc"
