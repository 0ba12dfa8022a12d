#include "common/file_copy.h"

#include "common/block_copy.h"
#include "common/cfile.h"

#include <QFile>
#include <vector>

#ifdef __linux__
#include <unistd.h>
#endif

namespace {

// The whole of `from` to `to`, both open and still at their start.
bool copyAll(QFile &from, QFile &to)
{
#ifdef __linux__
    // Refused from the first call on (files of other kinds, another file system on an old
    // kernel): the plain copy does it. A failure once bytes have moved is the copy's failure.
    bool moved = false;
    for (;;) {
        const ssize_t n =
            copy_file_range(from.handle(), nullptr, to.handle(), nullptr, size_t(1) << 30, 0);
        if (n == 0)
            return true;
        if (n < 0)
            return !moved && copyRestOfFile(from, to);
        moved = true;
    }
#else
    return copyRestOfFile(from, to);
#endif
}

} // namespace

bool copyRestOfFile(QFile &from, QFile &to)
{
    std::vector<char> chunk(kCopyChunk);
    for (;;) {
        const qint64 got = from.read(chunk.data(), qint64(chunk.size()));
        if (got <= 0)
            return got == 0;
        if (to.write(chunk.data(), got) != got)
            return false;
    }
}

bool copyToNewFile(const QString &from, const QString &to)
{
    // Opened as the tools open their inputs: a regular file only, and never a wait on a named
    // pipe. The stream stays open, and closes, with `in`.
    const CFile in = openFileOfAnySize(from, "rb");
    QFile source;
    QFile target(to);
    if (!in || !source.open(in.get(), QIODevice::ReadOnly | QIODevice::Unbuffered) ||
        !target.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        return false;
    const bool copied = copyAll(source, target);
    target.close();
    if (!copied || target.error() != QFileDevice::NoError) {
        QFile::remove(to);
        return false;
    }
    QFile::setPermissions(to, source.permissions());
    return true;
}
