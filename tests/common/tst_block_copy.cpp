// copyBlocks between regular files moves whole blocks inside the kernel and leaves the rest to
// its chunk loop; a stream without a file behind it goes through the loop alone. Both must give
// the bytes, positions and buffer of a plain 16-byte loop, also when the streams were in use.

#include "block_loop.h"
#include "common/block_copy.h"
#include "common/cfile.h"
#include "sscf_builder.h"
#include "work_dir.h"

#include <QFile>
#include <QtTest>
#include <cstdio>
#include <cstring>

namespace {

// The chunk size of copyBlocks' loop as an int, so that test sizes and block counts can be written
// around it, such as one byte short of a chunk or two chunks and seven bytes.
constexpr int kChunk = int(kCopyChunk);

// Exactly 16 bytes, one whole Block16: put into the buffer before a copy so that any of these
// bytes left in a padded last block shows where the padding came from.
const QByteArray kStale = "staleStaleStale!";

QByteArray bufferBytes(const Block16 &buffer)
{
    return QByteArray(reinterpret_cast<const char *>(buffer.bytes), 16);
}

// The caller must pass 16 bytes; Q_ASSERT checks this only in debug builds, and memcpy copies 16
// bytes whatever the size.
void setBuffer(Block16 &buffer, const QByteArray &bytes)
{
    Q_ASSERT(bytes.size() == 16);
    std::memcpy(buffer.bytes, bytes.constData(), 16);
}

// `result` holds copyBlocks' return, `out` the bytes of out.bin afterwards, `inputEnd` the input
// position after the copy, and `buffer` the block as the copy left it.
struct Copied
{
    qint64 result = 0;
    QByteArray out;
    long inputEnd = -1;
    QByteArray buffer;
};

// Runs copyBlocks on `input` from `start`, with the buffer holding `stale` beforehand.
Copied copyFile(const WorkDir &work, const QByteArray &input, long start, quint64 maxBlocks,
                const QByteArray &stale)
{
    // If setup fails and the function returns early, these defaults stay (result 0, inputEnd -1),
    // and the caller's comparisons then fail.
    Copied c;
    if (!writeFile(work.path("in.bin"), input))
        return c;
    {
        CFile in = openFile(work.path("in.bin"), "rb");
        CFile out = openFile(work.path("out.bin"), "wb");
        // fseek may place the stream past the end of the file, so the "from past the end" row,
        // which starts at 200 in a 100-byte input, still gets to copyBlocks.
        if (!in || !out || std::fseek(in.get(), start, SEEK_SET) != 0)
            return c;
        Block16 buffer;
        setBuffer(buffer, stale);
        c.result = copyBlocks(in.get(), out.get(), buffer, maxBlocks);
        // Recorded so that a caller can check that reading may go on from where the copy stopped.
        c.inputEnd = std::ftell(in.get());
        c.buffer = bufferBytes(buffer);
    }
    c.out = readFile(work.path("out.bin"));
    return c;
}

} // namespace

// Each `_data` slot fills a table, and the slot of the same name runs once per row of that table.
class BlockCopyTest : public QObject
{
    Q_OBJECT

private slots:
    void worked_data();
    void worked();
    void matchesBlockLoop_data();
    void matchesBlockLoop();
    void streamsInUse_data();
    void streamsInUse();
    void withoutFileDescriptor_data();
    void withoutFileDescriptor();
    void writeErrorGivesMinusOne();
    void readErrorGivesMinusOne();
};

// `expected` always holds whole 16-byte blocks: a short last block is written in full, and its
// missing bytes are whatever the buffer held before it.
void BlockCopyTest::worked_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<quint64>("maxBlocks");
    QTest::addColumn<QByteArray>("stale");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<qint64>("blocks");

    const QByteArray stale = "ABCDEFGHIJKLMNOP";
    const QByteArray zero(16, '\0');
    QTest::newRow("full blocks") << QByteArray("0123456789abcdef0123456789ABCDEF") << kAllBlocks
                                 << stale << QByteArray("0123456789abcdef0123456789ABCDEF")
                                 << qint64(2);
    // "XYZ" overwrites the first 3 bytes of the buffer, which still holds "0123456789abcdef", so
    // the second block written is "XYZ3456789abcdef": 32 bytes in 2 blocks.
    QTest::newRow("partial after a block repeats that block's tail")
        << QByteArray("0123456789abcdefXYZ") << kAllBlocks << stale
        << QByteArray("0123456789abcdefXYZ3456789abcdef") << qint64(2);
    // With nothing read before it, the padding comes from the stale buffer: "xyz" followed by
    // "DEFGHIJKLMNOP".
    QTest::newRow("partial first block over the given buffer")
        << QByteArray("xyz") << kAllBlocks << stale << QByteArray("xyzDEFGHIJKLMNOP") << qint64(1);
    QTest::newRow("partial first block over a cleared buffer")
        << QByteArray("xyz") << kAllBlocks << zero << (QByteArray("xyz") + QByteArray(13, '\0'))
        << qint64(1);
    // No block is read, so worked() checks that the buffer still holds the stale bytes.
    QTest::newRow("empty input writes nothing")
        << QByteArray() << kAllBlocks << stale << QByteArray() << qint64(0);
    // Three blocks of pattern(100) are its first 48 bytes; the remaining 52 bytes are not copied.
    QTest::newRow("maxBlocks cuts the copy")
        << pattern(100) << quint64(3) << stale << pattern(48) << qint64(3);
    QTest::newRow("maxBlocks 0") << pattern(100) << quint64(0) << stale << QByteArray()
                                 << qint64(0);
    // A limit above what the input needs leaves the count at 2, with the partial block included.
    QTest::newRow("partial block inside maxBlocks")
        << QByteArray("0123456789abcdefXYZ") << quint64(5) << stale
        << QByteArray("0123456789abcdefXYZ3456789abcdef") << qint64(2);

    // The stale bytes of the last block come from the chunk before it.
    const QByteArray big = pattern(kChunk + 5, 3);
    // The last whole block of the chunk ends at kChunk. Its first 5 bytes are replaced by the 5
    // new ones, which leaves its last 11 bytes, those from kChunk - 11, as the padding.
    QTest::newRow("partial block after a whole chunk")
        << big << kAllBlocks << stale << (big + big.mid(kChunk - 11, 11))
        << qint64(kChunk / 16 + 1);
}

// After a copy, the buffer holds the last block written, which is the last 16 bytes of the output.
void BlockCopyTest::worked()
{
    QFETCH(QByteArray, input);
    QFETCH(quint64, maxBlocks);
    QFETCH(QByteArray, stale);
    QFETCH(QByteArray, expected);
    QFETCH(qint64, blocks);
    WorkDir work;
    const Copied c = copyFile(work, input, 0, maxBlocks, stale);
    QCOMPARE(c.result, blocks);
    QCOMPARE(c.out.size(), expected.size());
    QCOMPARE(c.out, expected);
    if (!expected.isEmpty())
        QCOMPARE(c.buffer, expected.right(16));
    else
        QCOMPARE(c.buffer, stale);
}

// Sizes lie on both sides of one block and of one chunk, and limits lie on both sides of the
// number of blocks in one chunk, which is where the kernel copy and the chunk loop divide the
// work.
void BlockCopyTest::matchesBlockLoop_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("start");
    QTest::addColumn<quint64>("maxBlocks");

    for (int size : {1, 15, 16, 17, 33, kChunk - 16, kChunk - 1, kChunk, kChunk + 1, kChunk + 15,
                     kChunk + 16, 2 * kChunk + 7, 3 * kChunk}) {
        QTest::addRow("size %d", size) << size << 0 << kAllBlocks;
    }
    for (quint64 max : {quint64(kChunk / 16 - 1), quint64(kChunk / 16), quint64(kChunk / 16 + 1),
                        quint64(2 * kChunk / 16)}) {
        QTest::addRow("chunk + 100, at most %llu blocks", max) << kChunk + 100 << 0 << max;
    }
    QTest::newRow("from an odd position") << kChunk + 40 << 5 << kAllBlocks;
    QTest::newRow("from an odd position, limited") << kChunk + 40 << 5 << quint64(kChunk / 16);
    // Starting at the end or past it, no block is read, and the expected output is empty.
    QTest::newRow("from the end") << 100 << 100 << kAllBlocks;
    QTest::newRow("from past the end") << 100 << 200 << kAllBlocks;
}

// blockLoop is the plain 16-byte reference: it returns the bytes written and leaves, in `buffer`
// and `end`, the final block and the input position.
void BlockCopyTest::matchesBlockLoop()
{
    QFETCH(int, size);
    QFETCH(int, start);
    QFETCH(quint64, maxBlocks);
    WorkDir work;
    const QByteArray input = pattern(size, 9);
    QByteArray buffer = kStale;
    qsizetype end = 0;
    const QByteArray expected = blockLoop(input, start, maxBlocks, buffer, end);

    const Copied c = copyFile(work, input, start, maxBlocks, kStale);
    // The expected output is whole blocks, so its size divided by 16 is the block count copyBlocks
    // must return.
    QCOMPARE(c.result, qint64(expected.size() / 16));
    QCOMPARE(c.out.size(), expected.size());
    QVERIFY(c.out == expected);
    QCOMPARE(c.buffer, buffer);
    // A caller may go on reading where the copy stopped.
    QCOMPARE(qsizetype(c.inputEnd), end);
}

void BlockCopyTest::streamsInUse_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<quint64>("maxBlocks");

    // Each size includes the 5 header bytes read before the copy; here 2 * kChunk + 32 bytes
    // remain, all of them whole blocks.
    QTest::newRow("whole blocks to the end") << 2 * kChunk + 5 + 32 << kAllBlocks;
    QTest::newRow("partial last block") << 2 * kChunk + 21 << kAllBlocks;
    QTest::newRow("partial block only") << 5 + 9 << kAllBlocks;
    QTest::newRow("cut by maxBlocks") << 2 * kChunk + 21 << quint64(1000);
    // After the header come 3 whole blocks and 7 bytes, so a limit of 4 takes in the partial block
    // as well.
    QTest::newRow("maxBlocks reaches the partial block") << 5 + 16 * 3 + 7 << quint64(4);
    QTest::newRow("nothing after the start") << 5 << kAllBlocks;
}

// The input stream has read ahead of its position and the output stream holds unwritten bytes,
// as when a tool reads a header and writes its own before the bulk copy; both go on afterwards.
void BlockCopyTest::streamsInUse()
{
    QFETCH(int, size);
    QFETCH(quint64, maxBlocks);
    WorkDir work;
    const QByteArray input = pattern(size, 5);
    QVERIFY(writeFile(work.path("in.bin"), input));
    QByteArray buffer = kStale;
    qsizetype end = 0;
    // The reference starts at 5, the offset the input stream reaches after the header is read
    // below.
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
        setBuffer(block, kStale);
        result = copyBlocks(in.get(), out.get(), block, maxBlocks);
        QCOMPARE(std::ftell(in.get()), long(end));
        // `after` takes only as many bytes as fread returns, so at the end of the input it is
        // empty, as input.mid(end, 3) is then.
        char next[3] = {};
        after = QByteArray(next, int(std::fread(next, 1, sizeof next, in.get())));
        QCOMPARE(std::fwrite("TAIL", 1, 4, out.get()), size_t(4));
    }
    QCOMPARE(result, qint64(expected.size() / 16));
    const QByteArray out = readFile(work.path("out.bin"));
    QCOMPARE(out.size(), expected.size() + 8);
    // The output must keep the order of HEAD, the copied blocks and TAIL, with no byte lost or
    // repeated.
    QVERIFY(out == "HEAD" + expected + "TAIL");
    QCOMPARE(bufferBytes(block), buffer);
    QCOMPARE(after, input.mid(end, 3));
}

void BlockCopyTest::withoutFileDescriptor_data()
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
void BlockCopyTest::withoutFileDescriptor()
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

    // `input` is declared before `in`, so the memory under the stream outlives it.
    std::FILE *memory = fmemopen(input.data(), size_t(input.size()), "rb");
    QVERIFY(memory);
    CFile in(memory);
    QCOMPARE(std::fseek(in.get(), start, SEEK_SET), 0);
    Block16 block;
    setBuffer(block, kStale);
    qint64 result = 0;
    {
        // Only the output is closed in this scope; the input stays open so that its position can
        // be checked afterwards.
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

// Every write to /dev/full fails for lack of space, so copyBlocks must give -1 instead of a block
// count.
void BlockCopyTest::writeErrorGivesMinusOne()
{
    if (!QFile::exists(QStringLiteral("/dev/full")))
        QSKIP("needs /dev/full");
    WorkDir work;
    QVERIFY(writeFile(work.path("in.bin"), pattern(4 * kChunk)));
    CFile in = openFile(work.path("in.bin"), "rb");
    CFile out = openFile(QStringLiteral("/dev/full"), "wb");
    QVERIFY(in && out);
    Block16 buffer;
    QCOMPARE(copyBlocks(in.get(), out.get(), buffer), qint64(-1));
}

// A read that fails is no end of the input: nothing of it is written.
void BlockCopyTest::readErrorGivesMinusOne()
{
    WorkDir work;
    // The process's own memory reads with an I/O error at address 0.
    std::FILE *mem = std::fopen("/proc/self/mem", "rb");
    if (!mem)
        QSKIP("needs /proc/self/mem");
    // `in` wraps the stream opened on /proc/self/mem, so that the read at position 0 fails with an
    // I/O error.
    CFile in(mem);
    CFile out = openFile(work.path("out.bin"), "wb");
    QVERIFY(out);
    Block16 buffer;
    setBuffer(buffer, kStale);
    QCOMPARE(copyBlocks(in.get(), out.get(), buffer), qint64(-1));
    // The output is closed and checked before out.bin is read, so that an empty file means nothing
    // was written.
    QVERIFY(out.close());
    QCOMPARE(readFile(work.path("out.bin")), QByteArray());
}

// QTEST_MAIN supplies main(), which runs the test slots; the .moc include supplies the meta-object
// code for the Q_OBJECT class declared in this .cpp file.
QTEST_MAIN(BlockCopyTest)
#include "tst_block_copy.moc"
