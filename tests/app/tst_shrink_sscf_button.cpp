#include "fixture_bytes.h"
#include "immutable_folder.h"
#include "modal_script.h"
#include "sscf_builder.h"
#include "tree_state.h"
#include "txa_ui.h"
#include "work_dir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

struct Sound
{
    bool atrac3;
    QByteArray file; // the sound as raw extraction writes it (.at3, or .vag in entry layout)
};

// An ATRAC3 sound whose .at3 file has `size` bytes (a multiple of 16).
Sound atrac3(int size, char seed)
{
    return {true, riffBody(size, seed)};
}

// A VAG sound whose raw .vag file has `size` bytes (a multiple of 16, at least 48).
Sound vag(int size, char seed)
{
    return {false, SscfBuilder::vagEntry(pattern(size - 48, seed))};
}

// An archive holding the sounds in table order, padded with zeros to `total` bytes.
QByteArray archiveOf(const QList<Sound> &sounds, int total)
{
    SscfBuilder builder;
    for (const Sound &s : sounds) {
        if (s.atrac3)
            builder.atrac3(s.file);
        else
            builder.vag(s.file.mid(48), 22050);
    }
    QByteArray bytes = builder.build();
    if (total > bytes.size())
        bytes.append(QByteArray(total - bytes.size(), '\0'));
    qToLittleEndian(quint32(bytes.size()), bytes.data() + 16);
    return bytes;
}

// A sound file without `blocks` blocks before its last 16 bytes, its size field set as the
// raw shrink does (nothing for RIFF).
QByteArray shrunk(const Sound &s, int blocks)
{
    const int n = s.file.size() - 16 * blocks;
    QByteArray out = s.file.left(n - 16) + s.file.right(16);
    if (!s.atrac3)
        qToLittleEndian(quint32(n - 32), out.data());
    return out;
}

// The archive rebuilt from the sounds (each cut by its count, -1 for unchanged) at `size`.
QByteArray rebuiltArchive(const QByteArray &original, const QList<Sound> &sounds,
                          const QList<int> &cuts, int size)
{
    const int start = int(le32At(original, 60));
    const int first = int(le32At(original, start));
    QByteArray out = original.left(first);
    qToLittleEndian(quint32(size), out.data() + 16);
    for (int i = 0; i < sounds.size(); ++i) {
        qToLittleEndian(quint32(out.size()), out.data() + start + 4 * i);
        const QByteArray file = cuts[i] < 0 ? sounds[i].file : shrunk(sounds[i], cuts[i]);
        if (sounds[i].atrac3) {
            QByteArray header = original.mid(int(le32At(original, start + 4 * i)), 32);
            qToLittleEndian(quint32(file.size()), header.data());
            out += header;
        }
        out += file;
    }
    out.append(QByteArray(qMax(0, size - int(out.size())), '\0'));
    return out.left(size);
}

// Everything below the working directory: each file by its bytes, each folder as "folder".
QMap<QString, QByteArray> tree()
{
    QMap<QString, QByteArray> all;
    QDirIterator it(QStringLiteral("."), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        all.insert(path, QFileInfo(path).isDir() ? QByteArray("folder") : readFile(path));
    }
    return all;
}

// The regular files below `root`, by their paths from it, links neither listed nor entered.
QStringList filesBelow(const QString &root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    files.sort();
    return files;
}

// A folder of the user's that a link leads to: files named like what the tools write
// (a read-only one among them), an archive named like the one reduced, and one of its own.
bool makeUsersFolder(const QString &mine, const QString &archiveName)
{
    return writeFile(mine + "/notes.txt", "the user's own") &&
           writeFile(mine + "/0.vag", SscfBuilder::vagEntry(pattern(112, 7))) &&
           writeFile(mine + "/0.at3", riffBody(160, 8)) &&
           writeFile(mine + "/" + archiveName, "the user's archive") &&
           writeFile(mine + "/@VAG/0.vag", SscfBuilder::vagEntry(pattern(112, 9))) &&
           writeFile(mine + "/@ATRAC3/0.at3", riffBody(160, 10)) &&
           QFile::setPermissions(mine + "/0.vag",
                                 QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
}

bool makeFileOfSize(const QString &path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.resize(size);
}

} // namespace

class ShrinkSscfButtonTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void reducesToTheReferenceSize_data();
    void reducesToTheReferenceSize();
    void rateNeedsSixtyFourBits();
    void cutsFollowTheListingOrder();
    void aborts_data();
    void aborts();
    void cancelledReferenceSkipsOnlyThatArchive();
    void severalArchivesInOneRun();
    void staleCopyIsReplaced();
    void userFilesInShrinkedAreLeftAlone();
    void userFileInTheWayInShrinked();
    void readOnlyArchiveReduces();
    void failedExtractionIsAnError();
    void linksInAnOldExtractionFolderAreNotFollowed();
    void cancelledArchiveDialog_data();
    void cancelledArchiveDialog();
    void refusesItsOwnWorkFiles_data();
    void refusesItsOwnWorkFiles();
    void linkedWorkFoldersAreReplaced_data();
    void linkedWorkFoldersAreReplaced();
    void stuckLinkIsNamed_data();
    void stuckLinkIsNamed();
    void replaceableLinkIsNotBlamed();
    void pickedThroughReplacedLinks_data();
    void pickedThroughReplacedLinks();
    void boxesShowNamesAsWritten_data();
    void boxesShowNamesAsWritten();

private:
    // Writes `archive` as "in/" + `name` and a reference of `referenceSize` bytes as
    // "ref/r.SSCF", and has the script pick them.
    bool pickArchive(ModalScript &script, const QString &name, const QByteArray &archive,
                     qint64 referenceSize);
    // Clicks "Shrink sscf files" and checks that the script answered every dialog.
    void run(ModalScript &script);
    // "REDUCED/a.SSCF" as the same run gives it in a fresh working directory; empty when that
    // run did not end as a success.
    QByteArray reducedElsewhere(const QByteArray &archive, qint64 referenceSize);

    std::unique_ptr<WorkDir> work;
    std::unique_ptr<txa_ui> window;
};

void ShrinkSscfButtonTest::init()
{
    work = std::make_unique<WorkDir>();
    window = std::make_unique<txa_ui>();
    window->show();
}

void ShrinkSscfButtonTest::cleanup()
{
    window.reset();
    work.reset();
}

bool ShrinkSscfButtonTest::pickArchive(ModalScript &script, const QString &name,
                                       const QByteArray &archive, qint64 referenceSize)
{
    script.chooseFiles({work->path("in/" + name)}).chooseFile(work->path("ref/r.SSCF"));
    return writeFile("in/" + name, archive) && makeFileOfSize("ref/r.SSCF", referenceSize);
}

void ShrinkSscfButtonTest::run(ModalScript &script)
{
    QVERIFY(clickButton(window.get(), "shrinkSSCF"));
    QVERIFY2(script.finished(), qPrintable(script.report()));
}

QByteArray ShrinkSscfButtonTest::reducedElsewhere(const QByteArray &archive, qint64 referenceSize)
{
    const WorkDir fresh;
    ModalScript script;
    script.chooseFile(fresh.path("in/a.SSCF")).chooseFile(fresh.path("ref/r.SSCF"));
    if (!writeFile("in/a.SSCF", archive) || !makeFileOfSize("ref/r.SSCF", referenceSize) ||
        !clickButton(window.get(), "shrinkSSCF") || !script.finished() || script.seen.size() != 2)
        return QByteArray();
    return readFile("REDUCED/a.SSCF");
}

void ShrinkSscfButtonTest::reducesToTheReferenceSize_data()
{
    QTest::addColumn<int>("referenceSize");
    QTest::addColumn<QList<int>>("cuts");
    // 10,000 bytes over a folder of 800,048 bytes: rate 125.
    QTest::newRow("excess 10000") << 990000 << QList<int>{157, 235, 233, -1};
    // 10,001 bytes over: rate 126; the block total ends at 626.
    QTest::newRow("excess 10001") << 989999 << QList<int>{158, 237, 231, -1};
}

void ShrinkSscfButtonTest::reducesToTheReferenceSize()
{
    QFETCH(int, referenceSize);
    QFETCH(QList<int>, cuts);
    const QList<Sound> sounds = {atrac3(200000, 1), atrac3(300000, 2), vag(300000, 3), vag(48, 4)};
    const QByteArray original = archiveOf(sounds, 1000000);
    ModalScript script;
    QVERIFY(pickArchive(script, "bgm.SSCF", original, referenceSize));
    run(script);

    QCOMPARE(script.seen.size(), 2);
    QCOMPARE(script.seen[0].title, QStringLiteral("Select SSCF files to shrink"));
    QCOMPARE(script.seen[0].filters, QStringList({"SSCF (*.SSCF)", "All files (*.*)"}));
    QCOMPARE(script.seen[1].title,
             QStringLiteral("Tell which file you wish bgm.SSCF to be the same size as"));
    const QByteArray reduced = readFile("REDUCED/bgm.SSCF");
    QCOMPARE(reduced.size(), referenceSize);
    QCOMPARE(reduced, rebuiltArchive(original, sounds, cuts, referenceSize));
    QCOMPARE(readFile("in/bgm.SSCF"), original);
    QVERIFY(!QFileInfo::exists("SSCF - bgm.SSCF"));
    QVERIFY(!QFileInfo::exists("SHRINKED"));
    QVERIFY(!QFileInfo::exists("cache.tmp"));
    QVERIFY(QFile::permissions("REDUCED/bgm.SSCF") & QFile::WriteOwner);
}

// 500,000 bytes over a folder of 2,800,000: the product 5,000,000,000 needs 64 bits; the
// rate is 1786 and the one sound loses exactly the excess.
void ShrinkSscfButtonTest::rateNeedsSixtyFourBits()
{
    const QList<Sound> sounds = {atrac3(2800000, 5)};
    const QByteArray original = archiveOf(sounds, 0);
    const int referenceSize = original.size() - 500000;
    ModalScript script;
    QVERIFY(pickArchive(script, "big.SSCF", original, referenceSize));
    run(script);

    QCOMPARE(readFile("REDUCED/big.SSCF"),
             rebuiltArchive(original, sounds, {31250}, referenceSize));
}

// Twelve VAG sounds are cut in the order 0, 1, 10, 11, 2, ...: an excess of 40 bytes takes
// one block from each of sounds 0, 1 and 10, and sound 2 stays whole.
void ShrinkSscfButtonTest::cutsFollowTheListingOrder()
{
    QList<Sound> sounds;
    for (int i = 0; i < 12; ++i)
        sounds.append(vag(1600, char(i)));
    const QByteArray original = archiveOf(sounds, 0);
    // Folder total 19,200 and an excess of 40: rate 21, 4 bytes (one block) a file.
    const int referenceSize = original.size() - 40;
    ModalScript script;
    QVERIFY(pickArchive(script, "v.SSCF", original, referenceSize));
    run(script);

    QList<int> cuts(12, -1);
    cuts[0] = cuts[1] = cuts[10] = 1;
    QCOMPARE(readFile("REDUCED/v.SSCF"), rebuiltArchive(original, sounds, cuts, referenceSize));
}

void ShrinkSscfButtonTest::aborts_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<int>("referenceSize");
    QTest::addColumn<QString>("message");

    const QByteArray noSounds = SscfBuilder().emptySlot().absentVag().build();
    QTest::newRow("no sounds") << noSounds << 5 << "Unable to reduce a.SSCF";
    // The empty test comes before the sizes are compared.
    QTest::newRow("no sounds, reference larger")
        << noSounds << int(noSounds.size()) + 1000 << "Unable to reduce a.SSCF";
    const QByteArray two = archiveOf({vag(160, 1), vag(160, 2)}, 0);
    QTest::newRow("reference as large")
        << two << int(two.size()) << "a.SSCF is already tinier than r.SSCF";
    QTest::newRow("reference larger")
        << two << int(two.size()) + 1000 << "a.SSCF is already tinier than r.SSCF";
    // The first sound is cut by at least half its size: too short for the cut.
    QTest::newRow("sound too short")
        << two << int(two.size()) - 320 << "An error occured while reducing a.SSCF";
    // Only an ATRAC3 sound of no bytes: nothing to cut from.
    const QByteArray emptyAtrac3 = SscfBuilder().raw(QByteArray(32, '\0'), "RIFF").build();
    QTest::newRow("empty sounds") << emptyAtrac3 << 16 << "An error occured while reducing a.SSCF";
    // A table of 257 slots is refused by the extraction, which leaves both sound folders empty.
    QByteArray refused = two;
    setLe32(refused, 64, 80 + 257 * 4);
    QTest::newRow("refused table") << refused << 5 << "Unable to reduce a.SSCF";
}

void ShrinkSscfButtonTest::aborts()
{
    QFETCH(QByteArray, archive);
    QFETCH(int, referenceSize);
    QFETCH(QString, message);
    ModalScript script;
    QVERIFY(pickArchive(script, "a.SSCF", archive, referenceSize));
    script.pressOk();
    run(script);

    QCOMPARE(script.seen.size(), 3);
    QCOMPARE(script.seen[2].className, QStringLiteral("QMessageBox"));
    QCOMPARE(script.seen[2].title, QStringLiteral("Aborted"));
    QCOMPARE(script.seen[2].text, message);
    QCOMPARE(script.seen[2].parent, window.get());
    // Whatever failed, nothing is left behind and the archive is untouched.
    QCOMPARE(readFile("in/a.SSCF"), archive);
    QCOMPARE(QDir(work->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList({"in", "ref"}));
}

void ShrinkSscfButtonTest::cancelledReferenceSkipsOnlyThatArchive()
{
    const QList<Sound> sounds = {vag(1600, 1), vag(1600, 2)};
    const QByteArray original = archiveOf(sounds, 0);
    QVERIFY(writeFile("in/a.SSCF", original));
    QVERIFY(writeFile("in/b.SSCF", original));
    QVERIFY(makeFileOfSize("ref/r.SSCF", original.size() - 32));

    ModalScript script;
    script.chooseFiles({work->path("in/a.SSCF"), work->path("in/b.SSCF")})
        .cancel()
        .chooseFile(work->path("ref/r.SSCF"));
    run(script);

    QCOMPARE(script.seen.size(), 3);
    QCOMPARE(script.seen[2].title,
             QStringLiteral("Tell which file you wish b.SSCF to be the same size as"));
    QVERIFY(!QFileInfo::exists("REDUCED/a.SSCF"));
    QCOMPARE(QFileInfo("REDUCED/b.SSCF").size(), original.size() - 32);
}

void ShrinkSscfButtonTest::severalArchivesInOneRun()
{
    const QList<Sound> first = {vag(1600, 1), atrac3(800, 2)};
    const QList<Sound> second = {atrac3(3200, 3)};
    const QByteArray a = archiveOf(first, 0);
    const QByteArray b = archiveOf(second, 0);
    QVERIFY(writeFile("in/a.SSCF", a));
    QVERIFY(writeFile("in/b.SSCF", b));
    QVERIFY(makeFileOfSize("ref/ra.SSCF", a.size() - 64));
    QVERIFY(makeFileOfSize("ref/rb.SSCF", b.size() - 100));

    ModalScript script;
    script.chooseFiles({work->path("in/a.SSCF"), work->path("in/b.SSCF")})
        .chooseFile(work->path("ref/ra.SSCF"))
        .chooseFile(work->path("ref/rb.SSCF"));
    run(script);

    QCOMPARE(QFileInfo("REDUCED/a.SSCF").size(), a.size() - 64);
    QCOMPARE(QFileInfo("REDUCED/b.SSCF").size(), b.size() - 100);
    // Each archive has its own rate: b's one sound loses ceil(100 / 16) = 7 blocks.
    QCOMPARE(readFile("REDUCED/b.SSCF"), rebuiltArchive(b, second, {7}, b.size() - 100));
}

void ShrinkSscfButtonTest::staleCopyIsReplaced()
{
    const QList<Sound> sounds = {vag(1600, 1), vag(1600, 2)};
    const QByteArray original = archiveOf(sounds, 0);
    QVERIFY(writeFile("REDUCED/a.SSCF", QByteArray(5000, '\x7f')));

    ModalScript script;
    QVERIFY(pickArchive(script, "a.SSCF", original, original.size() - 32));
    run(script);

    QCOMPARE(readFile("REDUCED/a.SSCF"),
             rebuiltArchive(original, sounds, {1, 1}, original.size() - 32));
}

// A file the user shrank earlier stays in "SHRINKED" and never takes a sound's place.
void ShrinkSscfButtonTest::userFilesInShrinkedAreLeftAlone()
{
    // The excess is covered after sounds 0 and 1; sound 2 is not cut.
    const QList<Sound> sounds = {vag(1600, 1), vag(1600, 2), vag(1600, 3)};
    const QByteArray original = archiveOf(sounds, 0);
    QVERIFY(writeFile("SHRINKED/2.vag", "the user's own"));

    ModalScript script;
    QVERIFY(pickArchive(script, "a.SSCF", original, original.size() - 32));
    run(script);

    QCOMPARE(readFile("SHRINKED/2.vag"), QByteArray("the user's own"));
    QCOMPARE(readFile("REDUCED/a.SSCF"),
             rebuiltArchive(original, sounds, {1, 1, -1}, original.size() - 32));
}

// A file in "SHRINKED" named like a sound to cut (an earlier "Shrink sound files" output) would
// be written over and moved away: the archive is not reduced, and the file stays.
void ShrinkSscfButtonTest::userFileInTheWayInShrinked()
{
    const QList<Sound> sounds = {vag(1600, 1), vag(1600, 2), vag(1600, 3)};
    const QByteArray original = archiveOf(sounds, 0);
    QVERIFY(writeFile("SHRINKED/1.vag", "the user's own"));

    ModalScript script;
    QVERIFY(pickArchive(script, "a.SSCF", original, original.size() - 32));
    script.pressOk();
    const QMap<QString, QByteArray> before = tree();
    run(script);

    QCOMPARE(script.seen.size(), 3);
    QCOMPARE(script.seen[2].text, QStringLiteral("An error occured while reducing a.SSCF: "
                                                 "SHRINKED/1.vag is in the way; move it away "
                                                 "first"));
    QCOMPARE(readFile("SHRINKED/1.vag"), QByteArray("the user's own"));
    QCOMPARE(tree(), before);
}

// The extraction only reads, and the copy in "REDUCED" is given the owner's write right: a
// read-only archive reduces, and stays as it was.
void ShrinkSscfButtonTest::readOnlyArchiveReduces()
{
    const QList<Sound> sounds = {vag(1600, 1), atrac3(1600, 2)};
    const QByteArray original = archiveOf(sounds, 0);
    ModalScript script;
    QVERIFY(pickArchive(script, "a.SSCF", original, original.size() - 48));
    QVERIFY(QFile::setPermissions("in/a.SSCF", QFile::ReadOwner | QFile::ReadGroup));
    run(script);

    // 48 bytes over 3,200: rate 150; the ATRAC3 sound, cut first, loses 2 blocks, the VAG
    // sound the one block still missing.
    QCOMPARE(readFile("REDUCED/a.SSCF"),
             rebuiltArchive(original, sounds, {1, 2}, original.size() - 48));
    QVERIFY(QFile::permissions("REDUCED/a.SSCF") & QFile::WriteOwner);
    QCOMPARE(readFile("in/a.SSCF"), original);
    QVERIFY(!(QFile::permissions("in/a.SSCF") & QFile::WriteOwner));
}

// An extraction that fails while an earlier extraction folder still holds a sound: the empty
// test does not hold, so the failure is the archive's error; the folder is removed all the same.
void ShrinkSscfButtonTest::failedExtractionIsAnError()
{
    QByteArray archive = archiveOf({vag(160, 1), vag(160, 2)}, 0);
    setLe32(archive, 64, 80 + 257 * 4);
    QVERIFY(writeFile("SSCF - a.SSCF/@VAG/0.vag", vag(160, 3).file));

    ModalScript script;
    QVERIFY(pickArchive(script, "a.SSCF", archive, archive.size() - 32));
    script.pressOk();
    run(script);

    QCOMPARE(script.seen.size(), 3);
    QCOMPARE(script.seen[2].text, QStringLiteral("An error occured while reducing a.SSCF"));
    QCOMPARE(readFile("in/a.SSCF"), archive);
    QCOMPARE(QDir(work->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList({"in", "ref"}));
}

// An extraction folder left from before holds links to the user's own sound folder and to a
// read-only file in it. They are neither measured nor followed: the archive reduces as if they
// were not there, and the user's files keep their bytes and their rights.
void ShrinkSscfButtonTest::linksInAnOldExtractionFolderAreNotFollowed()
{
    const QList<Sound> sounds = {vag(1600, 1), vag(1600, 2)};
    const QByteArray original = archiveOf(sounds, 0);
    QVERIFY(makeFileOfSize("mine/big.vag", 1000000));
    QVERIFY(writeFile("mine/notes.txt", "the user's own"));
    QVERIFY(QFile::setPermissions("mine/notes.txt", QFile::ReadOwner | QFile::ReadGroup));
    const QFile::Permissions rights = QFile::permissions("mine/notes.txt");
    QVERIFY(QDir().mkdir("SSCF - a.SSCF"));
    QVERIFY(QFile::link(work->path("mine"), "SSCF - a.SSCF/mine"));
    QVERIFY(QFile::link(work->path("mine/notes.txt"), "SSCF - a.SSCF/notes.txt"));

    // 320 bytes over 3,200 bytes of sounds: 10 blocks from each.
    ModalScript script;
    QVERIFY(pickArchive(script, "a.SSCF", original, original.size() - 320));
    run(script);

    QCOMPARE(script.seen.size(), 2);
    QCOMPARE(readFile("REDUCED/a.SSCF"),
             rebuiltArchive(original, sounds, {10, 10}, original.size() - 320));
    QVERIFY(!QFileInfo::exists("SSCF - a.SSCF"));
    QCOMPARE(readFile("mine/big.vag"), QByteArray(1000000, '\0'));
    QCOMPARE(readFile("mine/notes.txt"), QByteArray("the user's own"));
    QCOMPARE(QFile::permissions("mine/notes.txt"), rights);
}

void ShrinkSscfButtonTest::cancelledArchiveDialog_data()
{
    QTest::addColumn<bool>("userFile");
    QTest::newRow("empty REDUCED") << false;
    QTest::newRow("REDUCED holding a file") << true;
}

// Cancelling the archive dialog does nothing but remove "REDUCED" if it is empty.
void ShrinkSscfButtonTest::cancelledArchiveDialog()
{
    QFETCH(bool, userFile);
    QVERIFY(QDir().mkdir("REDUCED"));
    if (userFile)
        QVERIFY(writeFile("REDUCED/mine.SSCF", "mine"));

    ModalScript script;
    script.cancel();
    run(script);

    QCOMPARE(script.seen.size(), 1);
    QCOMPARE(QFileInfo::exists("REDUCED"), userFile);
    if (userFile)
        QCOMPARE(readFile("REDUCED/mine.SSCF"), QByteArray("mine"));
}

// An archive that reducing would write over or remove is refused right after its reference
// dialog, and nothing is made or removed. Its sounds are VAG sounds only, so the cut reaches
// "0.vag", whose shortened copy goes to "SHRINKED/0.vag".
void ShrinkSscfButtonTest::refusesItsOwnWorkFiles_data()
{
    QTest::addColumn<QString>("archive");  // where it lies and is picked
    QTest::addColumn<QString>("hardLink"); // a hard link to it, if any
    QTest::newRow("an earlier output in REDUCED") << "REDUCED/a.SSCF" << QString();
    QTest::newRow("inside its extraction folder") << "SSCF - a.SSCF/keep/a.SSCF" << QString();
    QTest::newRow("inside SHRINKED, named like a sound") << "SHRINKED/0.vag" << QString();
#ifdef Q_OS_UNIX
    QTest::newRow("a hard link to it in SHRINKED") << "in/0.vag"
                                                   << "SHRINKED/0.vag";
#endif
    QTest::newRow("named cache.tmp in the working directory") << "cache.tmp" << QString();
}

void ShrinkSscfButtonTest::refusesItsOwnWorkFiles()
{
    QFETCH(QString, archive);
    QFETCH(QString, hardLink);
    const QByteArray original = archiveOf({vag(1600, 1), vag(1600, 2)}, 0);
    QVERIFY(writeFile(archive, original));
    QVERIFY(makeFileOfSize("ref/r.SSCF", original.size() - 32));
#ifdef Q_OS_UNIX
    if (!hardLink.isEmpty()) {
        QVERIFY(QDir().mkpath(QFileInfo(hardLink).path()));
        QCOMPARE(::link(qPrintable(archive), qPrintable(hardLink)), 0);
    }
#endif
    const QMap<QString, QByteArray> before = tree();

    ModalScript script;
    script.chooseFile(work->path(archive)).chooseFile(work->path("ref/r.SSCF")).pressOk();
    run(script);

    const QString name = QFileInfo(archive).fileName();
    QCOMPARE(script.seen.size(), 3);
    QCOMPARE(script.seen[1].title, "Tell which file you wish " + name + " to be the same size as");
    QCOMPARE(script.seen[2].className, QStringLiteral("QMessageBox"));
    QCOMPARE(script.seen[2].title, QStringLiteral("Aborted"));
    QCOMPARE(script.seen[2].text, "An error occured while reducing " + name +
                                      ": it lies among the files this tool rewrites; move it "
                                      "elsewhere first");
    QCOMPARE(tree(), before);
}

void ShrinkSscfButtonTest::linkedWorkFoldersAreReplaced_data()
{
    QTest::addColumn<QString>("link"); // a link to the user's folder "mine"
    QTest::newRow("the extraction folder") << "SSCF - a.SSCF";
    QTest::newRow("its @VAG folder") << "SSCF - a.SSCF/@VAG";
    QTest::newRow("its @ATRAC3 folder") << "SSCF - a.SSCF/@ATRAC3";
    QTest::newRow("REDUCED") << "REDUCED";
}

// A link where the tool makes one of its folders leads to a folder of the user's, which holds
// a read-only sound named like one that the extraction writes, an archive named like the one
// reduced, and files of its own. The link goes, the tool works in a real folder of its own,
// and the user's folder keeps every file's name, bytes and rights, with nothing added.
void ShrinkSscfButtonTest::linkedWorkFoldersAreReplaced()
{
#ifndef Q_OS_UNIX
    QSKIP("links made as on POSIX");
#else
    QFETCH(QString, link);
    const QList<Sound> sounds = {vag(1600, 1), atrac3(1600, 2)};
    const QByteArray original = archiveOf(sounds, 0);
    const int referenceSize = original.size() - 48;
    const QByteArray expected = reducedElsewhere(original, referenceSize);
    QCOMPARE(expected, rebuiltArchive(original, sounds, {1, 2}, referenceSize));

    QVERIFY(writeFile("mine/notes.txt", "the user's own"));
    QVERIFY(writeFile("mine/0.vag", vag(160, 7).file));
    QVERIFY(writeFile("mine/0.at3", atrac3(160, 8).file));
    QVERIFY(writeFile("mine/a.SSCF", "the user's archive"));
    QVERIFY(writeFile("mine/@VAG/0.vag", vag(160, 9).file));
    QVERIFY(QFile::setPermissions("mine/0.vag",
                                  QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    QVERIFY(QDir().mkpath(QFileInfo(link).path()));
    QVERIFY(QFile::link(work->path("mine"), link));
    const QStringList mine = treeState("mine");

    ModalScript script;
    QVERIFY(pickArchive(script, "a.SSCF", original, referenceSize));
    run(script);

    QCOMPARE(script.seen.size(), 2);
    QCOMPARE(treeState("mine"), mine);
    QCOMPARE(entryKind("REDUCED"), QStringLiteral("folder"));
    QCOMPARE(entryKind("REDUCED/a.SSCF"), QStringLiteral("file"));
    QCOMPARE(readFile("REDUCED/a.SSCF"), expected);
    QCOMPARE(entryKind("SSCF - a.SSCF"), QStringLiteral("none"));
    QCOMPARE(readFile("in/a.SSCF"), original);
    QCOMPARE(QDir(work->path())
                 .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System, QDir::Name),
             QStringList({"REDUCED", "in", "mine", "ref"}));
#endif
}

void ShrinkSscfButtonTest::stuckLinkIsNamed_data()
{
    QTest::addColumn<QString>("link");            // a link to the user's folder
    QTest::addColumn<QString>("frozen");          // the folder whose names cannot change
    QTest::addColumn<QStringList>("realFolders"); // made beforehand, so that the run gets there
    QTest::newRow("the extraction folder") << "SSCF - x.SSCF"
                                           << "." << QStringList();
    QTest::newRow("its @VAG folder") << "SSCF - x.SSCF/@VAG"
                                     << "SSCF - x.SSCF" << QStringList{"SSCF - x.SSCF/@ATRAC3"};
    QTest::newRow("SHRINKED") << "SHRINKED"
                              << "." << QStringList{"SSCF - x.SSCF"};
    QTest::newRow("REDUCED") << "REDUCED"
                             << "." << QStringList{"SSCF - x.SSCF", "SHRINKED"};
}

// A link to a folder of the user's stands where the tool makes one of its folders, in a folder
// whose names cannot change (as another user's or a sticky shared one is): the link cannot be
// replaced. The archive is not reduced, the box names the link, nothing is written where it
// leads, and no sound is left behind in the tool's own folders.
void ShrinkSscfButtonTest::stuckLinkIsNamed()
{
#ifndef Q_OS_UNIX
    QSKIP("links made as on POSIX");
#else
    QFETCH(QString, link);
    QFETCH(QString, frozen);
    QFETCH(QStringList, realFolders);
    QTemporaryDir user;
    QVERIFY(user.isValid());
    const QString mine = user.filePath("mine");
    QVERIFY(makeUsersFolder(mine, "x.SSCF"));
    const QList<Sound> sounds = {vag(1600, 1), atrac3(1600, 2)};
    const QByteArray original = archiveOf(sounds, 0);
    ModalScript script;
    QVERIFY(pickArchive(script, "x.SSCF", original, original.size() - 48));
    script.pressOk();
    QVERIFY(makeLink(mine, link));
    for (const QString &folder : realFolders)
        QVERIFY(QDir().mkpath(folder));
    const QStringList userBefore = treeState(mine);
    const QByteArray reference = readFile("ref/r.SSCF");
    ImmutableFolder frozenFolder(work->path(frozen));
    REQUIRE_IMMUTABLE(frozenFolder);
    run(script);

    QCOMPARE(script.seen.size(), 3);
    QCOMPARE(script.seen[2].className, QStringLiteral("QMessageBox"));
    QCOMPARE(script.seen[2].title, QStringLiteral("Aborted"));
    QCOMPARE(script.seen[2].text, "An error occured while reducing x.SSCF: " + link +
                                      " is a link that cannot be replaced; move it away first");
    QCOMPARE(treeState(mine), userBefore);
    QCOMPARE(entryState(link), "link to " + mine);
    QCOMPARE(readFile("in/x.SSCF"), original);
    QCOMPARE(readFile("ref/r.SSCF"), reference);
    QCOMPARE(filesBelow(work->path()), QStringList({"in/x.SSCF", "ref/r.SSCF"}));
#endif
}

// A link at "SHRINKED" that the tool can replace is never the cause of a failure: a sound too
// short for its cut fails the run with the plain message, and the user's folder behind the link
// keeps every file.
void ShrinkSscfButtonTest::replaceableLinkIsNotBlamed()
{
    QTemporaryDir user;
    QVERIFY(user.isValid());
    QVERIFY(writeFile(user.filePath("notes.txt"), "the user's own"));
    const QStringList userBefore = treeState(user.path());
    QVERIFY(makeLink(user.path(), "SHRINKED"));
    const QByteArray two = archiveOf({vag(160, 1), vag(160, 2)}, 0);

    ModalScript script;
    QVERIFY(pickArchive(script, "a.SSCF", two, int(two.size()) - 320));
    script.pressOk();
    run(script);

    QCOMPARE(script.seen.size(), 3);
    QCOMPARE(script.seen[2].text, QStringLiteral("An error occured while reducing a.SSCF"));
    QCOMPARE(treeState(user.path()), userBefore);
    QCOMPARE(readFile("in/a.SSCF"), two);
}

void ShrinkSscfButtonTest::pickedThroughReplacedLinks_data()
{
    QTest::addColumn<QString>("link");      // a link to the user's folder, which the tool replaces
    QTest::addColumn<bool>("archiveThere"); // the archive lies there, or else the reference
    QTest::newRow("the reference, through SSCF - a.SSCF") << "SSCF - a.SSCF" << false;
    QTest::newRow("the archive, through SSCF - a.SSCF") << "SSCF - a.SSCF" << true;
    QTest::newRow("the archive, through SHRINKED") << "SHRINKED" << true;
    QTest::newRow("the archive, through REDUCED") << "REDUCED" << true;
}

// The archive or its reference is picked through a link where the tool makes one of its
// folders. The link is replaced, nothing behind it is touched, and the archive is reduced as
// when both are picked where they lie.
void ShrinkSscfButtonTest::pickedThroughReplacedLinks()
{
#ifndef Q_OS_UNIX
    QSKIP("links made as on POSIX");
#else
    QFETCH(QString, link);
    QFETCH(bool, archiveThere);
    const QList<Sound> sounds = {vag(1600, 1), atrac3(1600, 2)};
    const QByteArray original = archiveOf(sounds, 0);
    const int referenceSize = original.size() - 48;
    const QByteArray expected = reducedElsewhere(original, referenceSize);
    QCOMPARE(expected, rebuiltArchive(original, sounds, {1, 2}, referenceSize));

    QTemporaryDir user;
    QVERIFY(user.isValid());
    const QString mine = user.filePath("mine");
    QVERIFY(makeUsersFolder(mine, "a.SSCF"));
    QVERIFY(writeFile(archiveThere ? mine + "/a.SSCF" : "in/a.SSCF", original));
    QVERIFY(makeFileOfSize(archiveThere ? "ref/r.SSCF" : mine + "/r.SSCF", referenceSize));
    QVERIFY(makeLink(mine, link));
    const QStringList userBefore = treeState(mine);

    ModalScript script;
    script.chooseFile(work->path(archiveThere ? link + "/a.SSCF" : "in/a.SSCF"))
        .chooseFile(work->path(archiveThere ? "ref/r.SSCF" : link + "/r.SSCF"));
    run(script);

    QCOMPARE(script.seen.size(), 2);
    QCOMPARE(treeState(mine), userBefore);
    QCOMPARE(entryKind("REDUCED/a.SSCF"), QStringLiteral("file"));
    QCOMPARE(readFile("REDUCED/a.SSCF"), expected);
    QCOMPARE(QDir(work->path())
                 .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System, QDir::Name),
             QStringList({"REDUCED", archiveThere ? "ref" : "in"}));
    if (!archiveThere)
        QCOMPARE(readFile("in/a.SSCF"), original);
#endif
}

// Names and a working folder that HTML would take for markup: every box shows them as written,
// its text unchanged.
void ShrinkSscfButtonTest::boxesShowNamesAsWritten_data()
{
    QTest::addColumn<QString>("archiveAt"); // where the archive lies in the working folder
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<int>("referenceSize");
    QTest::addColumn<bool>("leftoverCache"); // an earlier run's "cache.tmp" holds another archive
    // %1 stands for the archive's name, %2 for the reference's, %3 for the path of "cache.tmp".
    QTest::addColumn<QString>("message");

    const QString name = QStringLiteral("<i>R&amp;D x.SSCF");
    const QByteArray noSounds = SscfBuilder().emptySlot().absentVag().build();
    const QByteArray two = archiveOf({vag(160, 1), vag(160, 2)}, 0);
    QTest::newRow("no sounds") << "in/" + name << noSounds << 5 << false << "Unable to reduce %1";
    QTest::newRow("reference larger")
        << "in/" + name << two << int(two.size()) + 1000 << false << "%1 is already tinier than %2";
    QTest::newRow("sound too short") << "in/" + name << two << int(two.size()) - 320 << false
                                     << "An error occured while reducing %1";
    QTest::newRow("among its own work files")
        << "REDUCED/" + name << two << int(two.size()) - 32 << false
        << "An error occured while reducing %1: it lies among the files this tool rewrites; "
           "move it elsewhere first";
    QTest::newRow("cache.tmp held, markup in the path only")
        << "in/a.SSCF" << two << int(two.size()) - 32 << true
        << "An error occured while reducing %1: %3 from an earlier run holds an archive; put it "
           "back or move it away first";
}

void ShrinkSscfButtonTest::boxesShowNamesAsWritten()
{
    QFETCH(QString, archiveAt);
    QFETCH(QByteArray, archive);
    QFETCH(int, referenceSize);
    QFETCH(bool, leftoverCache);
    QFETCH(QString, message);
    // Two folders deep: "<b>x<" and "b>&amp;".
    QVERIFY(QDir().mkpath("<b>x</b>&amp;"));
    QVERIFY(QDir::setCurrent("<b>x</b>&amp;"));
    const QString reference = QStringLiteral("ref/<u>r &lt;2&gt;.SSCF");
    QVERIFY(writeFile(archiveAt, archive));
    QVERIFY(makeFileOfSize(reference, referenceSize));
    if (leftoverCache)
        QVERIFY(writeFile("cache.tmp", "an archive of an earlier run"));

    ModalScript script;
    script.chooseFile(QDir::current().absoluteFilePath(archiveAt))
        .chooseFile(QDir::current().absoluteFilePath(reference))
        .pressOk();
    run(script);

    const QString text = QString(message)
                             .replace("%1", QFileInfo(archiveAt).fileName())
                             .replace("%2", QFileInfo(reference).fileName())
                             .replace("%3", QFileInfo("cache.tmp").absoluteFilePath());
    QCOMPARE(script.seen.size(), 3);
    QCOMPARE(script.seen[2].title, QStringLiteral("Aborted"));
    QCOMPARE(script.seen[2].text, text);
    QCOMPARE(script.seen[2].shown, text);
    QCOMPARE(script.seen[2].parent, window.get());
    QCOMPARE(readFile(archiveAt), archive);
    if (leftoverCache)
        QCOMPARE(readFile("cache.tmp"), QByteArray("an archive of an earlier run"));
}

QTEST_MAIN(ShrinkSscfButtonTest)
#include "tst_shrink_sscf_button.moc"
