#pragma once

// What a test needs to tell that a file outside the tools' folders was left alone, and that an
// output is a file of its own: the entries as they stand on the disk, links not followed.

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <functional>
#include <sys/stat.h>

// One line for the entry at `path` as it stands (a link is not followed): its kind, its rights,
// and a regular file's size and a digest of its bytes, or where a link leads. Equal lines: the
// same kind, rights and bytes. "missing" when nothing is there.
inline QString fileState(const QString &path)
{
    struct stat info;
    if (lstat(QFile::encodeName(path).constData(), &info) != 0)
        return QStringLiteral("missing");
    const QString rights = QString::number(info.st_mode & 07777, 8).rightJustified(4, u'0');
    switch (info.st_mode & S_IFMT) {
    case S_IFREG: {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("file ") + rights + QStringLiteral(", unreadable");
        const QByteArray digest =
            QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex();
        return QStringLiteral("file %1, %2 bytes, %3")
            .arg(rights)
            .arg(info.st_size)
            .arg(QString::fromLatin1(digest));
    }
    case S_IFDIR:
        return QStringLiteral("folder ") + rights;
    case S_IFLNK:
        return QStringLiteral("link to ") + QFile::symLinkTarget(path);
    case S_IFCHR:
        return QStringLiteral("character device %1, %2").arg(rights).arg(quint64(info.st_rdev));
    default:
        return QStringLiteral("other ") + rights;
    }
}

// fileState of `root` and of every entry below it (links are not entered), each line led by
// the entry's path relative to `root`, sorted, in one text: a failed comparison shows it all.
inline QString statesBelow(const QString &root)
{
    const QDir base(QFileInfo(root).absoluteFilePath());
    QStringList found{QStringLiteral(".: ") + fileState(base.path())};
    const std::function<void(const QString &)> walk = [&](const QString &dir) {
        const QFileInfoList infos = QDir(dir).entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                            QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo &info : infos) {
            found << base.relativeFilePath(info.filePath()) + QStringLiteral(": ") +
                         fileState(info.filePath());
            if (info.isDir() && !info.isSymLink())
                walk(info.filePath());
        }
    };
    walk(base.path());
    found.sort();
    return found.join(u'\n');
}

// True when `path` is a regular file (not a link to one) that no other name shares: an output
// written as a file of its own.
inline bool isOwnRegularFile(const QString &path)
{
    struct stat info;
    return lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode) &&
           info.st_nlink == 1;
}

// True when `path` is a real folder, not a link to one.
inline bool isRealFolder(const QString &path)
{
    struct stat info;
    return lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}
