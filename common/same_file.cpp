#include "common/same_file.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
bool sameFile(const QString &a, const QString &b)
{
    const QFileInfo first(a);
    const QFileInfo second(b);
    return first.exists() && second.exists() &&
           first.canonicalFilePath() == second.canonicalFilePath();
}
#else
#include <sys/stat.h>

bool sameFile(const QString &a, const QString &b)
{
    struct stat first;
    struct stat second;
    return stat(QFile::encodeName(a).constData(), &first) == 0 &&
           stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}
#endif
