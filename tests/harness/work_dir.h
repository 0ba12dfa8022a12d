#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A fresh temporary folder made the process's working directory for as long as it lives.
class WorkDir
{
public:
    WorkDir();
    ~WorkDir();
    WorkDir(const WorkDir &) = delete;
    WorkDir &operator=(const WorkDir &) = delete;

    bool isValid() const { return dir.isValid(); }
    // The absolute path of a name inside the folder (the folder itself for an empty name).
    QString path(const QString &name = QString()) const;

private:
    QTemporaryDir dir;
    QString previous;
};

// Whole-file helpers for fixtures. writeFile makes missing parent folders.
bool writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);
