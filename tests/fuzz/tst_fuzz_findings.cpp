// Inputs the fuzz targets found faults with (fuzz/corpus/*/finding-*), kept as tests of the
// fixed tools.

#include "fixture_bytes.h"
#include "sound/sscf_insert.h"
#include "sscf_builder.h"
#include "texture/tim2_interlace.h"
#include "work_dir.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

namespace {

// 172 bytes whose header claims a picture of 65535 x 255 pixels: converted as told, both
// directions wrote 16 MiB each.
const QByteArray kHugePicture = QByteArray::fromHex(
    "54494d32000000000000000000000000000000000000000000000000000000ffffffffffffffff0000000000"
    "0000000000000000000000000000000000000000000000000000000000000041484f565d646b727980878e95"
    "9ca3aab1b8bfc6cdd4dbe2e9f0f7fe050c131a21282f363d444b525960676e757c838a91989fa6adb4bbc2c9"
    "d0d7dee5ecf3fa01080f161d242b323940474e555c636a71787f868d949ba2a9b0b7bec5ccd3dae1e8eff6");

// A 128-byte archive whose archiveSize says 1,413,562,415 bytes: rebuilt at its stored size,
// it was padded with 1.4 GB of zeros.
const QByteArray kHugeStoredSize = QByteArray::fromHex(
    "a5a5a553534346202d20612e535343462f404154524143332f2e6b656570a5a5a5a5a5a5a5a5a5a5a5a5a5a5"
    "a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a55000000064000000a5a5a5a5a5a5a5a5a5a5a5a57000000090000000"
    "f000000000000000800100000000000000000000000000000000000001000000ed56000003000000");

QByteArray withStoredSize(QByteArray archive, quint32 size)
{
    setLe32(archive, 16, size);
    return archive;
}

QByteArray tim2Header(quint16 width, quint16 height)
{
    QByteArray header(64, '\0');
    header.replace(0, 4, "TIM2");
    setTim2Size(header, width, height);
    return header;
}

} // namespace

class FuzzFindingsTest : public QObject
{
    Q_OBJECT

private slots:
    void tim2PictureFarBeyondItsFile_data();
    void tim2PictureFarBeyondItsFile();
    void sscfStoredSizeFarBeyondItsFile_data();
    void sscfStoredSizeFarBeyondItsFile();
};

void FuzzFindingsTest::tim2PictureFarBeyondItsFile_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("interlace");
    QTest::addColumn<qint64>("outputSize"); // -1: no output

    for (bool interlace : {true, false}) {
        const char *way = interlace ? "enc" : "dec";
        QTest::addRow("found, %s", way) << kHugePicture << interlace << qint64(-1);
        // 64 x 2048 pixels are 128 KiB: twice a file of 32 KiB and 64 KiB more. One byte less
        // is too short.
        const QByteArray header = tim2Header(64, 2048);
        QTest::addRow("twice the file and 64 KiB, %s", way)
            << header + QByteArray(32768 - 64, 'p') << interlace << qint64(64 + 64 * 2048 + 1024);
        QTest::addRow("one byte more, %s", way)
            << header + QByteArray(32768 - 65, 'p') << interlace << qint64(-1);
    }
}

// A header that claims far more pixels than its file holds is refused like an unreadable
// input: no output, the input unchanged. Short of that, a file cut short is converted as
// before.
void FuzzFindingsTest::tim2PictureFarBeyondItsFile()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, interlace);
    QFETCH(qint64, outputSize);
    WorkDir work;
    QVERIFY(writeFile(work.path("in.tm2"), input));
    QVERIFY(tim2Interlace(work.path("in.tm2"), work.path("out.tm2"), interlace));
    if (outputSize < 0)
        QVERIFY(!QFileInfo::exists(work.path("out.tm2")));
    else
        QCOMPARE(QFileInfo(work.path("out.tm2")).size(), outputSize);
    QCOMPARE(readFile(work.path("in.tm2")), input);
}

void FuzzFindingsTest::sscfStoredSizeFarBeyondItsFile_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<qint32>("result");
    QTest::addColumn<qint64>("length"); // of the archive afterwards

    QTest::newRow("found") << kHugeStoredSize << -1 << qint64(kHugeStoredSize.size());
    const QByteArray small = SscfBuilder().vag(pattern(64)).build();
    const quint32 limit = 2 * quint32(small.size()) + 64 * 1024;
    QTest::newRow("twice the file and 64 KiB")
        << withStoredSize(small, limit) << 0 << qint64(limit);
    QTest::newRow("one byte more")
        << withStoredSize(small, limit + 1) << -1 << qint64(small.size());
}

// Kept as the target, a size field far beyond its file is refused like a table beyond the
// limits: -1, the archive as it was, no work file left. A field within reach is still kept.
void FuzzFindingsTest::sscfStoredSizeFarBeyondItsFile()
{
    QFETCH(QByteArray, archive);
    QFETCH(qint32, result);
    QFETCH(qint64, length);
    WorkDir work;
    QVERIFY(writeFile("a.SSCF", archive));
    QVERIFY(QDir().mkpath("SSCF - a.SSCF/@VAG"));
    QVERIFY(QDir().mkpath("SSCF - a.SSCF/@ATRAC3"));

    QCOMPARE(sscfInsert("a.SSCF", "SSCF - a.SSCF", 0, false), result);

    QCOMPARE(QFileInfo("a.SSCF").size(), length);
    if (result != 0)
        QCOMPARE(readFile("a.SSCF"), archive);
    QCOMPARE(QDir().entryList(QDir::Files), QStringList{"a.SSCF"});
}

QTEST_MAIN(FuzzFindingsTest)
#include "tst_fuzz_findings.moc"
