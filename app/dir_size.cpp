#include "txa_ui.h"

#include "common/links.h"

#include <QDir>
#include <QFile>

// Sizes are summed in 32 bits on purpose: callers read the total as unsigned, which is exact
// for any tree under 4 GiB. A link adds nothing, also when `dir` is one: what it leads to lies
// outside the folder, and may lead back into it.
int txa_ui::getDirSize(QString dir)
{
    if (isLink(dir))
        return 0;
    const QDir folder(dir);
    const QStringList entries = folder.entryList();
    if (!folder.exists())
        return 0;
    quint32 total = 0;
    for (const QString &entry : entries) {
        if (entry == QLatin1String(".") || entry == QLatin1String(".."))
            continue;
        const QString child = dir + u'/' + entry;
        if (isLink(child))
            continue;
        if (QDir(child).exists())
            total += quint32(getDirSize(child));
        else
            total += quint32(QFile(child).size());
    }
    return int(total);
}
