#pragma once

// Files and folders as they stand on the disk, links never followed, for a test to tell that a
// user's files kept their names, bytes and rights while a tool ran, and that an output is a
// regular file of its own; and the links and device nodes a test leaves in a tool's way.

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <functional>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

// The kind of the entry at `path` itself, a link not followed: "file", "folder", "link",
// "char", "block", "fifo", "socket", or "none" when nothing is there.
inline QString entryKind(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat info;
    if (lstat(QFile::encodeName(path).constData(), &info) != 0)
        return QStringLiteral("none");
    switch (info.st_mode & S_IFMT) {
    case S_IFREG:
        return QStringLiteral("file");
    case S_IFDIR:
        return QStringLiteral("folder");
    case S_IFLNK:
        return QStringLiteral("link");
    case S_IFCHR:
        return QStringLiteral("char");
    case S_IFBLK:
        return QStringLiteral("block");
    case S_IFIFO:
        return QStringLiteral("fifo");
    default:
        return QStringLiteral("socket");
    }
#else
    const QFileInfo info(path);
    if (info.isSymLink())
        return QStringLiteral("link");
    if (info.isDir())
        return QStringLiteral("folder");
    if (info.isFile())
        return QStringLiteral("file");
    return info.exists() ? QStringLiteral("other") : QStringLiteral("none");
#endif
}

// One line for the entry at `path` as it stands: its kind and rights; for a file its size and a
// digest of its bytes, for a link where it leads, for a device its numbers. Equal lines: the
// same kind, rights and content. For example "file 0444, 12 bytes, 8d1f...", "folder 0755",
// "link to /dev/null", "char 0666, device 1:3", "none".
inline QString entryState(const QString &path)
{
    const QString kind = entryKind(path);
    if (kind == QLatin1String("none"))
        return kind;
    if (kind == QLatin1String("link"))
        return QStringLiteral("link to ") + QFile::symLinkTarget(path);
#ifdef Q_OS_UNIX
    struct stat info;
    if (lstat(QFile::encodeName(path).constData(), &info) != 0)
        return QStringLiteral("none");
    QString line = kind + u' ' + QString::number(info.st_mode & 07777, 8).rightJustified(4, u'0');
    if (kind == QLatin1String("char") || kind == QLatin1String("block"))
        line += QStringLiteral(", device %1:%2").arg(major(info.st_rdev)).arg(minor(info.st_rdev));
#else
    QString line = kind + u' ' + QString::number(int(QFileInfo(path).permissions()), 16);
#endif
    if (kind == QLatin1String("file")) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return line + QStringLiteral(", %1 bytes, unreadable").arg(file.size());
        const QByteArray bytes = file.readAll();
        line += QStringLiteral(", %1 bytes, %2")
                    .arg(bytes.size())
                    .arg(QString::fromLatin1(
                        QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex()));
    }
    return line;
}

// The state of `root` and of every entry below it, one line an entry led by its path from
// `root` ("." for `root` itself), sorted. Links are not entered, `root` neither when it is one.
inline QStringList treeState(const QString &root)
{
    QStringList state{QStringLiteral(".: ") + entryState(root)};
    if (entryKind(root) != QLatin1String("folder"))
        return state;
    const QDir base(QFileInfo(root).absoluteFilePath());
    const std::function<void(const QString &)> walk = [&](const QString &dir) {
        const QStringList names = QDir(dir).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString &name : names) {
            const QString path = dir + u'/' + name;
            state << base.relativeFilePath(path) + QStringLiteral(": ") + entryState(path);
            if (entryKind(path) == QLatin1String("folder"))
                walk(path);
        }
    };
    walk(base.path());
    state.sort();
    return state;
}

#ifdef Q_OS_UNIX
// True when `path` is a regular file (not a link to one) that no other name shares: an output
// written as a file of its own.
inline bool isOwnRegularFile(const QString &path)
{
    struct stat info;
    return lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode) &&
           info.st_nlink == 1;
}

// Makes `path` a symbolic link to `target`, or with `hard` a second name of the file `target`,
// making missing parent folders first. A symbolic link keeps `target` as it is given.
inline bool makeLink(const QString &target, const QString &path, bool hard = false)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    if (!hard)
        return QFile::link(target, path);
    const QByteArray from = QFile::encodeName(target), to = QFile::encodeName(path);
    return ::link(from.constData(), to.constData()) == 0;
}

// Makes a node of the null device at `path` (only root may): what is written to it vanishes.
inline bool makeNullDevice(const QString &path)
{
    return mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}
#endif
