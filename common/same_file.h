#pragma once

#include <QString>
#include <QtGlobal>

// What tells one existing file from another, whatever path or link (symbolic or hard) leads to
// it: writing or removing through one path would change or lose the file behind the other.
class FileIdentity
{
public:
    explicit FileIdentity(const QString &path);

    // True when both name one existing file.
    bool operator==(const FileIdentity &other) const;

private:
    bool exists = false;
#ifdef Q_OS_WIN
    QString canonicalPath;
#else
    quint64 device = 0;
    quint64 inode = 0;
#endif
};

// True when both paths name one existing file.
inline bool sameFile(const QString &a, const QString &b)
{
    return FileIdentity(a) == FileIdentity(b);
}
