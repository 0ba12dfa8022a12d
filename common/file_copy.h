#pragma once

#include <QString>

class QFile;

// Copies the file `from` byte for byte to `to`, which must not exist yet (an existing file is
// never replaced), and gives the copy the rights of `from`. Unlike QFile::copy it does not force
// the copy out to the disk, which for an archive takes far longer than the tools' own work. On
// Linux the bytes move inside the kernel, as cp moves them. False when `from` is no regular file
// that can be read (a folder, a named pipe) or `to` cannot be created or written; a copy that
// failed is removed.
bool copyToNewFile(const QString &from, const QString &to);

// Copies what is left of `from` to `to`, from their current positions, through this process's
// memory in large chunks. False on a read or write error.
bool copyRestOfFile(QFile &from, QFile &to);
