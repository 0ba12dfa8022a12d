#pragma once

#include <QString>

// True when `path` is a link (on Windows also a junction): an entry of its own, whatever it
// leads to.
bool isLink(const QString &path);

// Removes the link at `path` itself, never what it leads to.
void removeLink(const QString &path);

// Makes the folder `path` that a tool writes its outputs into. A link standing there (to a
// folder of the user's, or to anything else) is removed, the link only, and a folder of the
// tool's own is made in its place: a tool never writes into, cuts or empties what a link leads
// to. True when this call made the folder, which is then empty.
bool makeOwnFolder(const QString &path);
