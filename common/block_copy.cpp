#include "common/block_copy.h"

#include <cstring>
#include <vector>

namespace {
constexpr size_t kChunk = 1 << 16; // a multiple of 16
} // namespace

qint64 copyBlocks(std::FILE *in, std::FILE *out, Block16 &buffer, quint64 maxBlocks)
{
    static_assert(kChunk % 16 == 0, "chunks hold whole blocks");
    std::vector<uchar> chunk(kChunk);
    qint64 written = 0;
    while (quint64(written) < maxBlocks) {
        const quint64 blocksLeft = maxBlocks - quint64(written);
        const size_t want = blocksLeft >= kChunk / 16 ? kChunk : size_t(blocksLeft) * 16;
        const size_t got = std::fread(chunk.data(), 1, want, in);
        const size_t whole = got / 16 * 16;
        if (whole > 0) {
            if (std::fwrite(chunk.data(), 1, whole, out) != whole)
                return -1;
            std::memcpy(buffer.bytes, chunk.data() + whole - 16, 16);
            written += qint64(whole / 16);
        }
        if (got < want) {
            // The input ended: a last partial block goes out whole, over the stale buffer.
            const size_t part = got - whole;
            if (part > 0) {
                std::memcpy(buffer.bytes, chunk.data() + whole, part);
                if (std::fwrite(buffer.bytes, 1, 16, out) != 16)
                    return -1;
                ++written;
            }
            break;
        }
    }
    return written;
}
