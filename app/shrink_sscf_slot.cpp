#include "txa_ui.h"

#include "common/file_copy.h"
#include "common/file_name.h"
#include "common/links.h"
#include "common/message_box.h"
#include "common/same_file.h"
#include "sound/remove_dir.h"
#include "sound/sound_shrink.h"
#include "sound/sscf_extract.h"
#include "sound/sscf_insert.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

namespace {

enum Status { Failed = 0, Going = 1, AlreadyTinier = -2 };

const QString kShrinked = QStringLiteral("SHRINKED");
const QString kReduced = QStringLiteral("REDUCED");
const QString kCache = QString::fromLatin1(kInsertCache);

// True when `path` lies in the tool's folder `folder`. What a link standing at `folder` leads to
// never does: the link is replaced, or where it cannot be, nothing is written there.
bool liesIn(const QString &path, const QString &folder)
{
    const QString dir = QFileInfo(folder).canonicalFilePath();
    return !isLink(folder) && !dir.isEmpty() &&
           QFileInfo(path).canonicalFilePath().startsWith(dir + u'/');
}

// True when reducing `archive` would write over or remove it: it is the copy the rebuild works
// on or that copy's "cache.tmp", or it lies in the extraction folder or in "SHRINKED", whose
// files the cutting replaces (a hard link there counts too).
bool isOwnWorkFile(const QString &archive, const QString &reduced, const QString &folderName)
{
    if ((!isLink(kReduced) && sameFile(archive, reduced)) || sameFile(archive, kCache) ||
        liesIn(archive, folderName) || liesIn(archive, kShrinked))
        return true;
    if (isLink(kShrinked))
        return false;
    const QDir shrinked(kShrinked);
    const QStringList names = shrinked.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names)
        if (sameFile(archive, shrinked.filePath(name)))
            return true;
    return false;
}

// What the error box adds to its text when one of the tool's folders is still a link: one that
// could not be replaced (the working folder is not ours to change), where nothing was written.
QString stuckLink(const QStringList &folders)
{
    for (const QString &folder : folders) {
        if (isLink(folder))
            return QStringLiteral(": ") + folder +
                   QStringLiteral(" is a link that cannot be replaced; move it away first");
    }
    return QString();
}

// What the error box adds to its text when the rebuild says more than that it failed.
QString rebuildFailure(qint32 result)
{
    const QString cache = QFileInfo(kCache).absoluteFilePath();
    if (result == kInsertNotPutBack)
        return QStringLiteral(": its copy could not be put back, ") + cache +
               QStringLiteral(" holds it as it was");
    if (result == kInsertCacheHeld)
        return QStringLiteral(": ") + cache +
               QStringLiteral(" from an earlier run holds an archive; put it back or move it "
                              "away first");
    return QString();
}

// How much of the sound files one archive still has to lose. The rate is the share of every
// file to cut, in units of 1/10000; files are cut in turn until the excess is covered.
struct CutPlan
{
    quint32 excess = 0;
    quint32 rate = 0;
    quint32 blockTotal = 0;
    bool reached = false;

    // The blocks to cut from the next file, of `size` bytes, while the excess is not covered
    // yet; sets `reached` once the cuts so far cover it.
    quint32 blocksFor(qint64 size)
    {
        const qint64 cutBytes = (qint64(rate) * size + 9999) / 10000;
        const quint32 cutBlocks = quint32((cutBytes + 15) / 16);
        const quint32 before = blockTotal;
        blockTotal += cutBlocks;
        // A file that would pass the excess makes up the rest only.
        if (blockTotal * 16 > excess)
            blockTotal = quint32((quint64(excess) + 15) / 16);
        reached = blockTotal * 16 >= excess;
        return blockTotal - before;
    }
};

// Cuts the sound files of one folder in listing order; each shortened file takes the place of
// the full one. A file after the point where the excess is covered is removed, so the rebuild
// takes its sound unchanged from the archive. When the cutting fails because of a file in the
// way, `why` says so.
void cutFolder(const QString &folderName, const QDir &soundDir, CutPlan &plan, int &status,
               QString &why)
{
    if (!soundDir.exists())
        return;
    const QStringList entries = soundDir.entryList();
    for (const QString &entry : entries) {
        if (entry == QLatin1String(".") || entry == QLatin1String(".."))
            continue;
        if (status != Going)
            return;
        const QString path = folderName + u'/' + soundDir.dirName() + u'/' + entry;
        bool shrunk = false;
        if (!plan.reached) {
            // Made here, a link standing there replaced, so that what is in the way below is in
            // the shrink's own folder; where it cannot be made, nothing goes there.
            if (makeOwnFolder(kShrinked) == OwnFolder::Refused) {
                status = Failed;
                why = stuckLink({kShrinked});
                return;
            }
            // The shrink writes "SHRINKED/" + the name, and its output then moves away: a file
            // already there (an earlier "Shrink sound files" output) is not this run's to lose.
            const QFileInfo output(kShrinked + u'/' + entry);
            if (output.exists() || output.isSymLink()) {
                status = Failed;
                why = QStringLiteral(": ") + kShrinked + u'/' + entry +
                      QStringLiteral(" is in the way; move it away first");
                return;
            }
            shrunk = soundShrink(path, int(plan.blocksFor(QFile(path).size())), true);
            if (!shrunk)
                status = Failed;
        }
        QFile::remove(path);
        // Only this run's output may take the sound's place: anything else in "SHRINKED" is
        // the user's own.
        if (shrunk)
            QFile::rename(kShrinked + u'/' + entry, path);
        QDir().rmdir(kShrinked);
    }
}

} // namespace

void txa_ui::on_shrinkSSCF_clicked()
{
    const QString filter = tr("SSCF (*.SSCF);;All files (*.*)");
    // Every picked file is taken through its real folder, and its size taken, before any folder
    // is made: one picked through a link that a tool folder replaces is still found.
    const QStringList archives = throughRealFolders(
        QFileDialog::getOpenFileNames(this, tr("Select SSCF files to shrink"), QString(), filter));
    for (const QString &archive : archives) {
        if (archive.isEmpty())
            continue;
        const QString archiveName = fileNameOf(archive);
        const QString picked =
            QFileDialog::getOpenFileName(this,
                                         QStringLiteral("Tell which file you wish ") + archiveName +
                                             QStringLiteral(" to be the same size as"),
                                         QString(), filter);
        if (picked.isEmpty())
            continue;
        const QString reference = throughRealFolder(picked);
        const QString referenceName = fileNameOf(reference);
        const qint64 archiveSize = QFile(archive).size();
        const qint64 referenceSize = QFile(reference).size();

        const QDir folder(QStringLiteral("SSCF - ") + archiveName);
        const QString folderName = folder.dirName();
        const QString reduced = kReduced + u'/' + archiveName;
        if (isOwnWorkFile(archive, reduced, folderName)) {
            showInformation(this, QStringLiteral("Aborted"),
                            QStringLiteral("An error occured while reducing ") + archiveName +
                                QStringLiteral(": it lies among the files this tool rewrites; "
                                               "move it elsewhere first"));
            continue;
        }

        const bool extracted = sscfExtract(archive, true);
        const QDir atrac3Dir(folderName + QStringLiteral("/@ATRAC3"));
        const QDir vagDir(folderName + QStringLiteral("/@VAG"));
        // Where a link could not be replaced, nothing was extracted: what it leads to is not the
        // tool's to count, cut or empty.
        QString why = stuckLink({folderName, atrac3Dir.path(), vagDir.path()});
        if (!why.isEmpty()) {
            showInformation(this, QStringLiteral("Aborted"),
                            QStringLiteral("An error occured while reducing ") + archiveName + why);
            removeDir(folderName);
            continue;
        }
        // Two existing folders that list only "." and ".." each: no sound came out.
        if (atrac3Dir.count() + vagDir.count() == 4) {
            showInformation(this, QStringLiteral("Aborted"),
                            QStringLiteral("Unable to reduce ") + archiveName);
            removeDir(folderName);
            continue;
        }

        CutPlan plan;
        plan.excess = quint32(archiveSize) - quint32(referenceSize);
        const quint32 folderTotal = quint32(getDirSize(folderName));
        int status = archiveSize > referenceSize ? (extracted ? Going : Failed) : AlreadyTinier;
        if (folderTotal == 0) {
            // Nothing to cut from: no rate can be had.
            if (status == Going)
                status = Failed;
        } else {
            plan.rate = quint32((quint64(plan.excess) * 10000 + folderTotal - 1) / folderTotal);
        }

        if (folder.exists() && status == Going) {
            cutFolder(folderName, atrac3Dir, plan, status, why);
            cutFolder(folderName, vagDir, plan, status, why);
        }

        // The rebuild works on a fresh copy, never on one left by an earlier run, nor where a
        // link that cannot be replaced leads.
        const bool reducedFolder = makeOwnFolder(kReduced) != OwnFolder::Refused;
        if (reducedFolder) {
            QFile::remove(reduced);
            copyToNewFile(archive, reduced);
            QFile::setPermissions(reduced, QFile::permissions(reduced) | QFile::WriteOwner);
        } else if (status == Going) {
            status = Failed;
            why = stuckLink({kReduced});
        }
        qint32 rebuilt = 0;
        if (status == Going) {
            rebuilt = sscfInsert(reduced, folderName, quint32(referenceSize), true);
            if (rebuilt != 0)
                status = Failed;
        }
        removeDir(folderName);

        if (status != Going) {
            const QString text =
                status == AlreadyTinier
                    ? archiveName + QStringLiteral(" is already tinier than ") + referenceName
                    : QStringLiteral("An error occured while reducing ") + archiveName +
                          (why.isEmpty() ? rebuildFailure(rebuilt) : why);
            showInformation(this, QStringLiteral("Aborted"), text);
            if (reducedFolder)
                QFile::remove(reduced);
        }
    }
    QDir().rmdir(kReduced);
}
