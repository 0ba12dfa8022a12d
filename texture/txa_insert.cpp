#include "texture/txa_insert.h"

#include "common/bytes.h"
#include "common/cfile.h"
#include "texture/tim2_format.h"
#include "texture/txa_frames.h"
#include "texture/txa_pixels.h"

namespace {

// The u16 at `at`, or 0 when the file does not hold it.
quint16 readLe16At(std::FILE *file, long at)
{
    uchar b[2];
    if (std::fseek(file, at, SEEK_SET) != 0 || std::fread(b, 1, sizeof b, file) != sizeof b)
        return 0;
    return getLe16(b);
}

} // namespace

void insertTxaFrames(std::FILE *archive, const QString &folder, const TxaTables &tables)
{
    const quint64 archiveSize = quint64(txaStreamSize(archive));
    TxaPixelCopy pixels;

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
            // Written in place: the archive never grows. A frame file that cannot be read stops
            // its frame without the block that the failed read cut.
            if (pixelOffset < archiveSize &&
                std::fseek(frame.get(), tim2::kPixelsAt, SEEK_SET) == 0 &&
                std::fseek(archive, long(pixelOffset), SEEK_SET) == 0)
                pixels.copy(frame.get(), archive, blocks, archiveSize - pixelOffset);
        });
    }
}
