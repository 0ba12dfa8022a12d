#pragma once

#include <QString>

// True when both paths name one existing file, whatever path or link (symbolic or hard) leads
// to it: writing or removing one would change or lose the other.
bool sameFile(const QString &a, const QString &b);
