#pragma once

// A small XFS file system in an image file, loop-mounted for as long as the object lives: a
// real disk of its own that fills up, across which a rename cannot go, and on which a copy
// made inside it shares its blocks with the original (reflink), so that writing over the copy
// needs room of its own, as on any copy-on-write file system. Making and mounting it needs
// root, mkfs.xfs and a loop device; where one is missing, isMounted() is false and why() says
// which.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif

class SmallDisk
{
public:
    // Mounts a fresh disk at `mountPoint` (made if missing), its image beside it.
    explicit SmallDisk(const QString &mountPoint)
        : mountPoint(QFileInfo(mountPoint).absoluteFilePath()), image(this->mountPoint + ".img")
    {
#ifdef Q_OS_LINUX
        if (geteuid() != 0) {
            reason = QStringLiteral("mounting a disk image needs root");
            return;
        }
        QFile file(image);
        // The smallest XFS that mkfs.xfs makes; the image is sparse.
        if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(300) << 20)) {
            reason = QStringLiteral("cannot make the disk image");
            return;
        }
        file.close();
        QDir().mkpath(this->mountPoint);
        if (!run(QStringLiteral("mkfs.xfs"), {"-q", "-m", "reflink=1", image}) ||
            !run(QStringLiteral("mount"), {"-o", "loop", image, this->mountPoint}))
            return;
        mounted = true;
#else
        reason = QStringLiteral("needs Linux");
#endif
    }

    ~SmallDisk()
    {
        if (mounted && !run(QStringLiteral("umount"), {mountPoint}))
            run(QStringLiteral("umount"), {"-l", mountPoint});
        QFile::remove(image);
    }

    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool isMounted() const
    {
        return mounted;
    }
    QString why() const
    {
        return reason;
    }
    QString path(const QString &name) const
    {
        return mountPoint + u'/' + name;
    }

    // Takes all the free room but about `leave` bytes with the file "filler": a full disk.
    bool fill(qint64 leave)
    {
#ifdef Q_OS_LINUX
        struct statvfs info;
        if (statvfs(QFile::encodeName(mountPoint).constData(), &info) != 0)
            return false;
        const qint64 room = qint64(info.f_bavail) * qint64(info.f_frsize) - leave;
        const int fd = ::open(QFile::encodeName(path("filler")).constData(),
                              O_WRONLY | O_CREAT | O_EXCL, 0644);
        const bool ok = fd >= 0 && room > 0 && posix_fallocate(fd, 0, room) == 0;
        if (fd >= 0)
            ::close(fd);
        return ok;
#else
        Q_UNUSED(leave);
        return false;
#endif
    }

    // Copies `from` to `to`, both on the disk, as a copy sharing its blocks with `from`.
    bool shareCopy(const QString &from, const QString &to)
    {
        return run(QStringLiteral("cp"), {"--reflink=always", from, to});
    }

    // Free bytes left on the disk.
    qint64 freeBytes() const
    {
#ifdef Q_OS_LINUX
        struct statvfs info;
        if (statvfs(QFile::encodeName(mountPoint).constData(), &info) != 0)
            return -1;
        return qint64(info.f_bavail) * qint64(info.f_frsize);
#else
        return -1;
#endif
    }

private:
    bool run(const QString &program, const QStringList &arguments)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0) {
            reason = program + QStringLiteral(" failed: ") +
                     (process.error() == QProcess::FailedToStart
                          ? QStringLiteral("not installed")
                          : QString::fromLocal8Bit(process.readAll()).trimmed());
            return false;
        }
        return true;
    }

    QString mountPoint;
    QString image;
    QString reason;
    bool mounted = false;
};

// The folder `from` mounted on the folder `at` (made if missing) for as long as the object lives,
// as by "mount --bind": `at` is then a real folder, no link, whose files lie on `from`'s disk.
// Needs root; where the mount fails, isMounted() is false and why() says why.
class BindMount
{
public:
    BindMount(const QString &from, const QString &at) : at(QFileInfo(at).absoluteFilePath())
    {
#ifdef Q_OS_LINUX
        QDir().mkpath(this->at);
        if (::mount(QFile::encodeName(from).constData(), QFile::encodeName(this->at).constData(),
                    nullptr, MS_BIND, nullptr) != 0) {
            reason =
                QStringLiteral("mount --bind failed: ") + QString::fromLocal8Bit(strerror(errno));
            return;
        }
        mounted = true;
#else
        Q_UNUSED(from);
        reason = QStringLiteral("needs Linux");
#endif
    }

    ~BindMount()
    {
#ifdef Q_OS_LINUX
        const QByteArray path = QFile::encodeName(at);
        if (mounted && ::umount2(path.constData(), 0) != 0)
            ::umount2(path.constData(), MNT_DETACH);
#endif
    }

    BindMount(const BindMount &) = delete;
    BindMount &operator=(const BindMount &) = delete;

    bool isMounted() const
    {
        return mounted;
    }
    QString why() const
    {
        return reason;
    }

private:
    QString at;
    QString reason;
    bool mounted = false;
};

#define REQUIRE_SMALL_DISK(disk)                                                                   \
    do {                                                                                           \
        if (!(disk).isMounted())                                                                   \
            QSKIP(qPrintable((disk).why()));                                                       \
    } while (false)
