#pragma once

#include <QtGlobal>
#include <cstddef>

// Memory for data moved in bulk, zero-filled. Each fresh page costs a page fault when it is
// first touched, and in a virtual machine a fault can cost more than copying the page many
// times over. So a buffer of a megabyte or more is made of 2 MiB huge pages where the system
// offers them (Linux's transparent huge pages): one fault for each 2 MiB.
class BulkBuffer
{
public:
    explicit BulkBuffer(size_t size);
    ~BulkBuffer();
    BulkBuffer(const BulkBuffer &) = delete;
    BulkBuffer &operator=(const BulkBuffer &) = delete;

    uchar *data() const { return bytes; }

private:
    uchar *bytes = nullptr;
};
