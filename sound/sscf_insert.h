#pragma once

#include <QString>
#include <QtGlobal>

// Rebuilds the archive at `sscf` in place from the sound files of `folder` (an extraction
// folder), at `size` bytes (0 keeps the size recorded in the archive). raw false reads the
// .vag files as VAG files; raw true as entries in the entry layout. A sound file that does not
// open leaves its entry as it was. Returns 0 when rebuilt; a positive count of bytes by which
// the rebuilt archive would exceed `size` (archive unchanged); or one of the codes below.
// Works with a copy of the archive, kInsertCache in the working directory.
qint32 sscfInsert(QString sscf, QString folder, quint32 size, bool raw);

// The archive is byte for byte as it was: it cannot be copied or opened, its table is beyond
// the tools' limits, or a read or write failed.
constexpr qint32 kInsertFailed = -1;
// The rebuild failed and its copy could not be put back: the archive is damaged, and
// "cache.tmp" holds it as it was.
constexpr qint32 kInsertNotPutBack = -2;
// Nothing was done: "cache.tmp" from an earlier run holds an archive (not this one as it is now)
// and must be put back or moved away first.
constexpr qint32 kInsertCacheHeld = -3;

// The rebuild's copy of the archive, made before anything is written: everything the rebuild
// reads of the archive comes from it, and it puts the archive back when the rebuild cannot
// finish.
constexpr char kInsertCache[] = "cache.tmp";
