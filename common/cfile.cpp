#include "common/cfile.h"

#include "common/links.h"
#include "common/same_file.h"

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

#ifndef Q_OS_WIN
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// A tool reads regular files only. It may write to a character device as well: writes to the
// null device vanish, and nothing is ever read back from an output.
bool acceptedType(unsigned fileMode, const char *mode)
{
    const unsigned type = fileMode & S_IFMT;
    return type == S_IFREG || (mode[0] != 'r' && type == S_IFCHR);
}

#ifndef Q_OS_WIN
// The open(2) flags of a stdio mode; -1 for a mode that is none.
int openFlags(const char *mode)
{
    const int access = std::strchr(mode, '+') ? O_RDWR : (mode[0] == 'r' ? O_RDONLY : O_WRONLY);
    switch (mode[0]) {
    case 'r':
        return access;
    case 'w':
        return access | O_CREAT | O_TRUNC;
    case 'a':
        return access | O_CREAT | O_APPEND;
    default:
        return -1;
    }
}

// A device written to waits as any output does. (On a regular file O_NONBLOCK changes
// nothing, so it is left there: two system calls less for every file opened.)
bool blockingAgain(int fd)
{
    const int status = fcntl(fd, F_GETFL);
    return status >= 0 && fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == 0;
}

// What an output may take the place of: anything but a folder, a named pipe or a socket.
bool replaceable(mode_t type)
{
    return S_ISREG(type) || S_ISLNK(type) || S_ISCHR(type) || S_ISBLK(type);
}

int openRetried(const QByteArray &name, int flags)
{
    int fd;
    do {
        fd = ::open(name.constData(), flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Creates a file that is not there yet; -1 with errno when that fails.
int createNew(const QByteArray &name)
{
    return openRetried(name, O_WRONLY | O_CREAT | O_EXCL);
}

// For an old output whose name cannot be removed (its folder is not ours to change): opens the
// file at `name`, a link not followed, and empties it, as "wb" does, where it is a regular file
// of the user's own that no other name shares; -1 otherwise. Written over, it is still the file
// of that one name only, and another user's file keeps its bytes even where it lets us write.
int emptySoleFile(const QByteArray &name)
{
    const int fd = openRetried(name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1 &&
        info.st_uid == geteuid() && ftruncate(fd, 0) == 0)
        return fd;
    ::close(fd);
    return -1;
}
#endif

CFile openChecked(const QString &path, const char *mode, bool limitSize)
{
    const QByteArray name = QFile::encodeName(path);
#ifdef Q_OS_WIN
    CFile file(std::fopen(name.constData(), mode));
    struct _stat64 info;
    if (!file || _fstat64(_fileno(file.get()), &info) != 0 || !acceptedType(info.st_mode, mode))
        return CFile();
#else
    const int flags = openFlags(mode);
    if (flags < 0)
        return CFile();
    // Without O_NONBLOCK, opening a named pipe waits until someone opens its other end. The type
    // is then told from the open file itself, so that nothing can take the path's place between
    // the test and the use.
    int fd;
    do {
        fd = ::open(name.constData(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return CFile();
    struct stat info;
    std::FILE *stream = nullptr;
    if (fstat(fd, &info) == 0 && acceptedType(info.st_mode, mode) &&
        (S_ISREG(info.st_mode) || blockingAgain(fd)))
        stream = fdopen(fd, mode);
    if (!stream) {
        ::close(fd);
        return CFile();
    }
    CFile file(stream);
#endif
    if (limitSize && mode[0] == 'r' && qint64(info.st_size) >= kMaxInputSize)
        return CFile();
    return file;
}

} // namespace

CFile &CFile::operator=(CFile &&other) noexcept
{
    if (this != &other) {
        close();
        f = other.f;
        other.f = nullptr;
    }
    return *this;
}

bool CFile::close()
{
    if (!f)
        return true;
    const bool ok = std::fclose(f) == 0;
    f = nullptr;
    return ok;
}

CFile openFile(const QString &path, const char *mode)
{
    return openChecked(path, mode, true);
}

CFile openFileOfAnySize(const QString &path, const char *mode)
{
    return openChecked(path, mode, false);
}

CFile createFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
#ifdef Q_OS_WIN
    // A folder in the way is neither removed nor opened; a name that cannot be removed is
    // written over only where it is no link and the file's one name.
    if (!QFile::remove(path) && (isLink(path) || (QFileInfo::exists(path) && nameCount(path) != 1)))
        return CFile();
    return CFile(std::fopen(name.constData(), "wb"));
#else
    // A new output, as most are, takes one call.
    int fd = createNew(name);
    if (fd < 0 && errno == EEXIST) {
        struct stat info;
        if (lstat(name.constData(), &info) != 0 || !replaceable(info.st_mode))
            return CFile();
        // Should anything take the path again in between, it is not written through either.
        if (unlink(name.constData()) == 0 || errno == ENOENT)
            fd = createNew(name);
        else if (S_ISREG(info.st_mode))
            fd = emptySoleFile(name); // never opened otherwise: opening a device can act
    }
    if (fd < 0)
        return CFile();
    std::FILE *stream = fdopen(fd, "wb");
    if (!stream)
        ::close(fd);
    return CFile(stream);
#endif
}

bool createWouldTake(const QString &output, const QString &input)
{
    // A link at `output` is replaced, never written through: only a file standing there itself
    // can be the input.
    return !isLink(output) && sameFile(output, input);
}
