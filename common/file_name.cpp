/*
 * Keeps what follows the last separator; where none is found the cut is -1, so mid(0) keeps the
 * whole path.
 */
#include "common/file_name.h"

QString fileNameOf(const QString &path)
{
    qsizetype cut = path.lastIndexOf(u'/');
#ifdef Q_OS_WIN
    cut = qMax(cut, path.lastIndexOf(u'\\'));
#endif
    return path.mid(cut + 1);
}
