#pragma once

#include <QString>

// Writes every sound of the archive at `sscf` into "./SSCF - <name>/@ATRAC3/<k>.at3" and
// "./SSCF - <name>/@VAG/<m>.vag", numbered per kind in table order. raw false converts each
// .vag file into a VAG file; raw true leaves it in the entry layout. False when the archive
// cannot be read (or its table is beyond the tools' limits); true otherwise. No sound goes into
// a folder that is no folder of the tool's own (a link there that cannot be replaced).
bool sscfExtract(QString sscf, bool raw);
