#include "sound/sscf_insert.h"

#include "common/block_copy.h"
#include "common/bytes.h"
#include "common/cfile.h"
#include "common/file_copy.h"
#include "common/same_file.h"
#include "sound/sscf_format.h"
#include "sound/vag_convert.h"

#include <QFile>
#include <QFileInfo>
#include <climits>
#include <cstring>
#include <vector>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const QString kCache = QString::fromLatin1(kInsertCache);

// The three header fields end here; the entry table must lie behind them.
constexpr quint64 kHeaderEnd = sscf::kEntryTableEndAt + 4;

// The stored size is taken as the target while it is at most twice the archive's length and
// this many bytes.
constexpr quint64 kStoredSizeBeyondFile = 64 * 1024;

bool seekTo(std::FILE *f, quint64 at)
{
    return at <= quint64(LONG_MAX) && std::fseek(f, long(at), SEEK_SET) == 0;
}

// A u32 of the cache copy; false when the copy ends before it.
bool readLe32(std::FILE *in, quint64 at, quint32 &value)
{
    uchar raw[4];
    if (!seekTo(in, at) || std::fread(raw, 1, 4, in) != 4)
        return false;
    value = getLe32(raw);
    return true;
}

bool writeLe32(std::FILE *out, quint64 at, quint32 value)
{
    uchar raw[4];
    putLe32(raw, value);
    return seekTo(out, at) && std::fwrite(raw, 1, 4, out) == 4;
}

bool writeZeros(std::FILE *out, quint64 bytes)
{
    const std::vector<uchar> zeros(size_t(qMin<quint64>(bytes, kCopyChunk)));
    while (bytes > 0) {
        const size_t n = size_t(qMin<quint64>(bytes, zeros.size()));
        if (std::fwrite(zeros.data(), 1, n, out) != n)
            return false;
        bytes -= n;
    }
    return true;
}

// True when the file `part` holds nothing that `whole` does not: the same bytes, or the first
// bytes of them.
bool isStartOf(const QString &part, const QString &whole)
{
    QFile a(part);
    QFile b(whole);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.size() > b.size())
        return false;
    std::vector<char> left(kCopyChunk);
    std::vector<char> right(kCopyChunk);
    for (;;) {
        const qint64 got = a.read(left.data(), qint64(left.size()));
        if (got <= 0)
            return got == 0;
        if (b.read(right.data(), got) != got || std::memcmp(left.data(), right.data(), size_t(got)))
            return false;
    }
}

// A "cache.tmp" left by an earlier run that was stopped, or whose archive could not be put back,
// is the only good copy of that archive. It may only go when it holds nothing the archive does
// not: the archive's bytes, or a copy of them that stopped part way.
qint32 clearLeftoverCache(const QString &sscf)
{
    const QFileInfo leftover(kCache);
    if (!leftover.exists() && !leftover.isSymLink())
        return 0;
    // Not a copy this tool made: nothing to compare, and nothing of ours to remove.
    if (leftover.isSymLink() || !leftover.isFile())
        return kInsertFailed;
    if (!isStartOf(kCache, sscf))
        return kInsertCacheHeld;
    return QFile::remove(kCache) ? 0 : kInsertFailed;
}

struct Table
{
    quint32 storedSize = 0;
    quint32 tableStart = 0;
    quint32 count = 0;
    // The offsets read from the table; the rebuild puts the entries' new offsets in their place.
    quint32 slotValues[sscf::kMaxSlots] = {};
};

// Reads the header fields and the slots. False for a table the rebuild cannot work with: none,
// beyond the 256 slots, outside the file, or a first slot that does not point behind the header
// and the table (the entries are written from there and must never land on either).
bool readTable(std::FILE *cache, quint64 cacheLength, Table &table)
{
    quint32 tableEnd = 0;
    if (!readLe32(cache, sscf::kArchiveSizeAt, table.storedSize) ||
        !readLe32(cache, sscf::kEntryTableStartAt, table.tableStart) ||
        !readLe32(cache, sscf::kEntryTableEndAt, tableEnd))
        return false;
    if (tableEnd < table.tableStart || table.tableStart < kHeaderEnd)
        return false;
    table.count = sscf::slotCount(table.tableStart, tableEnd);
    if (table.count == 0 || table.count > sscf::kMaxSlots)
        return false;
    for (quint32 i = 0; i < table.count; ++i)
        if (!readLe32(cache, table.tableStart + 4 * quint64(i), table.slotValues[i]))
            return false;
    const quint32 start = table.slotValues[0];
    return start >= tableEnd && start <= cacheLength;
}

// Writes the entries back to back from the first slot's offset, in table order, each from its
// sound file in the folder or, when that does not open, from the cache copy. Every copy passes
// through one block buffer, so a partial last block repeats what the block before left there.
class EntryWriter
{
public:
    EntryWriter(std::FILE *archive, std::FILE *cache, const QString &folder, bool raw)
        : archive(archive), cache(cache), folder(folder), raw(raw)
    {
    }

    // False when a read or write failed or the archive would reach the size the tools cannot
    // open.
    bool writeAll(Table &table)
    {
        length = table.slotValues[0];
        if (!seekTo(archive, length))
            return false;
        for (quint32 i = 0; i < table.count; ++i) {
            if (table.slotValues[i] == 0)
                continue;
            quint32 &slot = table.slotValues[i];
            if (!writeEntry(slot, slot) || length >= quint64(kMaxInputSize))
                return false;
        }
        return !std::ferror(cache);
    }

    // The rebuilt length: the first slot's offset plus every block written.
    quint64 length = 0;

private:
    // Writes the entry at `at` of the cache copy and sets `slot` to its new offset, or to 0 for
    // an absent VAG entry.
    bool writeEntry(quint32 at, quint32 &slot)
    {
        quint32 typeWord = 0;
        const bool atrac3 =
            readLe32(cache, quint64(at) + sscf::kTypeWordAt, typeWord) && sscf::isAtrac3(typeWord);
        quint32 bodySize = 0;
        readLe32(cache, at, bodySize); // past the cache's end: absent
        const quint64 offset = length;

        QString sound;
        if (atrac3) {
            // The header comes from the cache copy; its bodySize is set once the file is in.
            if (!seekTo(cache, at) || !copy(cache, 2))
                return false;
            sound = sscf::atrac3File(folder, atrac3Count++);
        } else {
            if (bodySize == 0) {
                slot = 0;
                return true;
            }
            sound = sscf::vagFile(folder, vagCount++);
        }
        slot = quint32(offset);

        if (atrac3 || raw) {
            CFile in = openFile(sound, "rb");
            return writeSound(in, atrac3, offset, at, bodySize);
        }
        // Only a converted file made here is this sound: one of an earlier run that stopped
        // part way is not, and is left alone.
        if (!vagConvert(sound, false)) {
            // A sound that is there but cannot be converted (no room for the converted file)
            // must not silently leave the old sound in its place.
            if (openFile(sound, "rb"))
                return false;
            CFile none;
            return writeSound(none, atrac3, offset, at, bodySize);
        }
        // The converted file made just now is the sound: should it not open, the call fails
        // rather than carry the old sound over.
        const QString converted = convertedFileOf(sound);
        CFile in = openFile(converted, "rb");
        const bool ok = in && writeSound(in, atrac3, offset, at, bodySize);
        in.close();
        QFile::remove(converted);
        return ok;
    }

    // Writes the sound from `in`, or carries the entry over when it did not open.
    bool writeSound(const CFile &in, bool atrac3, quint64 offset, quint32 at, quint32 bodySize)
    {
        if (!in) {
            // Carried over as it stands in the cache copy: the ATRAC3 body behind the header
            // written already, or the whole VAG entry; whole blocks, ending at the cache's end.
            const quint64 from = atrac3 ? quint64(at) + sscf::kEntryHeaderSize : quint64(at);
            const quint32 bytes = atrac3 ? bodySize : sscf::kEntryHeaderSize + bodySize;
            return seekTo(cache, from) && copy(cache, (quint64(bytes) + 15) / 16);
        }
        if (!copy(in.get(), kAllBlocks))
            return false;
        if (!atrac3)
            return true;
        const long fileLength = std::ftell(in.get());
        return fileLength >= 0 &&
               writeLe32(archive, offset + sscf::kBodySizeAt, quint32(fileLength)) &&
               seekTo(archive, length);
    }

    bool copy(std::FILE *in, quint64 maxBlocks)
    {
        const qint64 blocks = copyBlocks(in, archive, buffer, maxBlocks);
        if (blocks < 0)
            return false;
        length += quint64(blocks) * sscf::kBlock;
        return true;
    }

    std::FILE *archive;
    std::FILE *cache;
    const QString &folder;
    const bool raw;
    Block16 buffer;
    quint32 vagCount = 0;
    quint32 atrac3Count = 0;
};

// Gives "cache.tmp" the owner and group of the archive at `target`, where this process may:
// renamed over the archive, it would otherwise leave it to this process's user. A change of
// owner clears the set-ID bits, so the archive's rights go back on after it.
void takeOwnerOf(const QString &target)
{
#ifndef Q_OS_WIN
    struct stat archive;
    if (::stat(QFile::encodeName(target).constData(), &archive) != 0)
        return;
    const int fd = ::open(QFile::encodeName(kCache).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    if (::fchown(fd, archive.st_uid, archive.st_gid) == 0)
        ::fchmod(fd, archive.st_mode & 07777);
    ::close(fd);
#else
    Q_UNUSED(target);
#endif
}

// Puts the cache copy's bytes back into the archive. In place first: that keeps the archive's
// own file (its rights, its links) and never leaves its path empty. Should that fail, the copy
// takes the archive's place by a rename, which on one file system swaps the whole file in at
// once; across file systems it fails, as a copy there could stop part way and leave the path
// holding neither. "cache.tmp" is gone only once the archive holds its bytes again; until then
// it is the user's copy of the archive.
bool restoreArchive(const QString &sscf)
{
    QFile cache(kCache);
    QFile archive(sscf);
    bool restored = cache.open(QIODevice::ReadOnly | QIODevice::Unbuffered) &&
                    archive.open(QIODevice::ReadWrite | QIODevice::Unbuffered) &&
                    archive.resize(cache.size()) && copyRestOfFile(cache, archive) &&
                    archive.flush();
    archive.close();
    restored = restored && archive.error() == QFileDevice::NoError;
    cache.close();
    if (restored) {
        QFile::remove(kCache);
        return true;
    }
    const QString target = QFileInfo(sscf).canonicalFilePath();
    if (target.isEmpty())
        return false;
    takeOwnerOf(target);
    return std::rename(QFile::encodeName(kCache).constData(),
                       QFile::encodeName(target).constData()) == 0;
}

// The archive is still as it was: the copy is of no more use.
qint32 refuse(CFile &archive, CFile &cache)
{
    archive.close();
    cache.close();
    QFile::remove(kCache);
    return kInsertFailed;
}

// After the archive was written: its bytes back from the copy, and `result` when that worked.
qint32 putBack(const QString &sscf, qint32 result)
{
    return restoreArchive(sscf) ? result : kInsertNotPutBack;
}

} // namespace

qint32 sscfInsert(QString sscf, QString folder, quint32 size, bool raw)
{
    // Only a regular file is an archive (a pipe would hang the copy). Without the archive,
    // "cache.tmp" may be all that is left of it: leave it alone. And never take the archive
    // itself for its own copy.
    if (!QFileInfo(sscf).isFile() || sameFile(sscf, kCache))
        return kInsertFailed;
    if (const qint32 refused = clearLeftoverCache(sscf))
        return refused;
    // With the archive's rights: the copy may have to take the archive's place.
    if (!copyToNewFile(sscf, kCache))
        return kInsertFailed;

    CFile archive = openFile(sscf, "rb+");
    CFile cache = openFile(kCache, "rb");
    const quint64 cacheLength = quint64(QFileInfo(kCache).size());
    Table table;
    if (!archive || !cache || !readTable(cache.get(), cacheLength, table))
        return refuse(archive, cache);
    // A size field far beyond the file it is in is corrupt: kept as the target, it would pad a
    // file of a few bytes with up to 2 GiB of zeros.
    if (size == 0 && table.storedSize > 2 * cacheLength + kStoredSizeBeyondFile)
        return refuse(archive, cache);
    const quint32 target = size != 0 ? size : table.storedSize;
    // The zeros up to the target go in whole blocks from the first entry on: an archive that
    // reached 2 GiB that way could not be opened again.
    const quint64 start = table.slotValues[0];
    if (target >= quint64(kMaxInputSize) ||
        (target > start && start + sscf::roundUpToBlock(target - start) >= quint64(kMaxInputSize)))
        return refuse(archive, cache);

    EntryWriter writer(archive.get(), cache.get(), folder, raw);
    bool ok = writer.writeAll(table);
    cache.close();
    if (ok && writer.length > target) {
        archive.close();
        return putBack(sscf, qint32(writer.length - target));
    }

    // The new slots and size, then zero blocks up to the target.
    std::vector<uchar> newTable(4 * size_t(table.count));
    for (quint32 i = 0; i < table.count; ++i)
        putLe32(newTable.data() + 4 * i, table.slotValues[i]);
    ok = ok && seekTo(archive.get(), table.tableStart) &&
         std::fwrite(newTable.data(), 1, newTable.size(), archive.get()) == newTable.size() &&
         writeLe32(archive.get(), sscf::kArchiveSizeAt, target) &&
         seekTo(archive.get(), writer.length) &&
         writeZeros(archive.get(), sscf::roundUpToBlock(target - writer.length));
    ok = archive.close() && ok;
    // Cut in place: the archive never has to fit in memory or twice on the disk.
    if (ok && target < table.storedSize)
        ok = QFile::resize(sscf, target);
    if (!ok)
        return putBack(sscf, kInsertFailed);
    QFile::remove(kCache);
    return 0;
}
