#include "common/links.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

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

OwnFolder makeOwnFolder(const QString &path)
{
    QDir here;
    // Where the folder is missing, as it mostly is, this is the one call made.
    if (here.mkdir(path))
        return OwnFolder::Made;
    if (!isLink(path))
        return QFileInfo(path).isDir() ? OwnFolder::Existing : OwnFolder::Refused;
    removeLink(path);
    // A link still there leads where the tool must not write.
    return here.mkdir(path) ? OwnFolder::Made : OwnFolder::Refused;
}

QString throughRealFolder(const QString &path)
{
    const QFileInfo file(path);
    const QString folder = QFileInfo(file.path()).canonicalFilePath();
    return folder.isEmpty() ? path : QDir(folder).filePath(file.fileName());
}

QStringList throughRealFolders(QStringList paths)
{
    for (QString &path : paths) {
        if (!path.isEmpty())
            path = throughRealFolder(path);
    }
    return paths;
}

#ifdef Q_OS_WIN
unsigned long nameCount(const QString &path)
{
    const HANDLE file =
        CreateFileW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(path).utf16()), 0,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    BY_HANDLE_FILE_INFORMATION info;
    const DWORD count = GetFileInformationByHandle(file, &info) ? info.nNumberOfLinks : 0;
    CloseHandle(file);
    return count;
}
#endif
