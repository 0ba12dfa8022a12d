#include "sound/remove_dir.h"

#include <QDir>
#include <QFile>

bool removeDir(const QString &dir)
{
    const QDir folder(dir);
    const QStringList entries = folder.entryList();
    if (folder.exists()) {
        for (const QString &entry : entries) {
            if (entry == QLatin1String(".") || entry == QLatin1String(".."))
                continue;
            const QString child = dir + u'/' + entry;
            if (QDir(child).exists()) {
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
