/*
 * Identifies a file by its canonical path on Windows and by device and inode number elsewhere.
 * stat follows links, so a link and the file it leads to compare equal, as do two hard links.
 */
#include "common/same_file.h"

#ifdef Q_OS_WIN
#include <QFileInfo>

FileIdentity::FileIdentity(const QString &path)
{
    const QFileInfo info(path);
    exists = info.exists();
    canonicalPath = info.canonicalFilePath();
}

bool FileIdentity::operator==(const FileIdentity &other) const
{
    return exists && other.exists && canonicalPath == other.canonicalPath;
}
#else
#include <QFile>
#include <sys/stat.h>

FileIdentity::FileIdentity(const QString &path)
{
    struct stat info;
    // A failed stat leaves exists false, and such an identity equals no other, not even another
    // missing file.
    if (stat(QFile::encodeName(path).constData(), &info) != 0)
        return;
    exists = true;
    device = quint64(info.st_dev);
    inode = quint64(info.st_ino);
}

bool FileIdentity::operator==(const FileIdentity &other) const
{
    return exists && other.exists && device == other.device && inode == other.inode;
}
#endif
