#include "common/cfile.h"
#include "work_dir.h"

#include <QFile>
#include <QtTest>
#include <cstdio>

#ifdef Q_OS_UNIX
#include "../faults/fault_child.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

class CFileTest : public QObject
{
    Q_OBJECT

private slots:
    void inputsOf2GiBAreRefused_data();
    void inputsOf2GiBAreRefused();
    void nameOutsideAscii();
    void opensRegularFilesOnly_data();
    void opensRegularFilesOnly();
    void closeReportsUnwrittenData();
    void movingHandsTheStreamOn();
};

void CFileTest::inputsOf2GiBAreRefused_data()
{
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("opens");

    const qint64 limit = qint64(1) << 31;
    for (const char *mode : {"rb", "rb+"}) {
        QTest::addRow("%s, 2 GiB - 1", mode) << QByteArray(mode) << limit - 1 << true;
        QTest::addRow("%s, 2 GiB", mode) << QByteArray(mode) << limit << false;
    }
    // An output replaces what is there, whatever its size.
    QTest::newRow("wb over 2 GiB") << QByteArray("wb") << limit << true;
}

// Sparse files: nothing is read or written.
void CFileTest::inputsOf2GiBAreRefused()
{
    QFETCH(QByteArray, mode);
    QFETCH(qint64, size);
    QFETCH(bool, opens);
    WorkDir work;
    QVERIFY(writeFile(work.path("big.bin"), {}));
    QVERIFY(QFile::resize(work.path("big.bin"), size));
    {
        CFile file = openFile(work.path("big.bin"), mode.constData());
        QCOMPARE(bool(file), opens);
        QCOMPARE(file.get() != nullptr, opens);
    }
    QCOMPARE(QFileInfo(work.path("big.bin")).size(), mode.startsWith('w') ? 0 : size);
}

void CFileTest::nameOutsideAscii()
{
    WorkDir work;
    const QString name = work.path(QString::fromUtf8("\xC3\xA9t\xC3\xA9 \xE2\x82\xAC.tm2"));
    QVERIFY(writeFile(name, "bytes"));
    CFile file = openFile(name, "rb");
    QVERIFY(file);
    char got[8] = {};
    QCOMPARE(std::fread(got, 1, sizeof got, file.get()), size_t(5));
    QCOMPARE(QByteArray(got), QByteArray("bytes"));
}

void CFileTest::opensRegularFilesOnly_data()
{
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("opens");

    for (const char *mode : {"rb", "rb+", "wb"}) {
        const bool output = mode[0] == 'w';
        QTest::addRow("%s, folder", mode) << QByteArray(mode) << "folder" << false;
        // Nobody at the other end: opening blocks until someone comes.
        QTest::addRow("%s, pipe", mode) << QByteArray(mode) << "pipe" << false;
        // Someone at the other end: the pipe opens at once, and must be refused all the same.
        QTest::addRow("%s, pipe held open", mode) << QByteArray(mode) << "pipe held open" << false;
        // An input that never ends; an output may be a device (the null device, or a full
        // disk's stand-in), and it is never read.
        QTest::addRow("%s, device", mode) << QByteArray(mode) << "device" << output;
    }
}

// Each open runs in a child under a time limit: an open that waits fails the test.
void CFileTest::opensRegularFilesOnly()
{
#ifndef Q_OS_UNIX
    QSKIP("folders and named pipes as files are a POSIX matter");
#else
    QFETCH(QByteArray, mode);
    QFETCH(QString, kind);
    QFETCH(bool, opens);
    WorkDir work;
    QString path = work.path("walk.tm2");
    int heldOpen = -1;
    if (kind == "folder") {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == "device") {
        path = mode.startsWith('w') ? QStringLiteral("/dev/null") : QStringLiteral("/dev/zero");
        if (!QFileInfo::exists(path))
            QSKIP("no such device here");
    } else {
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0666), 0);
        if (kind == "pipe held open") {
            heldOpen = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK);
            QVERIFY(heldOpen >= 0);
        }
    }

    const int result = runWithin(10, [&] { return openFile(path, mode.constData()) ? 1 : 0; });
    QCOMPARE(result, opens ? 1 : 0);

    if (kind == "folder") {
        QVERIFY(QFileInfo(path).isDir());
        QVERIFY(QDir(path).isEmpty());
    } else if (kind != "device") {
        struct stat info;
        QCOMPARE(lstat(QFile::encodeName(path).constData(), &info), 0);
        QVERIFY(S_ISFIFO(info.st_mode));
    }
    if (heldOpen >= 0) {
        char byte;
        const ssize_t got = ::read(heldOpen, &byte, 1);
        ::close(heldOpen);
        QCOMPARE(got, ssize_t(-1)); // nothing was written into the pipe
    }
#endif
}

// The tools remove an output whose close failed: buffered bytes that cannot be written out
// must show there.
void CFileTest::closeReportsUnwrittenData()
{
    if (!QFile::exists(QStringLiteral("/dev/full")))
        QSKIP("needs /dev/full");
    CFile file = openFile(QStringLiteral("/dev/full"), "wb");
    QVERIFY(file);
    QCOMPARE(std::fwrite("buffered", 1, 8, file.get()), size_t(8));
    QVERIFY(!file.close());
    QVERIFY(!file);
    QVERIFY(file.close());
}

// A stream has one owner at a time: the one it is moved to closes it, and an owner given
// another stream closes its own first.
void CFileTest::movingHandsTheStreamOn()
{
    WorkDir work;
    CFile first = openFile(work.path("first.bin"), "wb");
    QVERIFY(first);
    QCOMPARE(std::fwrite("one", 1, 3, first.get()), size_t(3));
    CFile owner(std::move(first));
    QVERIFY(!first);
    QVERIFY(owner);
    QCOMPARE(readFile(work.path("first.bin")), QByteArray()); // still buffered

    CFile second = openFile(work.path("second.bin"), "wb");
    QCOMPARE(std::fwrite("two", 1, 3, second.get()), size_t(3));
    owner = std::move(second);
    QVERIFY(!second);
    QCOMPARE(readFile(work.path("first.bin")), QByteArray("one"));
    QVERIFY(owner.close());
    QCOMPARE(readFile(work.path("second.bin")), QByteArray("two"));
}

QTEST_GUILESS_MAIN(CFileTest)
#include "tst_cfile.moc"
