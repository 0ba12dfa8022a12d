#include "texture/txa_insert.h"

#include "common/block_copy.h"
#include "common/bytes.h"
#include "common/cfile.h"
#include "texture/tim2_format.h"
#include "texture/txa_frames.h"

namespace {

// The u16 at `at`, or 0 when the file does not hold it.
quint16 readLe16At(std::FILE *file, long at)
{
    uchar b[2];
    if (std::fseek(file, at, SEEK_SET) != 0 || std::fread(b, 1, sizeof b, file) != sizeof b)
        return 0;
    return getLe16(b);
}

// Copies up to `blocks` 16-byte blocks from `frame` into `archive` at `pixelOffset`, cut at
// the archive's end so that the archive never grows.
void writePixels(std::FILE *frame, std::FILE *archive, quint64 archiveSize, quint64 pixelOffset,
                 quint64 blocks, Block16 &buffer)
{
    if (pixelOffset >= archiveSize)
        return;
    if (std::fseek(frame, tim2::kPixelsAt, SEEK_SET) != 0 ||
        std::fseek(archive, long(pixelOffset), SEEK_SET) != 0)
        return;
    const quint64 room = archiveSize - pixelOffset;
    const quint64 fit = qMin(blocks, room / 16);
    if (copyBlocks(frame, archive, buffer, fit) != qint64(fit) || fit == blocks || room % 16 == 0)
        return;
    // The archive ends inside the next block: write only what it holds of it.
    const size_t got = std::fread(buffer.bytes, 1, 16, frame);
    if (got > 0)
        std::fwrite(buffer.bytes, 1, size_t(room % 16), archive);
}

} // namespace

void insertTxaFrames(std::FILE *archive, const QString &folder, const TxaTables &tables)
{
    const quint64 archiveSize = quint64(txaStreamSize(archive));
    Block16 buffer;

    const quint32 textures = qMin(tables.textureCount, txa::kMaxTextures);
    for (quint32 t = 0; t < textures; ++t) {
        bool sizeKnown = false;
        quint64 blocks = 0;
        walkTxaFrames(tables.textures[t], [&](const TxaAnimation &animation, quint64 index,
                                              quint64 pixelOffset) {
            CFile frame = openFile(txaFramePath(folder, txaAnimationName(animation), index), "rb");
            if (!frame)
                return;
            if (!sizeKnown) {
                const quint64 width = readLe16At(frame.get(), tim2::kWidthAt);
                const quint64 height = readLe16At(frame.get(), tim2::kHeightAt);
                blocks = (width * height + 15) / 16;
                sizeKnown = true;
            }
            writePixels(frame.get(), archive, archiveSize, pixelOffset, blocks, buffer);
        });
    }
}
