#include "sound/sscf_extract.h"

#include "common/block_copy.h"
#include "common/bytes.h"
#include "common/cfile.h"
#include "common/file_name.h"
#include "common/links.h"
#include "common/same_file.h"
#include "sound/sscf_format.h"
#include "sound/vag_convert.h"

#include <QFile>
#include <algorithm>
#include <cstring>

namespace {

// Moves to an absolute position of the archive; a position at or past 2 GiB lies beyond any
// archive we accept, so it is treated as past the end rather than handed to fseek.
bool seekTo(std::FILE *archive, quint64 at)
{
    return at < quint64(kMaxInputSize) && std::fseek(archive, long(at), SEEK_SET) == 0;
}

// The archive's u32 at `at`; one that the archive is too short to hold counts as 0.
quint32 readU32(std::FILE *archive, quint64 at)
{
    uchar raw[4];
    if (!seekTo(archive, at) || std::fread(raw, 1, 4, archive) != 4)
        return 0;
    return getLe32(raw);
}

// The copy of one entry: `count` bytes from `at`, rounded up to whole 16-byte blocks, through
// the extraction's one buffer. The block that reaches the archive's end is written whole, over
// what the buffer held from the block before, and ends the copy: a corrupt size writes at most
// the archive's rest and one block.
class EntryCopy
{
public:
    EntryCopy(std::FILE *archive, quint64 at, quint32 count, Block16 &buffer)
        : archive(archive), buffer(buffer), blocksLeft((quint64(count) + 15) / 16)
    {
        // The entry's first bytes were just read there, so the seek only fails on a broken
        // stream; nothing is copied then.
        if (!seekTo(archive, at))
            blocksLeft = 0;
    }

    // Reads the next block into the buffer; false when the copy has no block left or the
    // read failed.
    bool next()
    {
        if (blocksLeft == 0)
            return false;
        uchar block[16];
        const size_t got = std::fread(block, 1, sizeof block, archive);
        if (got < sizeof block && std::ferror(archive)) {
            failed = true;
            blocksLeft = 0;
            return false;
        }
        std::memcpy(buffer.bytes, block, got);
        --blocksLeft;
        if (got < sizeof block)
            blocksLeft = 0;
        return true;
    }

    // Writes every block left to `out`, in large chunks.
    void writeRest(std::FILE *out)
    {
        if (blocksLeft > 0) {
            const long from = std::ftell(archive);
            const qint64 copied = copyBlocks(archive, out, buffer, blocksLeft);
            if (copied < 0) {
                failed = true;
                return;
            }
            blocksLeft -= quint64(copied);
            if (std::ftell(archive) - from < copied * 16)
                blocksLeft = 0; // its last block was partial
        }
        // copyBlocks leaves out a read that delivers nothing; here that block still goes out.
        if (next())
            std::fwrite(buffer.bytes, 1, sizeof buffer.bytes, out);
    }

    // A read or write of the copy failed: what it wrote is not the sound.
    bool failed = false;

private:
    std::FILE *archive;
    Block16 &buffer;
    quint64 blocksLeft;
};

// Writes a VAG entry as a VAG file in one pass: the bytes that writing its entry layout and
// converting that file would give, that is the 80-byte VAG header made from the first block,
// then the blocks from +48 on.
void writeVagFile(EntryCopy &copy, const Block16 &buffer, std::FILE *out)
{
    uchar head[sscf::kVagEntryHeaderSize] = {};
    for (size_t at = 0; at < sizeof head && copy.next(); at += sizeof buffer.bytes)
        std::memcpy(head + at, buffer.bytes, sizeof buffer.bytes);
    uchar header[vag::kHeaderSize];
    putVagHeader(header, getLe32(head + sscf::kBodySizeAt), getLe32(head + sscf::kSampleRateAt),
                 getLe32(head + sscf::kChannelsAt));
    if (std::fwrite(header, 1, sizeof header, out) == sizeof header)
        copy.writeRest(out);
}

} // namespace

bool sscfExtract(QString sscf, bool raw)
{
    // Opened before the folders are made, so that an archive picked through a link that stands
    // where they go is still found.
    CFile archive = openFile(sscf, "rb");
    // The folders are there even when the archive cannot be read. Into one that is refused (a
    // link there that cannot be replaced) no sound goes: they are outputs that cannot be made.
    const QString folder = sscf::extractionFolder(fileNameOf(sscf));
    const bool ownFolder = makeOwnFolder(folder) != OwnFolder::Refused;
    const bool atrac3Folder =
        ownFolder && makeOwnFolder(folder + QStringLiteral("/@ATRAC3")) != OwnFolder::Refused;
    const bool vagFolder =
        ownFolder && makeOwnFolder(folder + QStringLiteral("/@VAG")) != OwnFolder::Refused;
    if (!archive)
        return false;
    std::FILE *in = archive.get();

    const quint32 tableStart = readU32(in, sscf::kEntryTableStartAt);
    const quint32 tableEnd = readU32(in, sscf::kEntryTableEndAt);
    if (tableEnd < tableStart)
        return false;
    const quint32 slotCount = sscf::slotCount(tableStart, tableEnd);
    if (slotCount > sscf::kMaxSlots)
        return false;
    // Slots that lie past the archive's end, wholly or in part, count as empty.
    uchar table[sscf::kMaxSlots * 4] = {};
    if (slotCount > 0 && seekTo(in, tableStart)) {
        const size_t got = std::fread(table, 1, slotCount * 4, in);
        std::fill(table + got / 4 * 4, table + sizeof table, uchar(0));
    }

    // One buffer for the whole extraction: a block that the archive fills only in part keeps
    // the bytes of the block copied before it, even from another entry.
    Block16 buffer;
    quint32 atrac3Number = 0;
    quint32 vagNumber = 0;
    for (quint32 i = 0; i < slotCount; ++i) {
        const quint64 entry = getLe32(table + 4 * i);
        if (entry == 0)
            continue;
        const bool atrac3 = sscf::isAtrac3(readU32(in, entry + sscf::kTypeWordAt));
        const quint32 bodySize = readU32(in, entry + sscf::kBodySizeAt);
        QString path;
        quint64 from;
        quint32 count; // 32 bits wide, as the archive's sizes are
        if (atrac3) {
            path = sscf::atrac3File(folder, atrac3Number++);
            from = entry + sscf::kEntryHeaderSize;
            count = bodySize;
        } else {
            if (bodySize == 0)
                continue; // an absent VAG entry
            path = sscf::vagFile(folder, vagNumber++);
            from = entry;
            count = sscf::kEntryHeaderSize + bodySize;
        }

        // An archive picked from its own extraction folder is never written over.
        if (!(atrac3 ? atrac3Folder : vagFolder) || sameFile(path, sscf))
            continue; // its number stays used
        CFile out = createFile(path);
        if (!out)
            continue; // its number stays used
        EntryCopy copy(in, from, count, buffer);
        if (atrac3 || raw)
            copy.writeRest(out.get());
        else
            writeVagFile(copy, buffer, out.get());
        // A sound cut short (a full disk, an unreadable archive) must not stay: a rebuild would
        // take it for the sound, where without it the entry is carried over as it was.
        if (copy.failed || std::ferror(out.get()) || !out.close())
            QFile::remove(path);
    }
    return true;
}
