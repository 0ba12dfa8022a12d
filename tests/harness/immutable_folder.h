#pragma once

// A folder whose names cannot change for as long as the object lives, as "chattr +i" makes it:
// nothing in it can be made, removed or renamed, not even by root, while the files in it can
// still be written. That is the folder a user cannot change (a read-only folder, another user's
// folder, a shared folder with the sticky bit) as root sees it. Setting the attribute needs
// root and a file system that keeps it (ext4, XFS); where it cannot be set, isSet() is false
// and why() says why. Declare it after the folder's owner (a WorkDir), so that the attribute is
// gone before the folder is removed.

#include <QFile>
#include <QString>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

class ImmutableFolder
{
public:
    explicit ImmutableFolder(const QString &path) : path(QFile::encodeName(path))
    {
#ifdef Q_OS_LINUX
        set = setImmutable(true);
#else
        reason = QStringLiteral("needs Linux");
#endif
    }

    ~ImmutableFolder()
    {
#ifdef Q_OS_LINUX
        if (set)
            setImmutable(false);
#endif
    }

    ImmutableFolder(const ImmutableFolder &) = delete;
    ImmutableFolder &operator=(const ImmutableFolder &) = delete;

    bool isSet() const
    {
        return set;
    }
    QString why() const
    {
        return reason;
    }

private:
#ifdef Q_OS_LINUX
    bool setImmutable(bool on)
    {
        const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int flags = 0;
        bool done = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (!done)
            reason = QStringLiteral("cannot make %1 immutable (needs root and ext4 or XFS): %2")
                         .arg(QFile::decodeName(path), QString::fromLocal8Bit(strerror(errno)));
        if (fd >= 0)
            ::close(fd);
        return done;
    }
#endif

    QByteArray path;
    QString reason;
    bool set = false;
};

#define REQUIRE_IMMUTABLE(folder)                                                                  \
    do {                                                                                           \
        if (!(folder).isSet())                                                                     \
            QSKIP(qPrintable((folder).why()));                                                     \
    } while (false)
