#include "sound/remove_dir.h"

#include "common/links.h"

#include <QDir>
#include <QFile>

namespace {

// Removing a name never needs the file's rights, except on Windows for a read-only file. The
// read-only flag belongs to the file, not to the name, so it is cleared only where this is the
// file's one name: another name elsewhere keeps the file as it was.
void removeFile(const QString &path)
{
#ifdef Q_OS_WIN
    if (QFile::remove(path) || nameCount(path) != 1)
        return;
    QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner);
#endif
    QFile::remove(path);
}

} // namespace

bool removeDir(const QString &dir)
{
    if (isLink(dir)) {
        removeLink(dir);
        return true;
    }
    const QDir folder(dir);
    const QStringList entries = folder.entryList();
    if (folder.exists()) {
        for (const QString &entry : entries) {
            if (entry == QLatin1String(".") || entry == QLatin1String(".."))
                continue;
            const QString child = dir + u'/' + entry;
            if (isLink(child))
                removeLink(child);
            else if (QDir(child).exists())
                removeDir(child);
            else
                removeFile(child);
        }
    }
    QDir().rmdir(dir);
    return true;
}
