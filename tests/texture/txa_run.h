#pragma once

// Runs the TXA tool's core on an archive file, as the window does after its dialogs.

#include "common/cfile.h"
#include "texture/txa_extract.h"
#include "texture/txa_insert.h"
#include "texture/txa_tables.h"

#include <QStringList>
#include <memory>

// Extracts the archive at `archivePath` into "./TXA - <its name>", answering the template
// question of each texture with the next of `templates` (an empty text, or none left: cancel).
// Returns the captions asked, or {"not run"} when the archive could not be opened or read.
inline QStringList extractArchive(const QString &archivePath, const QStringList &templates)
{
    CFile archive = openFile(archivePath, "rb");
    const auto tables = std::make_unique<TxaTables>();
    if (!archive || !readTxaTables(archive.get(), *tables))
        return {QStringLiteral("not run")};
    QStringList captions;
    extractTxaFrames(archive.get(), archivePath, *tables, [&](const QString &caption) {
        const qsizetype next = captions.size();
        captions << caption;
        return next < templates.size() ? templates[next] : QString();
    });
    return captions;
}

// Inserts the frame files of `folder` into the archive at `archivePath`; false when it could
// not be opened or read.
inline bool insertArchive(const QString &archivePath, const QString &folder)
{
    CFile archive = openFile(archivePath, "rb+");
    const auto tables = std::make_unique<TxaTables>();
    if (!archive || !readTxaTables(archive.get(), *tables))
        return false;
    insertTxaFrames(archive.get(), folder, *tables);
    return archive.close();
}

inline QString captionFor(const QString &name)
{
    return QStringLiteral("Select the \"") + name + QStringLiteral("\" TIM2 texture to animate");
}
