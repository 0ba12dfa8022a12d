#include "sound/remove_dir.h"
#include "txa_ui.h"
#include "work_dir.h"

#include <QDir>
#include <QFile>
#include <QtTest>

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

private:
    int dirSize(const QString &dir);
    void makeTree();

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

QTEST_MAIN(FolderUtilitiesTest)
#include "tst_folder_utilities.moc"
