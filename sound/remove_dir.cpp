#include "sound/remove_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool isLink(const QString &path)
{
    const QFileInfo info(path);
    return info.isSymLink() || info.isJunction();
}

namespace {

// Windows removes a link to a folder as a folder; elsewhere rmdir refuses a link and does no harm.
void removeLink(const QString &link)
{
    if (!QFile::remove(link))
        QDir().rmdir(link);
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
            if (isLink(child)) {
                removeLink(child);
            } else if (QDir(child).exists()) {
                removeDir(child);
            } else {
                // A read-only file would survive the removal on Windows; add the owner's write
                // right to what the file has.
                QFile::setPermissions(child, QFile::permissions(child) | QFile::WriteOwner);
                QFile::remove(child);
            }
        }
    }
    QDir().rmdir(dir);
    return true;
}
