#include "sound/remove_dir.h"
#include "txa_ui.h"
#include "work_dir.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QtTest>

#ifdef Q_OS_UNIX
#include "../faults/fault_child.h"
#include <sys/stat.h>
#endif

// Measuring and removing the work folders of the archive shrinker.
class FolderUtilitiesTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void sizeOfTree();
    void sizeOfMissingOrEmptyFolder();
    void hiddenFileNotCounted();
    void totalWrapsAt32Bits();
    void removeTree();
    void removeMissingFolder();
    void removeMakesReadOnlyFilesGo();
    void hiddenFileKeepsItsFolder();
    void sizeCountsNothingBehindLinks_data();
    void sizeCountsNothingBehindLinks();
    void removeLeavesWhatLinksLeadTo_data();
    void removeLeavesWhatLinksLeadTo();
    void removeLeavesRightsOfHardLinkedFiles_data();
    void removeLeavesRightsOfHardLinkedFiles();

private:
    int dirSize(const QString &dir);
    void makeTree();
    void linkData();
    // makeTree(), a folder "outside" that the links lead to, and the links of the row.
    void makeTreeWithLinks();

    std::unique_ptr<WorkDir> work;
    std::unique_ptr<txa_ui> window;
};

void FolderUtilitiesTest::init()
{
    work = std::make_unique<WorkDir>();
    window = std::make_unique<txa_ui>();
}

void FolderUtilitiesTest::cleanup()
{
    window.reset();
    work.reset();
}

int FolderUtilitiesTest::dirSize(const QString &dir)
{
    int size = -1;
    QMetaObject::invokeMethod(window.get(), "getDirSize", Q_RETURN_ARG(int, size),
                              Q_ARG(QString, dir));
    return size;
}

// A holds a 100-byte file x and a folder B; B holds a 20-byte file y and an empty file z.
void FolderUtilitiesTest::makeTree()
{
    QVERIFY(writeFile("A/x", QByteArray(100, 'x')));
    QVERIFY(writeFile("A/B/y", QByteArray(20, 'y')));
    QVERIFY(writeFile("A/B/z", QByteArray()));
}

void FolderUtilitiesTest::sizeOfTree()
{
    makeTree();
    QCOMPARE(dirSize("A"), 120);
    QCOMPARE(dirSize(work->path("A")), 120);
    QCOMPARE(dirSize("A/B"), 20);
}

void FolderUtilitiesTest::sizeOfMissingOrEmptyFolder()
{
    QCOMPARE(dirSize("nowhere"), 0);
    QVERIFY(QDir().mkdir("empty"));
    QCOMPARE(dirSize("empty"), 0);
}

void FolderUtilitiesTest::hiddenFileNotCounted()
{
    makeTree();
    QVERIFY(writeFile("A/.hidden", QByteArray(1000, 'h')));
    QCOMPARE(dirSize("A"), 120);
}

// Sparse files: the sizes count, the disk holds almost nothing.
void FolderUtilitiesTest::totalWrapsAt32Bits()
{
    const qint64 big = (qint64(1) << 31) + (qint64(1) << 30);
    QVERIFY(QDir().mkdir("big"));
    QFile file("big/sparse");
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(big));
    file.close();
    QVERIFY(writeFile("big/small", QByteArray(16, 's')));
    const int size = dirSize("big");
    QVERIFY(size < 0);
    QCOMPARE(quint32(size), quint32(big + 16));
}

void FolderUtilitiesTest::removeTree()
{
    makeTree();
    QVERIFY(removeDir("A"));
    QVERIFY(!QFileInfo::exists("A"));
    QVERIFY(QDir().mkdir("empty"));
    QVERIFY(removeDir("empty"));
    QVERIFY(!QFileInfo::exists("empty"));
}

void FolderUtilitiesTest::removeMissingFolder()
{
    QVERIFY(removeDir("nowhere"));
    QVERIFY(QDir(work->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

void FolderUtilitiesTest::removeMakesReadOnlyFilesGo()
{
    makeTree();
    QVERIFY(QFile::setPermissions("A/B/y", QFile::ReadOwner | QFile::ReadGroup));
    QVERIFY(removeDir("A"));
    QVERIFY(!QFileInfo::exists("A"));
}

void FolderUtilitiesTest::hiddenFileKeepsItsFolder()
{
    makeTree();
    QVERIFY(writeFile("A/B/.hidden", "h"));
    QVERIFY(removeDir("A"));
    // The listing leaves the hidden file out, so B and A stay; everything else is gone.
    QVERIFY(QFileInfo::exists("A/B/.hidden"));
    QVERIFY(!QFileInfo::exists("A/x"));
    QVERIFY(!QFileInfo::exists("A/B/y"));
    QVERIFY(!QFileInfo::exists("A/B/z"));
}

// Each file and folder under "outside" with its rights and, for a file, its bytes' digest.
static QStringList outsideState()
{
    QStringList state;
    QDirIterator it(QStringLiteral("outside"),
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        state << path + u' ' + QString::number(int(info.permissions()), 16) + u' ' +
                     (info.isDir()
                          ? QStringLiteral("folder")
                          : QString::fromLatin1(
                                QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha1)
                                    .toHex()));
    }
    state.sort();
    return state;
}

void FolderUtilitiesTest::linkData()
{
    // "link>target" pairs; a target that starts with '@' is the working directory's path.
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QString>("folder"); // the folder handed to the utility
    QTest::addColumn<int>("size");

    QTest::newRow("link to a folder outside")
        << QStringList{"A/B/mine>../../outside"} << "A" << 120;
    QTest::newRow("link to a file outside") << QStringList{"A/notes>../outside/file"} << "A" << 120;
    // Two ways back up from B: each level below doubles the work of one that follows links.
    QTest::newRow("links back up the tree")
        << QStringList{"A/B/up>..", "A/B/again>@/A"} << "A" << 120;
    QTest::newRow("the folder itself is a link") << QStringList{"L>outside"} << "L" << 0;
}

void FolderUtilitiesTest::makeTreeWithLinks()
{
    QFETCH(QStringList, links);
    makeTree();
    QVERIFY(writeFile("outside/keep", QByteArray(10, 'k')));
    QVERIFY(writeFile("outside/sub/deep", QByteArray(5, 'd')));
    QVERIFY(writeFile("outside/file", QByteArray(3, 'f')));
    QVERIFY(QFile::setPermissions("outside/keep", QFile::ReadOwner | QFile::ReadGroup));
    QVERIFY(QFile::setPermissions("outside/file", QFile::ReadOwner));
    for (const QString &link : links) {
        QStringList ends = link.split(u'>');
        ends[1].replace(u'@', QDir::currentPath());
        QVERIFY(QFile::link(ends[1], ends[0]));
    }
}

void FolderUtilitiesTest::sizeCountsNothingBehindLinks_data()
{
    linkData();
}

// Measured in a child under a time limit, so that a walk without end fails the test.
void FolderUtilitiesTest::sizeCountsNothingBehindLinks()
{
#ifndef Q_OS_UNIX
    QSKIP("links made as on POSIX");
#else
    QFETCH(QString, folder);
    QFETCH(int, size);
    makeTreeWithLinks();
    if (QTest::currentTestFailed())
        return;
    const QStringList before = outsideState();
    QCOMPARE(runWithin(10, [&] { return qBound(0, dirSize(folder), 200); }), size);
    QCOMPARE(outsideState(), before);
#endif
}

void FolderUtilitiesTest::removeLeavesWhatLinksLeadTo_data()
{
    linkData();
}

// A link goes itself: what it leads to keeps its files and their rights.
void FolderUtilitiesTest::removeLeavesWhatLinksLeadTo()
{
#ifndef Q_OS_UNIX
    QSKIP("links made as on POSIX");
#else
    QFETCH(QString, folder);
    makeTreeWithLinks();
    if (QTest::currentTestFailed())
        return;
    const QStringList before = outsideState();
    QCOMPARE(runWithin(10, [&] { return removeDir(folder) ? 1 : 0; }), 1);
    QVERIFY(!QFileInfo::exists(folder));
    QVERIFY(!QFileInfo(folder).isSymLink());
    QCOMPARE(outsideState(), before);
    const QStringList left =
        QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    const QStringList expected =
        folder == "A" ? QStringList{"outside"} : QStringList{"A", "outside"};
    QCOMPARE(left, expected);
#endif
}

void FolderUtilitiesTest::removeLeavesRightsOfHardLinkedFiles_data()
{
    QTest::addColumn<QString>("inside"); // a second name of "outside/file"
    QTest::addColumn<int>("mode");
    QTest::newRow("read-only for all") << "A/file" << 0444;
    QTest::newRow("read-only for its owner, in a subfolder") << "A/B/file" << 0400;
}

// A read-only file in the folder that is also a file outside, under another name: removing its
// name inside leaves the file outside with its rights and its bytes.
void FolderUtilitiesTest::removeLeavesRightsOfHardLinkedFiles()
{
#ifndef Q_OS_UNIX
    QSKIP("hard links made as on POSIX");
#else
    QFETCH(QString, inside);
    QFETCH(int, mode);
    makeTree();
    QVERIFY(writeFile("outside/file", QByteArray(3, 'f')));
    QCOMPARE(::chmod("outside/file", mode_t(mode)), 0);
    QCOMPARE(::link("outside/file", QFile::encodeName(inside).constData()), 0);
    const QStringList before = outsideState();

    QVERIFY(removeDir("A"));

    QVERIFY(!QFileInfo::exists("A"));
    QCOMPARE(outsideState(), before);
    struct stat info;
    QCOMPARE(::stat("outside/file", &info), 0);
    QCOMPARE(int(info.st_mode & 07777), mode);
    QCOMPARE(readFile("outside/file"), QByteArray(3, 'f'));
#endif
}

QTEST_MAIN(FolderUtilitiesTest)
#include "tst_folder_utilities.moc"
