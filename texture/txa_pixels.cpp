#include "texture/txa_pixels.h"

#include <cstring>

// Whole blocks; few calls even for large frames.
TxaPixelCopy::TxaPixelCopy() : chunk(kCopyChunk) {}

bool TxaPixelCopy::copy(std::FILE *in, std::FILE *out, quint64 blocks, quint64 maxBytes)
{
    quint64 blocksLeft = blocks;
    quint64 room = maxBytes;
    while (blocksLeft > 0 && room > 0) {
        const size_t want = size_t(qMin(blocksLeft, quint64(kCopyChunk / 16))) * 16;
        const size_t got = std::fread(chunk.data(), 1, want, in);
        // A read error is no end of the input: the block it cut is not written.
        const bool readFailed = got < want && std::ferror(in);
        const size_t whole = got / 16 * 16;
        size_t filled = whole;
        if (whole > 0)
            std::memcpy(buffer.bytes, chunk.data() + whole - 16, 16);
        if (got > whole && !readFailed) {
            // The input ended inside a block: it goes out whole, over the buffer's old bytes.
            std::memcpy(buffer.bytes, chunk.data() + whole, got - whole);
            std::memcpy(chunk.data() + whole, buffer.bytes, 16);
            filled += 16;
        }
        const size_t count = size_t(qMin(quint64(filled), room));
        if (count > 0 && std::fwrite(chunk.data(), 1, count, out) != count)
            return false;
        if (readFailed)
            return false;
        room -= count;
        blocksLeft -= filled / 16;
        if (got < want)
            return true;
    }
    return true;
}
