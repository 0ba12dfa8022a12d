#pragma once

#include "texture/txa_tables.h"

#include <QString>
#include <cstdio>

// Writes the pixels of the frame files in `folder` back into the archive open in `archive`
// ("rb+"), in place, at each processed frame's pixel offset; headers, palettes and the tables
// are never written. A texture's frame size comes from the first of its frame files that
// opens. A missing frame file leaves its frame's bytes alone; only blocks that a frame file
// delivers are written, and never past the archive's end.
void insertTxaFrames(std::FILE *archive, const QString &folder, const TxaTables &tables);
