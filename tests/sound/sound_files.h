#pragma once

// Sound files and file set-ups shared by the sound tools' tests.

#include "fixture_bytes.h"
#include "sscf_builder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

// The VAG entry of `data` in the entry layout, as SscfBuilder::vag() puts it into an archive,
// without the block padding that SscfBuilder::vagEntry() adds.
inline QByteArray unpaddedVagEntry(const QByteArray &data, quint32 rate = 22050)
{
    return vagEntryHeader(quint32(data.size()) + 16, rate) + data;
}

// A large file that takes no room: `head` at its start, `tail` at its end, holes between.
inline bool writeSparseFile(const QString &path, qint64 size, const QByteArray &head,
                            const QByteArray &tail = QByteArray())
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(head) == head.size() &&
           file.resize(size) && file.seek(size - tail.size()) && file.write(tail) == tail.size();
}

// Takes the write rights away from a file for as long as it lives. Root writes to any file
// whatever its rights, so the file is also made immutable where the file system allows it;
// canWrite() tells whether that worked.
class ReadOnlyFile
{
public:
    explicit ReadOnlyFile(const QString &path) : path(path), rights(QFile::permissions(path))
    {
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        setImmutable(true);
    }
    ~ReadOnlyFile()
    {
        setImmutable(false);
        QFile::setPermissions(path, rights);
    }
    ReadOnlyFile(const ReadOnlyFile &) = delete;
    ReadOnlyFile &operator=(const ReadOnlyFile &) = delete;

    bool canWrite() const
    {
        QFile file(path);
        return file.open(QIODevice::ReadWrite);
    }

private:
    void setImmutable(bool on)
    {
#ifdef Q_OS_LINUX
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        if (fd < 0)
            return;
        int flags = 0;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        ::close(fd);
#else
        Q_UNUSED(on);
#endif
    }

    QString path;
    QFile::Permissions rights;
};
