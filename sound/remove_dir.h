#pragma once

#include <QString>

// Deletes a folder and everything in it that the default listing shows. A link (on Windows also
// a junction) is deleted itself and never followed, also when `dir` is one: nothing outside the
// folder is removed or has its rights changed, and on Linux no file has its rights changed at
// all. Always true.
bool removeDir(const QString &dir);
