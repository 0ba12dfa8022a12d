#pragma once

#include <QString>

// Converts between a VAG entry stored as a file (the raw entry layout) and a VAG file with its
// 80-byte header. toVag true: `file` holds the entry layout and is replaced by the VAG file.
// toVag false: `file` is a VAG file and stays; the entry layout is left in `file` + ".tmp".
// False when `file` cannot be read or the converted file cannot be written; `file` is then
// unchanged and no converted file is left.
bool vagConvert(QString file, bool toVag);

// The file that vagConvert writes beside `file`.
inline QString convertedFileOf(const QString &file)
{
    return file + QStringLiteral(".tmp");
}
