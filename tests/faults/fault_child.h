#pragma once

// Runs a tool in a child process under a fault: a file size limit that makes a write fail part
// way (a full disk), or the rights of an unprivileged user, so that read-only files and folders
// hold even when the tests run as root. The parent checks what the child left behind.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <csignal>
#include <cstdio>
#include <functional>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

struct Fault
{
    qint64 fileSizeLimit = -1; // RLIMIT_FSIZE in bytes; -1: none
    bool unprivileged = false; // as root, drop to nobody (65534) first
    QString workDir;           // the child's working directory; empty: the parent's
};

// The child's exit code for a result the tool gave, and codes for what went wrong around it.
constexpr int kChildCannotDrop = 201;
constexpr int kChildCannotEnter = 202;
constexpr int kChildKilled = 1000; // plus the signal

// Runs `tool` in a child under `fault` and returns the child's exit code (what `tool`
// returned, 0 to 200), or kChildKilled + the signal that ended it (a crash).
inline int runUnderFault(const Fault &fault, const std::function<int()> &tool)
{
    const QByteArray dir = QFile::encodeName(fault.workDir);
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        if (fault.fileSizeLimit >= 0) {
            // Past the limit a write fails with EFBIG instead of ending the process.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit cap{rlim_t(fault.fileSizeLimit), rlim_t(fault.fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &cap);
        }
        if (fault.unprivileged && geteuid() == 0) {
            if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
                _exit(kChildCannotDrop);
        }
        if (!dir.isEmpty() && chdir(dir.constData()) != 0)
            _exit(kChildCannotEnter);
        _exit(tool());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return -1;
    if (WIFSIGNALED(status))
        return kChildKilled + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs `tool` in a child that the system ends after `seconds`, so that a tool that hangs fails
// the test instead of stopping it: the result is then kChildKilled + SIGALRM.
inline int runWithin(unsigned seconds, const std::function<int()> &tool)
{
    return runUnderFault({}, [&] {
        alarm(seconds);
        return tool();
    });
}

// Lets an unprivileged child reach and write the folder `path` (a test's temporary folder,
// which only its owner may enter).
inline bool openToAll(const QString &path)
{
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                           QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
}

// True when an unprivileged child may write to the folder `path` (openToAll'd): false only
// where the temporary folders lie below a folder closed to other users.
inline bool unprivilegedCanWrite(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    return runUnderFault({-1, true, {}}, [&] { return access(name.constData(), W_OK) == 0; }) == 1;
}

#define REQUIRE_UNPRIVILEGED_WRITE(path)                                                           \
    do {                                                                                           \
        if (!unprivilegedCanWrite(path))                                                           \
            QSKIP("an unprivileged user cannot reach the temporary folder");                       \
    } while (false)

// A folder (made, or already there) that nobody but root may write to.
inline bool makeReadOnlyFolder(const QString &path)
{
    return QDir().mkpath(path) &&
           QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                           QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}

inline bool makeReadOnlyFile(const QString &path)
{
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
}

// Every file and folder below `root`, relative to it, sorted; folders end in '/'.
inline QStringList entriesBelow(const QString &root)
{
    QStringList found;
    const QDir base(QFileInfo(root).absoluteFilePath());
    const std::function<void(const QString &)> walk = [&](const QString &dir) {
        const QFileInfoList infos =
            QDir(dir).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QFileInfo &info : infos) {
            const QString name = base.relativeFilePath(info.filePath());
            if (info.isDir() && !info.isSymLink()) {
                found << name + u'/';
                walk(info.filePath());
            } else {
                found << name;
            }
        }
    };
    walk(base.path());
    found.sort();
    return found;
}
