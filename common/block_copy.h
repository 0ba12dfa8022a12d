#pragma once

#include <QtGlobal>
#include <cstdio>

// The one 16-byte buffer through which the file tools move data. A read that delivers fewer
// than 16 bytes replaces only the buffer's first bytes; the rest keep what the block before
// left there, and a block is always written whole.
struct Block16
{
    uchar bytes[16] = {};
};

constexpr quint64 kAllBlocks = ~quint64(0);

// Bulk data moves in chunks of this many bytes (whole blocks): large enough that the calls per
// chunk cost nothing next to the bytes moved, small enough to keep memory flat. The fuzz build
// sets chunks of a few blocks, so that its small inputs cross chunk boundaries too.
#ifndef CORVALE_COPY_CHUNK
#define CORVALE_COPY_CHUNK (size_t(1) << 20)
#endif
constexpr size_t kCopyChunk = CORVALE_COPY_CHUNK;

// Copies `in` to `out` from their current positions as a loop of 16-byte reads would: each read
// that delivers anything is followed by a write of the whole buffer. The copy stops after
// `maxBlocks` blocks, at a read that delivers nothing (not written), or after a read that
// delivers part of a block (written whole). Bulk data moves in large chunks; the buffer ends
// as the loop would leave it. Returns the number of blocks written, or -1 on a read or write
// error (nothing of a failed read is written).
qint64 copyBlocks(std::FILE *in, std::FILE *out, Block16 &buffer, quint64 maxBlocks = kAllBlocks);
