// The pixel copy of the TXA tool tells a copy that ended with its input from one that failed:
// a read error is not taken for the end of the input.

#include "common/cfile.h"
#include "sscf_builder.h"
#include "texture/txa_pixels.h"
#include "work_dir.h"

#include <QFile>
#include <QtTest>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

class TxaPixelsTest : public QObject
{
    Q_OBJECT

private slots:
    void endOfInput_data();
    void endOfInput();
    void readError_data();
    void readError();
    void writeError();
};

void TxaPixelsTest::endOfInput_data()
{
    QTest::addColumn<int>("available"); // input bytes from the copy's start
    QTest::addColumn<int>("blocks");
    QTest::addColumn<int>("written");
    QTest::newRow("all blocks there") << 100 << 4 << 64;
    QTest::newRow("ends with a whole block") << 32 << 4 << 32;
    // The cut block goes out whole; its missing bytes are those of the block before.
    QTest::newRow("ends inside a block") << 37 << 4 << 48;
    QTest::newRow("nothing left") << 0 << 4 << 0;
}

// Ending with the input is no failure.
void TxaPixelsTest::endOfInput()
{
    QFETCH(int, available);
    QFETCH(int, blocks);
    QFETCH(int, written);
    WorkDir work;
    const QByteArray input = pattern(available, 1);
    QVERIFY(writeFile("in.bin", input));
    bool copied = false;
    {
        CFile in = openFile("in.bin", "rb");
        CFile out = openFile("out.bin", "wb");
        QVERIFY(in && out);
        TxaPixelCopy pixels;
        copied = pixels.copy(in.get(), out.get(), quint64(blocks));
    }
    const int whole = available / 16 * 16;
    QByteArray expected = input.left(qMin(whole, written));
    if (written > whole)
        expected += input.mid(whole) + input.mid(whole - 16 + available % 16, 16 - available % 16);
    QCOMPARE(readFile("out.bin"), expected);
    QVERIFY(copied);
}

void TxaPixelsTest::readError_data()
{
    QTest::addColumn<int>("readable"); // input bytes delivered before the read error
    QTest::newRow("at once") << 0;
    QTest::newRow("inside the third block") << 37;
    QTest::newRow("after whole blocks") << 48;
    QTest::newRow("inside the second chunk") << int(kCopyChunk) + 21;
}

// The input is this process's memory (/proc/self/mem), read up to a page that a file is mapped
// on but does not reach: reading that page fails. The blocks read whole before the error are
// written, as a loop of 16-byte reads would have written them; the block cut by the error is
// not, and the copy reports the failure.
void TxaPixelsTest::readError()
{
#ifndef Q_OS_LINUX
    QSKIP("needs /proc/self/mem");
#else
    QFETCH(int, readable);
    WorkDir work;
    const qint64 fileSize = qint64(kCopyChunk) + 65536; // whole pages, whatever their size
    const QByteArray bytes = pattern(int(fileSize), 3);
    QVERIFY(writeFile("mapped.bin", bytes));
    QFile mappedFile("mapped.bin");
    QVERIFY(mappedFile.open(QIODevice::ReadOnly));
    const size_t mapSize = size_t(fileSize) + 65536;
    void *map = mmap(nullptr, mapSize, PROT_READ, MAP_SHARED, mappedFile.handle(), 0);
    QVERIFY(map != MAP_FAILED);
    const auto unmap = qScopeGuard([&] { munmap(map, mapSize); });
    const off_t end = off_t(quintptr(map)) + off_t(fileSize);

    const int probe = open("/proc/self/mem", O_RDONLY);
    char byte = 0;
    const bool faultsThere = probe >= 0 && pread(probe, &byte, 1, end - 1) == 1 &&
                             pread(probe, &byte, 1, end) < 0 && errno == EIO;
    if (probe >= 0)
        close(probe);
    if (!faultsThere)
        QSKIP("/proc/self/mem does not fail at an unreadable page here");

    bool copied = true;
    bool readFailed = false;
    {
        CFile in = openFile("/proc/self/mem", "rb");
        CFile out = openFile("out.bin", "wb");
        QVERIFY(in && out);
        QVERIFY(fseeko(in.get(), end - readable, SEEK_SET) == 0);
        TxaPixelCopy pixels;
        copied = pixels.copy(in.get(), out.get(), quint64(readable) / 16 + 4);
        readFailed = std::ferror(in.get()) != 0;
    }
    QVERIFY(readFailed);
    QCOMPARE(readFile("out.bin"), bytes.right(readable).left(readable / 16 * 16));
    QVERIFY(!copied);
#endif
}

void TxaPixelsTest::writeError()
{
    WorkDir work;
    QVERIFY(writeFile("in.bin", pattern(64, 1)));
    QVERIFY(writeFile("out.bin", "mine"));
    CFile in = openFile("in.bin", "rb");
    CFile out = openFile("out.bin", "rb"); // a stream that cannot write
    QVERIFY(in && out);
    TxaPixelCopy pixels;
    QVERIFY(!pixels.copy(in.get(), out.get(), 4));
    QCOMPARE(readFile("out.bin"), QByteArray("mine"));
}

QTEST_GUILESS_MAIN(TxaPixelsTest)
#include "tst_txa_pixels.moc"
