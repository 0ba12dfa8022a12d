#include "common/block_copy.h"

#include <cstring>
#include <memory>

#ifdef __linux__
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Moves whole blocks from one regular file to another inside the kernel (copy_file_range, as
// cp does), so that the bytes never pass through this process: up to `maxBlocks` blocks, and
// only blocks the input holds whole. Leaves both streams just behind the blocks moved and the
// buffer holding the last of them, as the block loop would. Returns the number of blocks
// moved: 0 when the streams do not allow it, and the caller's loop then does all the work;
// the loop always does the input's last, partial block and the read that finds the end.
quint64 copyWholeBlocksInKernel(std::FILE *in, std::FILE *out, Block16 &buffer, quint64 maxBlocks)
{
#ifdef __linux__
    const int inFd = fileno(in);
    const int outFd = fileno(out);
    struct stat inInfo;
    if (maxBlocks == 0 || inFd < 0 || outFd < 0 || fstat(inFd, &inInfo) != 0 ||
        !S_ISREG(inInfo.st_mode))
        return 0;
    const off_t inStart = ftello(in);
    // Whatever the output stream holds goes out first; a failure is left to the loop to find.
    if (inStart < 0 || inStart >= inInfo.st_size || std::fflush(out) != 0)
        return 0;
    const off_t outStart = ftello(out);
    if (outStart < 0)
        return 0;
    const quint64 blocks = qMin(maxBlocks, quint64(inInfo.st_size - inStart) / 16);
    off_t inAt = inStart;
    off_t outAt = outStart;
    quint64 bytesLeft = blocks * 16;
    while (bytesLeft > 0) {
        // Refused (another kind of file, the same file, an old kernel) or cut short: the loop
        // goes on from the last whole block.
        const ssize_t moved = copy_file_range(inFd, &inAt, outFd, &outAt,
                                              size_t(qMin(bytesLeft, quint64(1) << 30)), 0);
        if (moved <= 0)
            break;
        bytesLeft -= quint64(moved);
    }
    const quint64 moved = quint64(inAt - inStart) / 16;
    if (moved == 0)
        return 0;
    const off_t end = off_t(moved * 16);
    if (pread(inFd, buffer.bytes, 16, inStart + end - 16) != 16 ||
        fseeko(in, inStart + end, SEEK_SET) != 0 || fseeko(out, outStart + end, SEEK_SET) != 0)
        return 0; // not expected on regular files; the loop then rewrites the blocks
    return moved;
#else
    (void)in;
    (void)out;
    (void)buffer;
    (void)maxBlocks;
    return 0;
#endif
}

} // namespace

qint64 copyBlocks(std::FILE *in, std::FILE *out, Block16 &buffer, quint64 maxBlocks)
{
    static_assert(kCopyChunk % 16 == 0, "chunks hold whole blocks");
    qint64 written = qint64(copyWholeBlocksInKernel(in, out, buffer, maxBlocks));
    maxBlocks -= quint64(written);
    if (maxBlocks == 0)
        return written;
    const size_t chunkSize = maxBlocks >= kCopyChunk / 16 ? kCopyChunk : size_t(maxBlocks) * 16;
    const std::unique_ptr<uchar[]> chunk(new uchar[chunkSize]);
    quint64 done = 0;
    while (done < maxBlocks) {
        const quint64 blocksLeft = maxBlocks - done;
        const size_t want = blocksLeft >= chunkSize / 16 ? chunkSize : size_t(blocksLeft) * 16;
        const size_t got = std::fread(chunk.get(), 1, want, in);
        // A read error is not the input's end: what it cut short must not pass for the copy.
        if (got < want && std::ferror(in))
            return -1;
        const size_t whole = got / 16 * 16;
        if (whole > 0) {
            if (std::fwrite(chunk.get(), 1, whole, out) != whole)
                return -1;
            std::memcpy(buffer.bytes, chunk.get() + whole - 16, 16);
            done += whole / 16;
        }
        if (got < want) {
            // The input ended: a last partial block goes out whole, over the stale buffer.
            const size_t part = got - whole;
            if (part > 0) {
                std::memcpy(buffer.bytes, chunk.get() + whole, part);
                if (std::fwrite(buffer.bytes, 1, 16, out) != 16)
                    return -1;
                ++done;
            }
            break;
        }
    }
    return written + qint64(done);
}
