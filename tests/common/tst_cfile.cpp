#include "common/cfile.h"
#include "work_dir.h"

#include <QFile>
#include <QtTest>
#include <cstdio>
#include <optional>

#ifdef Q_OS_UNIX
#include "../faults/fault_child.h"
#include "immutable_folder.h"
#include "tree_state.h"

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
    void createFileNeverWritesThrough_data();
    void createFileNeverWritesThrough();
    void createWouldTakeTheInput_data();
    void createWouldTakeTheInput();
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

void CFileTest::createFileNeverWritesThrough_data()
{
    QTest::addColumn<QString>("inTheWay");
    QTest::addColumn<bool>("namesCanChange");
    QTest::addColumn<bool>("created");

    for (const bool namesCanChange : {true, false}) {
        const char *folder = namesCanChange ? "folder of ours" : "names cannot change";
        // Where the name cannot go, only an old output of that one name is written over, as
        // "wb" would; whatever else stands there is no output of ours to write through.
        const QList<std::pair<const char *, bool>> rows = {
            {"nothing", namesCanChange},
            {"old output", true},
            {"another user's old output", namesCanChange},
            {"hard link to a user's file", namesCanChange},
            {"link to a user's file", namesCanChange},
            {"dangling link", namesCanChange},
            {"null device", namesCanChange},
        };
        for (const auto &[inTheWay, created] : rows)
            QTest::addRow("%s, %s", folder, inTheWay)
                << QString::fromLatin1(inTheWay) << namesCanChange << created;
    }
}

void CFileTest::createFileNeverWritesThrough()
{
#ifndef Q_OS_UNIX
    QSKIP("links, device nodes and immutable folders are made the POSIX way here");
#else
    QFETCH(QString, inTheWay);
    QFETCH(bool, namesCanChange);
    QFETCH(bool, created);
    WorkDir work;
    QVERIFY(QDir().mkdir("out"));
    const QString output = work.path("out/frame.tm2");
    const QString users = work.path("user.bin");
    QVERIFY(writeFile(users, "the user's bytes"));
    if (inTheWay == "old output") {
        QVERIFY(writeFile(output, "an earlier output, longer than the new one"));
    } else if (inTheWay == "another user's old output") {
        // One that lets everybody write it, in a folder where we cannot remove it: still not ours.
        QVERIFY(writeFile(output, "another user's output"));
        QVERIFY(QFile::setPermissions(output, QFileDevice::Permissions(0x6666)));
        if (chown(QFile::encodeName(output).constData(), geteuid() + 1, getegid()) != 0)
            QSKIP("giving a file to another user needs root");
    } else if (inTheWay == "hard link to a user's file")
        QVERIFY(makeLink(users, output, true));
    else if (inTheWay == "link to a user's file")
        QVERIFY(makeLink(users, output));
    else if (inTheWay == "dangling link")
        QVERIFY(makeLink(work.path("gone.bin"), output));
    else if (inTheWay == "null device" && !makeNullDevice(output))
        QSKIP("making a device node needs root");
    const QString standingBefore = entryState(output);
    const QString usersBefore = entryState(users);

    std::optional<ImmutableFolder> frozen;
    if (!namesCanChange) {
        frozen.emplace(work.path("out"));
        REQUIRE_IMMUTABLE(*frozen);
    }
    CFile file = createFile(output);
    QCOMPARE(bool(file), created);
    if (file) {
        QCOMPARE(std::fwrite("new", 1, 3, file.get()), size_t(3));
        QVERIFY(file.close());
        QVERIFY(isOwnRegularFile(output));
        QCOMPARE(readFile(output), QByteArray("new"));
    } else {
        QCOMPARE(entryState(output), standingBefore);
    }
    QCOMPARE(entryState(users), usersBefore);
    QCOMPARE(entryKind(work.path("gone.bin")), QStringLiteral("none"));
#endif
}

void CFileTest::createWouldTakeTheInput_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("takes");

    QTest::newRow("the input's own path") << "a.tm2"
                                          << "a.tm2" << true;
    QTest::newRow("another file, same bytes") << "copy.tm2"
                                              << "a.tm2" << false;
    QTest::newRow("nothing there") << "none.tm2"
                                   << "a.tm2" << false;
    QTest::newRow("another name of the input") << "hard.tm2"
                                               << "a.tm2" << true;
    // The link is what createFile replaces: the input behind it stays.
    QTest::newRow("a link to the input") << "link.tm2"
                                         << "a.tm2" << false;
    QTest::newRow("the input picked through a link to it") << "a.tm2"
                                                           << "link.tm2" << true;
}

void CFileTest::createWouldTakeTheInput()
{
#ifndef Q_OS_UNIX
    QSKIP("hard links are made the POSIX way here");
#else
    QFETCH(QString, output);
    QFETCH(QString, input);
    QFETCH(bool, takes);
    WorkDir work;
    QVERIFY(writeFile("a.tm2", "texture") && writeFile("copy.tm2", "texture"));
    QVERIFY(makeLink(work.path("a.tm2"), "link.tm2") && makeLink("a.tm2", "hard.tm2", true));
    QCOMPARE(createWouldTake(output, input), takes);
#endif
}

QTEST_GUILESS_MAIN(CFileTest)
#include "tst_cfile.moc"
