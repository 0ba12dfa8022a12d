#pragma once

#include <QString>

// The part of a path after its last folder separator, or the whole path when it holds none.
// '/' separates folders everywhere; on Windows '\' does too, as the native pickers return it.
QString fileNameOf(const QString &path);
