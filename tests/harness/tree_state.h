#pragma once

// What a folder holds, for a test to compare before and after a tool ran: every entry below it
// and the folder itself, links never followed, each with its kind, its rights and, for a file,
// its bytes; for a link, where it leads; for a device, its numbers. Two states are equal when
// nothing was added, removed, renamed, written or had its rights changed there.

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

// One line for the entry at `path`, named `name`: its name, kind, rights and content.
inline QString entryState(const QString &path, const QString &name)
{
    const QString kind = entryKind(path);
    QString line = name + u' ' + kind;
#ifdef Q_OS_UNIX
    struct stat info;
    if (lstat(QFile::encodeName(path).constData(), &info) != 0)
        return line;
    if (kind != QLatin1String("link"))
        line += u' ' + QString::number(info.st_mode & 07777, 8);
    if (kind == QLatin1String("char") || kind == QLatin1String("block"))
        line += QStringLiteral(" %1:%2").arg(major(info.st_rdev)).arg(minor(info.st_rdev));
#else
    if (kind != QLatin1String("link"))
        line += u' ' + QString::number(int(QFileInfo(path).permissions()), 16);
#endif
    if (kind == QLatin1String("link")) {
        line += u' ' + QFile::symLinkTarget(path);
    } else if (kind == QLatin1String("file")) {
        QFile file(path);
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : "unreadable";
        line +=
            u' ' + QString::number(bytes.size()) + u' ' +
            QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
    }
    return line;
}

// The state of `root` and of everything below it, one line an entry, sorted by name; the folder
// itself is ".".
inline QStringList treeState(const QString &root)
{
    QStringList state{entryState(root, QStringLiteral("."))};
    if (entryKind(root) != QLatin1String("folder"))
        return state;
    const QDir base(QFileInfo(root).absoluteFilePath());
    const std::function<void(const QString &)> walk = [&](const QString &dir) {
        const QStringList names = QDir(dir).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString &name : names) {
            const QString path = dir + u'/' + name;
            state << entryState(path, base.relativeFilePath(path));
            if (entryKind(path) == QLatin1String("folder"))
                walk(path);
        }
    };
    walk(base.path());
    state.sort();
    return state;
}
