#pragma once

#include <QString>
#include <QtGlobal>

// Converts between a VAG entry stored as a file (the raw entry layout) and a VAG file with its
// 80-byte header. toVag true: `file` holds the entry layout and is replaced by the VAG file.
// toVag false: `file` is a VAG file and stays; the entry layout is left in `file` + ".tmp".
// False when `file` cannot be read or the converted file cannot be written (or is `file`'s own
// file, through a link); `file` is then unchanged and no converted file is left.
bool vagConvert(QString file, bool toVag);

// The file that vagConvert writes beside `file`.
inline QString convertedFileOf(const QString &file)
{
    return file + QStringLiteral(".tmp");
}

// Fills the 80-byte VAG header for a VAG entry whose header holds these values: "VAGp", the
// entry's +12, 0, dataSize = bodySize - 16, the sample rate (big-endian), then zeros.
void putVagHeader(uchar *header, quint32 bodySize, quint32 sampleRate, quint32 entryField12);
