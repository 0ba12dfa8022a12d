#include "common/block_copy.h"

#include <cstring>
#include <memory>

qint64 copyBlocks(std::FILE *in, std::FILE *out, Block16 &buffer, quint64 maxBlocks)
{
    static_assert(kCopyChunk % 16 == 0, "chunks hold whole blocks");
    const size_t chunkSize = maxBlocks >= kCopyChunk / 16 ? kCopyChunk : size_t(maxBlocks) * 16;
    const std::unique_ptr<uchar[]> chunk(new uchar[chunkSize]);
    qint64 written = 0;
    while (quint64(written) < maxBlocks) {
        const quint64 blocksLeft = maxBlocks - quint64(written);
        const size_t want = blocksLeft >= chunkSize / 16 ? chunkSize : size_t(blocksLeft) * 16;
        const size_t got = std::fread(chunk.get(), 1, want, in);
        const size_t whole = got / 16 * 16;
        if (whole > 0) {
            if (std::fwrite(chunk.get(), 1, whole, out) != whole)
                return -1;
            std::memcpy(buffer.bytes, chunk.get() + whole - 16, 16);
            written += qint64(whole / 16);
        }
        if (got < want) {
            // The input ended: a last partial block goes out whole, over the stale buffer.
            const size_t part = got - whole;
            if (part > 0) {
                std::memcpy(buffer.bytes, chunk.get() + whole, part);
                if (std::fwrite(buffer.bytes, 1, 16, out) != 16)
                    return -1;
                ++written;
            }
            break;
        }
    }
    return written;
}
