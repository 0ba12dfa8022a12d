#pragma once

#include <QString>

// Writes "./SHRINKED/<name of file>" as `file` without the `blocks` x 16 bytes that lie just
// before its final 16 bytes, with its size field set to match (VAG dataSize, or with raw the
// entry's bodySize; a RIFF file keeps its fields). The input is only read. True when the output
// was written; false when the input cannot be read, is too short for the cut (or the cut would
// reach into its header), the count is negative, "SHRINKED" is no folder of the tool's own (a
// link there that cannot be replaced), or the output cannot be created or written (a partial
// output is removed).
bool soundShrink(QString file, int blocks, bool raw);
