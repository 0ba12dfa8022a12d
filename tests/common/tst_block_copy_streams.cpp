// copyBlocks between regular files moves whole blocks inside the kernel and leaves the rest to
// its chunk loop; a stream without a file behind it goes through the loop alone. Both must give
// the bytes, positions and buffer of a plain 16-byte loop, also when the streams were in use.

#include "block_loop.h"
#include "common/block_copy.h"
#include "common/cfile.h"
#include "sscf_builder.h"
#include "work_dir.h"

#include <QtTest>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kChunk = int(kCopyChunk);

QByteArray bufferBytes(const Block16 &buffer)
{
    return QByteArray(reinterpret_cast<const char *>(buffer.bytes), 16);
}

const QByteArray kStale = "staleStaleStale!";

} // namespace

class BlockCopyStreamsTest : public QObject
{
    Q_OBJECT

private slots:
    void streamsInUse_data();
    void streamsInUse();
    void withoutFileDescriptor_data();
    void withoutFileDescriptor();
};

void BlockCopyStreamsTest::streamsInUse_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<quint64>("maxBlocks");

    QTest::newRow("whole blocks to the end") << 2 * kChunk + 5 + 32 << kAllBlocks;
    QTest::newRow("partial last block") << 2 * kChunk + 21 << kAllBlocks;
    QTest::newRow("partial block only") << 5 + 9 << kAllBlocks;
    QTest::newRow("cut by maxBlocks") << 2 * kChunk + 21 << quint64(1000);
    QTest::newRow("maxBlocks reaches the partial block") << 5 + 16 * 3 + 7 << quint64(4);
    QTest::newRow("nothing after the start") << 5 << kAllBlocks;
}

// The input stream has read ahead of its position and the output stream holds unwritten bytes,
// as when a tool reads a header and writes its own before the bulk copy; both go on afterwards.
void BlockCopyStreamsTest::streamsInUse()
{
    QFETCH(int, size);
    QFETCH(quint64, maxBlocks);
    WorkDir work;
    const QByteArray input = pattern(size, 5);
    QVERIFY(writeFile(work.path("in.bin"), input));
    QByteArray buffer = kStale;
    qsizetype end = 0;
    const QByteArray expected = blockLoop(input, 5, maxBlocks, buffer, end);

    QByteArray after;
    Block16 block;
    qint64 result = 0;
    {
        CFile in = openFile(work.path("in.bin"), "rb");
        CFile out = openFile(work.path("out.bin"), "wb");
        QVERIFY(in && out);
        char head[5];
        QCOMPARE(std::fread(head, 1, sizeof head, in.get()), sizeof head);
        QCOMPARE(std::fwrite("HEAD", 1, 4, out.get()), size_t(4));
        std::memcpy(block.bytes, kStale.constData(), 16);
        result = copyBlocks(in.get(), out.get(), block, maxBlocks);
        QCOMPARE(std::ftell(in.get()), long(end));
        char next[3] = {};
        after = QByteArray(next, int(std::fread(next, 1, sizeof next, in.get())));
        QCOMPARE(std::fwrite("TAIL", 1, 4, out.get()), size_t(4));
    }
    QCOMPARE(result, qint64(expected.size() / 16));
    const QByteArray out = readFile(work.path("out.bin"));
    QCOMPARE(out.size(), expected.size() + 8);
    QVERIFY(out == "HEAD" + expected + "TAIL");
    QCOMPARE(bufferBytes(block), buffer);
    QCOMPARE(after, input.mid(end, 3));
}

void BlockCopyStreamsTest::withoutFileDescriptor_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("start");
    QTest::addColumn<quint64>("maxBlocks");

    for (int size : {1, 16, 17, kChunk, kChunk + 1, 2 * kChunk + 7})
        QTest::addRow("size %d", size) << size << 0 << kAllBlocks;
    QTest::newRow("from an odd position, limited") << kChunk + 40 << 5 << quint64(kChunk / 16);
    QTest::newRow("from the end") << 100 << 100 << kAllBlocks;
}

// A memory stream has no file descriptor: the chunk loop alone does the copy.
void BlockCopyStreamsTest::withoutFileDescriptor()
{
#ifdef Q_OS_UNIX
    QFETCH(int, size);
    QFETCH(int, start);
    QFETCH(quint64, maxBlocks);
    WorkDir work;
    QByteArray input = pattern(size, 7);
    QByteArray buffer = kStale;
    qsizetype end = 0;
    const QByteArray expected = blockLoop(input, start, maxBlocks, buffer, end);

    std::FILE *memory = fmemopen(input.data(), size_t(input.size()), "rb");
    QVERIFY(memory);
    CFile in(memory);
    QCOMPARE(std::fseek(in.get(), start, SEEK_SET), 0);
    Block16 block;
    std::memcpy(block.bytes, kStale.constData(), 16);
    qint64 result = 0;
    {
        CFile out = openFile(work.path("out.bin"), "wb");
        QVERIFY(out);
        result = copyBlocks(in.get(), out.get(), block, maxBlocks);
    }
    QCOMPARE(result, qint64(expected.size() / 16));
    QCOMPARE(std::ftell(in.get()), long(end));
    const QByteArray out = readFile(work.path("out.bin"));
    QCOMPARE(out.size(), expected.size());
    QVERIFY(out == expected);
    QCOMPARE(bufferBytes(block), buffer);
#else
    QSKIP("needs fmemopen");
#endif
}

QTEST_MAIN(BlockCopyStreamsTest)
#include "tst_block_copy_streams.moc"
