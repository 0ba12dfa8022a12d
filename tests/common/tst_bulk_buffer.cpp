/*
 * Checks that a BulkBuffer of any size, from empty to more than five megabytes, comes back
 * zero-filled and writable from its first byte to its last, even right after a buffer of the same
 * size was filled with a nonzero byte and released.
 */
#include "common/bulk_buffer.h"

#include <QtTest>
#include <algorithm>

class BulkBufferTest : public QObject
{
    Q_OBJECT

private slots:
    void zeroFilledAndWritable_data();
    void zeroFilledAndWritable();
};

void BulkBufferTest::zeroFilledAndWritable_data()
{
    QTest::addColumn<qint64>("size");
    QTest::newRow("empty") << qint64(0);
    QTest::newRow("one byte") << qint64(1);
    QTest::newRow("just below a megabyte") << qint64((1 << 20) - 1);
    QTest::newRow("a megabyte") << qint64(1 << 20);
    QTest::newRow("a huge page") << qint64(2 << 20);
    QTest::newRow("more than one huge page") << qint64((5 << 20) + 3);
}

// The memory handed out before is dirtied first, so that a buffer made from it shows whether
// it was cleared.
void BulkBufferTest::zeroFilledAndWritable()
{
    QFETCH(qint64, size);
    const size_t bytes = size_t(size);
    {
        // Ending this scope destroys the dirtied buffer before the tested one of the same size is
        // made.
        BulkBuffer dirty(bytes);
        std::fill(dirty.data(), dirty.data() + bytes, uchar(0xA5));
    }
    BulkBuffer buffer(bytes);
    QVERIFY(buffer.data() != nullptr);
    QVERIFY(std::all_of(buffer.data(), buffer.data() + bytes, [](uchar b) { return b == 0; }));
    std::fill(buffer.data(), buffer.data() + bytes, uchar(0x5A));
    // An empty buffer has no first or last byte, so for size zero only the fill is run.
    QVERIFY(bytes == 0 || (buffer.data()[0] == 0x5A && buffer.data()[bytes - 1] == 0x5A));
}

QTEST_GUILESS_MAIN(BulkBufferTest)
#include "tst_bulk_buffer.moc"
