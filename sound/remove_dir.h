#pragma once

#include <QString>

// Deletes a folder and everything in it that the default listing shows. Always true.
bool removeDir(const QString &dir);
