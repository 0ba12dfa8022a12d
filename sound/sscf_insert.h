#pragma once

#include <QString>
#include <QtGlobal>

// Rebuilds the archive at `sscf` in place from the sound files of `folder` (an extraction
// folder), at `size` bytes (0 keeps the size recorded in the archive). raw false reads the
// .vag files as VAG files; raw true as entries in the entry layout. A sound file that does not
// open leaves its entry as it was. Returns 0 when rebuilt; -1 when the archive cannot be copied
// or opened, its table is beyond the tools' limits, or a write fails (the archive is then as it
// was); a positive count of bytes by which the rebuilt archive would exceed `size` (archive
// unchanged). Works with the copy "cache.tmp" in the working directory.
qint32 sscfInsert(QString sscf, QString folder, quint32 size, bool raw);
