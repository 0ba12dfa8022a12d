#pragma once

#include "common/block_copy.h"
#include "common/bulk_buffer.h"

#include <QtGlobal>
#include <cstdio>

// Moves the pixels of TXA frames between the archive and frame files, in large chunks.
class TxaPixelCopy
{
public:
    TxaPixelCopy();

    // Copies up to `blocks` 16-byte blocks from `in` to `out`, from their current positions,
    // with the bytes a loop of 16-byte reads through `buffer` would write: a read that ends
    // inside a block ends the copy, and that block is written whole, its missing bytes being
    // the buffer's earlier ones; a block the input does not reach is not written. No more
    // than `maxBytes` bytes are written, even if that cuts a block. False on a read error (the
    // blocks read whole before it are written, the block it cut is not) or a write error.
    bool copy(std::FILE *in, std::FILE *out, quint64 blocks, quint64 maxBytes = ~quint64(0));

    // The block buffer, shared with the other copies of the same run.
    Block16 buffer;

private:
    BulkBuffer chunk; // kCopyChunk bytes: a fixed number of whole blocks
};
