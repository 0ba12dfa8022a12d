#pragma once

#include <QtGlobal>

// The fields of an 8-bit TIM2 texture that the texture tools use. Integers are little-endian.
namespace tim2 {

constexpr long kHeaderSize = 64; // the file header and the first picture's header, copied whole
constexpr long kWidthAt = 36;    // u16: pixels per row, one byte each
constexpr long kHeightAt = 38;   // u16: rows
constexpr long kPixelsAt = 64;   // width x height palette indices
constexpr long kPaletteSize = 1024; // 256 colours of 4 bytes, behind the pixels

} // namespace tim2
