#include "common/bulk_buffer.h"

#include <cstdlib>
#include <cstring>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {

constexpr size_t kHugePage = size_t(2) << 20;
// Below this a buffer is rounded up to a huge page at more than twice its size.
constexpr size_t kHugeFrom = kHugePage / 2;

} // namespace

BulkBuffer::BulkBuffer(size_t size)
{
#ifdef __linux__
    if (size >= kHugeFrom) {
        const size_t whole = (size + kHugePage - 1) / kHugePage * kHugePage;
        bytes = static_cast<uchar *>(std::aligned_alloc(kHugePage, whole));
        if (!bytes)
            throw std::bad_alloc();
        // Advice only: where it is refused, the buffer is made of ordinary pages.
        madvise(bytes, whole, MADV_HUGEPAGE);
        std::memset(bytes, 0, size);
        return;
    }
#endif
    bytes = static_cast<uchar *>(std::calloc(size > 0 ? size : 1, 1));
    if (!bytes)
        throw std::bad_alloc();
}

BulkBuffer::~BulkBuffer()
{
    std::free(bytes);
}
