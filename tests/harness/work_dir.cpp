/*
 * WorkDir makes its temporary folder the working directory and restores the saved one when it is
 * destroyed. writeFile and readFile move whole files.
 */
#include "work_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

WorkDir::WorkDir() : previous(QDir::currentPath())
{
    // If the folder could not be made, the working directory stays unchanged.
    if (dir.isValid())
        QDir::setCurrent(dir.path());
}

WorkDir::~WorkDir()
{
    QDir::setCurrent(previous);
}

QString WorkDir::path(const QString &name) const
{
    return name.isEmpty() ? dir.path() : dir.filePath(name);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
