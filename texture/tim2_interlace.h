#pragma once

#include <QString>

// Writes `output` as `input` with its pixels converted between plain row order and the
// interlaced order of 16-byte x 8-row tiles: interlace true goes plain to interlaced, false the
// other way. The header and palette are copied unchanged. Always true; an input that cannot be
// read, an output that cannot be created or that is the input's own file (through a link) ends
// the conversion silently.
bool tim2Interlace(QString input, QString output, bool interlace);
