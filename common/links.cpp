#include "common/links.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool isLink(const QString &path)
{
    const QFileInfo info(path);
    return info.isSymLink() || info.isJunction();
}

// Windows removes a link to a folder as a folder; elsewhere rmdir refuses a link and does no harm.
void removeLink(const QString &path)
{
    if (!QFile::remove(path))
        QDir().rmdir(path);
}

bool makeOwnFolder(const QString &path)
{
    QDir here;
    // Where the folder is missing, as it mostly is, this is the one call made.
    if (here.mkdir(path))
        return true;
    if (!isLink(path))
        return false; // the folder is there already, or something that is no folder
    removeLink(path);
    return here.mkdir(path);
}
