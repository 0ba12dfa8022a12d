#include "texture/tim2_interlace.h"

#include "common/block_copy.h"
#include "common/bulk_buffer.h"
#include "common/bytes.h"
#include "common/cfile.h"
#include "texture/tim2_format.h"

#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstring>

// The pixel area is walked in 16-byte blocks. One stream goes straight on (the output when
// interlacing, the input when de-interlacing); the other, the moved stream, is placed before
// each block: at the start of a band by an absolute seek, at the start of a further tile by the
// back step, at a further row of a tile by the row step, each relative to where it stands.
// Where the picture is no clean tiling or the input ends early, that walk meets some bytes
// twice, misses others and reaches past the end; it is then followed block by block, since
// every byte written depends on where the two streams stand.

namespace {

constexpr qint64 kTileBytes = 128; // 16 bytes across, 8 rows
// The clean case moves whole bands in chunks of about this size, to keep system calls few.
constexpr quint32 kChunkBytes = quint32(kCopyChunk);
// A picture cut short is still converted while it has no more pixels than twice the size of
// its file and this many.
constexpr qint64 kPixelsBeyondFile = 64 * 1024;

struct Walk
{
    Walk(quint32 w, quint32 h)
        : width(w), pixelCount(w * h), tileColumns(w >> 4),
          // A picture narrower than one tile has no tiles: every block then starts a band, so
          // the pixels are copied in plain order, as width 16 does.
          bandLength(tileColumns > 0 ? quint32(kTileBytes) * tileColumns : 16),
          backStep(16 * qint64(tileColumns) - bandLength), rowStep(qint64(width) - 16)
    {
    }

    quint32 blocks() const { return pixelCount / 16 + (pixelCount % 16 != 0); }
    quint32 blocksPerBand() const { return bandLength / 16; }

    // Offset from the start of a band where its block j lies in plain order, for a picture of
    // whole tiles across: tile j / 8, row j % 8.
    quint32 inBand(quint32 j) const { return 16 * (j / 8) + width * (j % 8); }

    // How far the first `count` blocks of a band reach into plain order, for whole tiles
    // across: row 7 of the last whole tile, or the last row reached when no tile is whole.
    quint32 bandExtent(quint32 count) const
    {
        return count >= 8 ? 16 * (count / 8 - 1) + 7 * width + 16 : width * (count - 1) + 16;
    }

    quint32 width;
    quint32 pixelCount; // at most 65535 x 65535: fits 32 bits
    quint32 tileColumns;
    quint32 bandLength;
    qint64 backStep;
    qint64 rowStep;
};

bool seekTo(std::FILE *f, qint64 position)
{
#ifdef _WIN32
    return _fseeki64(f, position, SEEK_SET) == 0;
#else
    return fseeko(f, off_t(position), SEEK_SET) == 0;
#endif
}

qint64 sizeOf(std::FILE *f)
{
#ifdef _WIN32
    return _fseeki64(f, 0, SEEK_END) == 0 ? _ftelli64(f) : -1;
#else
    return fseeko(f, 0, SEEK_END) == 0 ? qint64(ftello(f)) : -1;
#endif
}

// Every block one at a time through the streams: the moved stream is seeked before each block,
// a read that delivers less keeps the block's earlier bytes, a relative seek that would land
// before the start of the file leaves the stream where it is. The positions are tracked here
// so that each seek is absolute and one that would not move the stream is left out.
void convertBlockByBlock(std::FILE *in, std::FILE *out, const Walk &walk, bool interlace,
                         qint64 inPos)
{
    qint64 outPos = tim2::kPixelsAt;
    std::FILE *moved = interlace ? in : out;
    qint64 &movedPos = interlace ? inPos : outPos;
    Block16 block;
    for (quint32 offset = 0; offset < walk.pixelCount; offset += 16) {
        qint64 target;
        if (offset % walk.bandLength == 0) {
            target = tim2::kPixelsAt + offset;
        } else {
            const qint64 step = offset % kTileBytes == 0 ? walk.backStep : walk.rowStep;
            target = movedPos + step >= 0 ? movedPos + step : movedPos;
        }
        if (target != movedPos) {
            seekTo(moved, target);
            movedPos = target;
        }
        inPos += qint64(std::fread(block.bytes, 1, 16, in));
        std::fwrite(block.bytes, 1, 16, out);
        outPos += 16;
    }
}

// True when the picture has whole tiles across and the input holds every byte the walk reads:
// every read is then complete and block k meets plain order exactly where the tiling says.
bool tilesCleanly(const Walk &walk, bool interlace, qint64 inputSize)
{
    if (walk.width % 16 != 0 || walk.pixelCount == 0)
        return false;
    const quint32 blocks = walk.blocks();
    const quint32 lastBand = (blocks - 1) / walk.blocksPerBand();
    const quint32 inLastBand = blocks - lastBand * walk.blocksPerBand();
    const qint64 readsEnd = interlace
                                ? qint64(lastBand) * walk.bandLength + walk.bandExtent(inLastBand)
                                : 16 * qint64(blocks);
    return inputSize >= tim2::kPixelsAt + readsEnd;
}

// The clean case in memory, some bands at a time, both streams moved straight on. Afterwards
// the moved stream is placed where the walk leaves it: just behind the last block it met.
void convertByBands(std::FILE *in, std::FILE *out, const Walk &walk, bool interlace)
{
    const quint32 blocks = walk.blocks();
    const quint32 perBand = walk.blocksPerBand();
    const quint32 bands = (blocks + perBand - 1) / perBand;
    const quint32 perChunk =
        std::min(std::max<quint32>(1, kChunkBytes / walk.bandLength), bands) * perBand;
    // Each chunk is read into one half and reordered into the other.
    const size_t chunkBytes = size_t(perChunk) * 16;
    BulkBuffer buffer(2 * chunkBytes);
    uchar *const plain = buffer.data();
    uchar *const tiled = plain + chunkBytes;
    qint64 lastBlockEnd = 0;
    for (quint32 first = 0; first < blocks; first += perChunk) {
        // Every band of a chunk is whole, but for the picture's last one.
        const quint32 count = std::min(perChunk, blocks - first);
        const quint32 lastBand = (count - 1) / perBand;
        const quint32 inLastBand = count - lastBand * perBand;
        const quint32 plainBytes = lastBand * walk.bandLength + walk.bandExtent(inLastBand);
        if (interlace) {
            std::fread(plain, 1, plainBytes, in);
        } else {
            // A short last band leaves gaps between its rows, and they stay zero.
            if (inLastBand < perBand)
                std::fill(plain, plain + plainBytes, uchar(0));
            std::fread(tiled, 1, 16 * count, in);
        }
        for (quint32 band = 0; band <= lastBand; ++band) {
            uchar *plainBand = plain + size_t(band) * walk.bandLength;
            uchar *tiledBand = tiled + size_t(band) * walk.bandLength;
            const quint32 inThisBand = band < lastBand ? perBand : inLastBand;
            for (quint32 j = 0; j < inThisBand; ++j) {
                if (interlace)
                    std::memcpy(tiledBand + 16 * j, plainBand + walk.inBand(j), 16);
                else
                    std::memcpy(plainBand + walk.inBand(j), tiledBand + 16 * j, 16);
            }
        }
        if (interlace)
            std::fwrite(tiled, 1, 16 * count, out);
        else
            std::fwrite(plain, 1, plainBytes, out);
        lastBlockEnd = 16 * qint64(first) + qint64(lastBand) * walk.bandLength +
                       walk.inBand(inLastBand - 1) + 16;
    }
    seekTo(interlace ? in : out, tim2::kPixelsAt + lastBlockEnd);
}

} // namespace

bool tim2Interlace(QString input, QString output, bool interlace)
{
    CFile in = openFile(input, "rb");
    if (!in)
        return true;
    uchar width[2] = {};
    uchar height[2] = {};
    seekTo(in.get(), tim2::kWidthAt);
    std::fread(width, 1, 2, in.get());
    std::fread(height, 1, 2, in.get());
    const Walk walk(getLe16(width), getLe16(height));
    // A picture of 2 GiB or more cannot lie in an input below 2 GiB, and one more than twice
    // the size of its file (and 64 KiB) is no texture cut short but a corrupt header, whose
    // output could fill the disk from a file of a few bytes: refuse both like an unreadable
    // input, before an output is made.
    const qint64 inputSize = sizeOf(in.get());
    if (qint64(walk.pixelCount) >= kMaxInputSize ||
        qint64(walk.pixelCount) > 2 * inputSize + kPixelsBeyondFile)
        return true;

    // An output that is the input itself, through a link, would take the place of the texture
    // it is made from.
    if (createWouldTake(output, input))
        return true;
    CFile out = createFile(output);
    if (!out)
        return true;

    uchar header[tim2::kHeaderSize] = {};
    seekTo(in.get(), 0);
    const qint64 inPos = qint64(std::fread(header, 1, sizeof header, in.get()));
    std::fwrite(header, 1, sizeof header, out.get());

    if (tilesCleanly(walk, interlace, inputSize))
        convertByBands(in.get(), out.get(), walk, interlace);
    else
        convertBlockByBlock(in.get(), out.get(), walk, interlace, inPos);

    // The palette comes from wherever the input stands and goes wherever the output stands.
    uchar palette[tim2::kPaletteSize] = {};
    std::fread(palette, 1, sizeof palette, in.get());
    std::fwrite(palette, 1, sizeof palette, out.get());
    in.close();
    // An output cut short (a full disk) must not stay to pass for the converted texture.
    if (std::ferror(out.get()) || !out.close())
        QFile::remove(output);
    return true;
}
