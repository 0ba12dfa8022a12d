#pragma once

#include <QString>
#include <QtGlobal>
#include <cstdio>

// The TXA texture-animation archive as the TXA tool reads it. Integers are little-endian and
// unsigned; offsets are absolute.
namespace txa {

constexpr quint64 kTextureCountAt = 6;          // u32
constexpr quint64 kTexturesAt = 64;             // one 56-byte record per texture
constexpr quint64 kTextureSize = 56;            // u16 animationCount at its start
constexpr quint64 kAnimationTableOffsetAt = 68; // u32, in texture 0's record only
constexpr quint64 kNameSize = 16;               // zero-filled, no terminator when full
constexpr quint64 kAnimationSize = 24;          // name, 2 skipped bytes, u16, u32
constexpr quint64 kFrameSize = 12;              // u32 pixelOffset, 8 skipped bytes

// The tables' capacity; an archive beyond any of them is refused.
constexpr quint32 kMaxTextures = 10;
constexpr quint32 kMaxAnimations = 128;
constexpr quint32 kMaxFrames = 32;

} // namespace txa

struct TxaAnimation
{
    char name[txa::kNameSize + 1];         // the stored bytes, always followed by a zero
    quint64 frameCount;                    // as stored; meaningless without a frame list
    quint64 frameListOffset;               // 0: no frame list
    quint64 framesRead;                    // frame records read from the frame list
    quint64 pixelOffsets[txa::kMaxFrames]; // per frame read; 0: no pixel data
};

struct TxaTexture
{
    quint32 animationCount;
    TxaAnimation animations[txa::kMaxAnimations];
};

// Everything the frame extraction and insertion need, in fixed-size tables.
struct TxaTables
{
    quint32 textureCount;
    TxaTexture textures[txa::kMaxTextures];
};

// Reads the tables of the archive open in `archive` into `tables` (cleared first). A field
// that cannot be read whole (past the archive's end) reads as 0. False when the archive is
// beyond the tables' capacity: then the caller aborts before asking or writing anything.
// Leaves the stream's position anywhere.
bool readTxaTables(std::FILE *archive, TxaTables &tables);

// The animation's name: its bytes up to the first zero, one Latin-1 character each.
QString txaAnimationName(const TxaAnimation &animation);

// The length of the file open in `stream` (0 when it cannot be told). Leaves the position
// at the end: callers seek before they read or write.
qint64 txaStreamSize(std::FILE *stream);
