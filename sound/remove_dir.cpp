#include "sound/remove_dir.h"

#include "common/links.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

#ifdef Q_OS_WIN
// The file's count of names; 0 when it cannot be told.
DWORD nameCount(const QString &path)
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
