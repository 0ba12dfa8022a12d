#pragma once

#include <QString>
#include <QStringList>

// True when `path` is a link (on Windows also a junction): an entry of its own, whatever it
// leads to.
bool isLink(const QString &path);

// Removes the link at `path` itself, never what it leads to.
void removeLink(const QString &path);

// What makeOwnFolder leaves at its path.
enum class OwnFolder {
    Made,     // made by this call, and so empty
    Existing, // a folder that stood there already, no link
    Refused,  // no folder of the tool's own: nothing may be written there
};

// Makes the folder `path` that a tool writes its outputs into. A link standing there (to a
// folder of the user's, or to anything else) is removed, the link only, and a folder of the
// tool's own is made in its place: a tool never writes into, cuts or empties what a link leads
// to. Refused when no such folder can be had: a link that cannot be removed (the folder it
// stands in is not ours to change), a file, no room or no right to make one.
OwnFolder makeOwnFolder(const QString &path);

// `path` reached through its folder's real path, every link in it resolved: the same file, by
// the same name, that stays reachable once a tool replaces a link it was picked through. The
// path as given when its folder cannot be resolved.
QString throughRealFolder(const QString &path);

// Every path of a file dialog's list through its real folder; empty ones stay empty.
QStringList throughRealFolders(QStringList paths);

#ifdef Q_OS_WIN
// The file's count of names; 0 when it cannot be told.
unsigned long nameCount(const QString &path);
#endif
