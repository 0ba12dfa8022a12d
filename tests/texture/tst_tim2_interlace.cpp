#include "common/block_copy.h"
#include "fixture_bytes.h"
#include "texture/tim2_interlace.h"
#include "work_dir.h"

#include <QFile>
#include <QRandomGenerator>
#include <QtTest>
#include <cstdio>

namespace {

QByteArray randomBytes(QRandomGenerator &random, qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

// A TIM2 file of `length` bytes (cut short or extended with random data) whose header holds
// the given width and height, everything else random.
QByteArray tim2File(quint16 width, quint16 height, qint64 length, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray file = randomBytes(random, qMax<qint64>(length, 64));
    file.replace(0, 4, "TIM2");
    setTim2Size(file, width, height);
    return file.left(length);
}

qint64 exactLength(quint32 width, quint32 height)
{
    return 64 + qint64(width) * height + 1024;
}

// Plain order to tiled order as a reader of the format knows it: bands of 8 rows top to bottom,
// in each band its 16-byte-wide tiles left to right, in each tile its 8 rows.
QByteArray tiledFromPlain(const QByteArray &plain, int width, int height)
{
    QByteArray tiled;
    for (int band = 0; band < height / 8; ++band)
        for (int tile = 0; tile < width / 16; ++tile)
            for (int row = 0; row < 8; ++row)
                tiled += plain.mid((8 * band + row) * width + 16 * tile, 16);
    return tiled;
}

// The conversion told step by step: two C streams, the moved one seeked before every block,
// one 16-byte item read and written per block, read results ignored. Slow and plain, to
// check the real one against.
void convertStepByStep(const QString &input, const QString &output, bool interlace)
{
    std::FILE *in = std::fopen(QFile::encodeName(input).constData(), "rb");
    if (!in)
        return;
    std::FILE *out = std::fopen(QFile::encodeName(output).constData(), "wb");
    if (!out) {
        std::fclose(in);
        return;
    }
    unsigned char w[2] = {}, h[2] = {};
    std::fseek(in, 36, SEEK_SET);
    std::fread(w, 2, 1, in);
    std::fread(h, 2, 1, in);
    const quint32 width = w[0] | w[1] << 8;
    const quint32 height = h[0] | h[1] << 8;
    const quint32 tileColumns = width >> 4;
    const quint32 bandLength = 128 * tileColumns;
    const quint32 pixelCount = width * height;
    const long backStep = 16L * tileColumns - long(bandLength);
    const long rowStep = long(width) - 16;

    unsigned char header[64] = {};
    std::fseek(in, 0, SEEK_SET);
    std::fread(header, 64, 1, in);
    std::fwrite(header, 64, 1, out);

    std::FILE *moved = interlace ? in : out;
    unsigned char block[16] = {};
    for (quint32 offset = 0; offset < pixelCount; offset += 16) {
        if (tileColumns == 0) {
            // Narrower than a tile: blocks follow each other in plain order.
        } else if (offset % bandLength == 0) {
            std::fseek(moved, 64 + long(offset), SEEK_SET);
        } else if (offset % 128 == 0) {
            std::fseek(moved, backStep, SEEK_CUR);
        } else {
            std::fseek(moved, rowStep, SEEK_CUR);
        }
        std::fread(block, 16, 1, in);
        std::fwrite(block, 16, 1, out);
    }
    unsigned char palette[1024] = {};
    std::fread(palette, 1024, 1, in);
    std::fwrite(palette, 1024, 1, out);
    std::fclose(in);
    std::fclose(out);
}

QByteArray convert(const QByteArray &input, bool interlace)
{
    WorkDir work;
    writeFile(work.path("in.tm2"), input);
    tim2Interlace(work.path("in.tm2"), work.path("out.tm2"), interlace);
    return readFile(work.path("out.tm2"));
}

// One row per direction, for the tests whose fixture is the same both ways.
void addDirections()
{
    QTest::addColumn<bool>("interlace");
    QTest::newRow("enc") << true;
    QTest::newRow("dec") << false;
}

} // namespace

class Tim2InterlaceTest : public QObject
{
    Q_OBJECT

private slots:
    void matchesStepByStep_data();
    void matchesStepByStep();
    void cleanTiling_data();
    void cleanTiling();
    void largeRoundTrip();
    void width16KeepsPixels_data();
    void width16KeepsPixels();
    void narrowPictureCopiesBlocksInOrder_data();
    void narrowPictureCopiesBlocksInOrder();
    void noPixels_data();
    void noPixels();
    void emptyInput_data();
    void emptyInput();
    void inputEndingAfterPixels_data();
    void inputEndingAfterPixels();
    void dataAfterPaletteIsLeftOut_data();
    void dataAfterPaletteIsLeftOut();
    void width24Interlaced();
    void width24Desinterlaced();
    void unreadableInputMakesNoOutput();
    void uncreatableOutputLeavesInputAlone();
    void inputOf2GiBIsRefused();
    void pictureOf2GiBIsRefused();
    void replacesExistingOutput();
};

void Tim2InterlaceTest::matchesStepByStep_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<bool>("interlace");

    const auto add = [](int width, int height, qint64 length, bool interlace) {
        QTest::addRow("%dx%d len %lld %s", width, height, length, interlace ? "enc" : "dec")
            << width << height << length << interlace;
    };
    // Every kind of size against every kind of input length: empty, cut inside the header or
    // its fields, cut among the pixels, right after them, inside the palette, whole, and
    // with data behind the palette.
    const int widths[] = {0, 1, 5, 15, 16, 17, 24, 31, 32, 40, 48, 64, 100, 128, 250};
    const int heights[] = {0, 1, 3, 7, 8, 9, 16, 21};
    for (bool interlace : {true, false}) {
        for (int width : widths) {
            for (int height : heights) {
                const qint64 pixelsEnd = 64 + qint64(width) * height;
                const qint64 lengths[] = {0,
                                          20,
                                          37,
                                          39,
                                          63,
                                          64,
                                          64 + (pixelsEnd - 64) / 2,
                                          pixelsEnd - 1,
                                          pixelsEnd,
                                          pixelsEnd + 1,
                                          pixelsEnd + 500,
                                          pixelsEnd + 1024,
                                          pixelsEnd + 1024 + 777};
                for (qint64 length : lengths)
                    add(width, height, qMax<qint64>(length, 0), interlace);
            }
        }
    }
    // Around the last byte an interlacing walk reads when the last band is short: whole
    // tiles, rows short of a band, and a band cut inside a tile.
    for (bool interlace : {true, false}) {
        for (auto [width, height] : {std::pair{32, 3}, {48, 13}, {16, 5}, {64, 12}}) {
            const qint64 pixelsEnd = 64 + width * height;
            for (qint64 length = pixelsEnd - 3; length <= pixelsEnd + 8 * width + 3; ++length)
                add(width, height, length, interlace);
        }
    }
    // Pictures of more bands than one chunk of the tool holds, the last band short, in whole
    // and cut short.
    const auto rows = [](int width) { return int(kCopyChunk / width); };
    for (bool interlace : {true, false}) {
        for (auto [width, height] : {std::pair{32, rows(32) + 5},
                                     {4096, rows(4096) + 6},
                                     {2048, rows(2048) + 3},
                                     {1024, rows(1024) + 13}}) {
            const qint64 pixelsEnd = 64 + width * height;
            for (qint64 length : {pixelsEnd / 2, pixelsEnd, pixelsEnd + 1024,
                                  pixelsEnd + 4 * width + 5, pixelsEnd + 8 * width + 2000})
                add(width, height, length, interlace);
        }
    }
    // And sizes and lengths at random.
    QRandomGenerator random(2024);
    for (int i = 0; i < 300; ++i) {
        const int width = random.bounded(300);
        const int height = random.bounded(40);
        add(width, height, random.bounded(exactLength(width, height) + 2048), random.bounded(2));
    }
}

void Tim2InterlaceTest::matchesStepByStep()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(qint64, length);
    QFETCH(bool, interlace);
    WorkDir work;
    const QByteArray input = tim2File(width, height, length, quint32(width * 7919 + length));
    QVERIFY(writeFile(work.path("in.tm2"), input));

    tim2Interlace(work.path("in.tm2"), work.path("out.tm2"), interlace);
    convertStepByStep(work.path("in.tm2"), work.path("expected.tm2"), interlace);

    const QByteArray got = readFile(work.path("out.tm2"));
    const QByteArray expected = readFile(work.path("expected.tm2"));
    QCOMPARE(got.size(), expected.size());
    QVERIFY(got == expected);
    QCOMPARE(readFile(work.path("in.tm2")), input);
}

void Tim2InterlaceTest::cleanTiling_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("32x16") << 32 << 16;
    QTest::newRow("16x8") << 16 << 8;
    QTest::newRow("48x24") << 48 << 24;
    QTest::newRow("128x8") << 128 << 8;
    QTest::newRow("256x64") << 256 << 64;
}

// Tiles in the order the format gives, and back again in both directions.
void Tim2InterlaceTest::cleanTiling()
{
    QFETCH(int, width);
    QFETCH(int, height);
    const QByteArray input = tim2File(width, height, exactLength(width, height), 7);
    const QByteArray pixels = input.mid(64, width * height);

    const QByteArray interlaced = convert(input, true);
    QCOMPARE(interlaced.size(), input.size());
    QCOMPARE(interlaced.left(64), input.left(64));
    QVERIFY(interlaced.mid(64, width * height) == tiledFromPlain(pixels, width, height));
    QCOMPARE(interlaced.right(1024), input.right(1024));
    QVERIFY(convert(interlaced, false) == input);

    const QByteArray desinterlaced = convert(input, false);
    QCOMPARE(desinterlaced.size(), input.size());
    QVERIFY(tiledFromPlain(desinterlaced.mid(64, width * height), width, height) == pixels);
    QVERIFY(convert(desinterlaced, true) == input);
}

void Tim2InterlaceTest::largeRoundTrip()
{
    const int width = 1024, height = 768;
    const QByteArray input = tim2File(width, height, exactLength(width, height), 99);
    const QByteArray interlaced = convert(input, true);
    QVERIFY(interlaced.mid(64, width * height) ==
            tiledFromPlain(input.mid(64, width * height), width, height));
    QCOMPARE(interlaced.right(1024), input.right(1024));
    QVERIFY(convert(interlaced, false) == input);
}

void Tim2InterlaceTest::width16KeepsPixels_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("interlace");
    for (int height : {1, 3, 8, 13, 100})
        for (bool interlace : {true, false})
            QTest::addRow("height %d %s", height, interlace ? "enc" : "dec") << height << interlace;
}

void Tim2InterlaceTest::width16KeepsPixels()
{
    QFETCH(int, height);
    QFETCH(bool, interlace);
    const QByteArray input = tim2File(16, height, exactLength(16, height), height);
    QVERIFY(convert(input, interlace) == input);
}

void Tim2InterlaceTest::narrowPictureCopiesBlocksInOrder_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("interlace");
    for (auto [width, height] : {std::pair{5, 7}, {1, 1}, {15, 9}, {8, 2}})
        for (bool interlace : {true, false})
            QTest::addRow("%dx%d %s", width, height, interlace ? "enc" : "dec")
                << width << height << interlace;
}

// Narrower than one tile: whole 16-byte blocks in plain order, the palette read and written
// right behind them.
void Tim2InterlaceTest::narrowPictureCopiesBlocksInOrder()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, interlace);
    const QByteArray input = tim2File(width, height, exactLength(width, height), 5);
    const int pixelBytes = (width * height + 15) / 16 * 16;
    const QByteArray expected = input.left(64 + pixelBytes) + input.mid(64 + pixelBytes, 1024) +
                                QByteArray(pixelBytes - width * height, '\0');
    QCOMPARE(expected.size(), 64 + pixelBytes + 1024);
    QVERIFY(convert(input, interlace) == expected);
}

void Tim2InterlaceTest::noPixels_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("interlace");
    for (auto [width, height] : {std::pair{0, 10}, {24, 0}, {0, 0}})
        for (bool interlace : {true, false})
            QTest::addRow("%dx%d %s", width, height, interlace ? "enc" : "dec")
                << width << height << interlace;
}

void Tim2InterlaceTest::noPixels()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, interlace);
    const QByteArray input = tim2File(width, height, 3000, 11);
    QVERIFY(convert(input, interlace) == input.left(64 + 1024));
}

void Tim2InterlaceTest::emptyInput_data()
{
    addDirections();
}

void Tim2InterlaceTest::emptyInput()
{
    QFETCH(bool, interlace);
    QCOMPARE(convert(QByteArray(), interlace), QByteArray(64 + 1024, '\0'));
}

void Tim2InterlaceTest::inputEndingAfterPixels_data()
{
    addDirections();
}

void Tim2InterlaceTest::inputEndingAfterPixels()
{
    QFETCH(bool, interlace);
    const QByteArray whole = tim2File(32, 16, exactLength(32, 16), 3);
    const QByteArray converted = convert(whole.left(64 + 512), interlace);
    QVERIFY(converted == convert(whole, interlace).left(64 + 512) + QByteArray(1024, '\0'));
}

void Tim2InterlaceTest::dataAfterPaletteIsLeftOut_data()
{
    addDirections();
}

void Tim2InterlaceTest::dataAfterPaletteIsLeftOut()
{
    QFETCH(bool, interlace);
    const QByteArray input = tim2File(64, 16, exactLength(64, 16) + 4000, 13);
    const QByteArray converted = convert(input, interlace);
    QCOMPARE(converted.size(), exactLength(64, 16));
    QCOMPARE(converted.right(1024), input.mid(64 + 64 * 16, 1024));
    QVERIFY(converted == convert(input.left(exactLength(64, 16)), interlace));
}

namespace {
// Where block k of a 24 x 8 picture meets plain order: tiles start 16 + 7 x 8 bytes apart.
const int kWidth24Offsets[12] = {0, 24, 48, 72, 96, 120, 144, 168, 128, 152, 176, 200};
} // namespace

void Tim2InterlaceTest::width24Interlaced()
{
    const QByteArray input = tim2File(24, 8, exactLength(24, 8), 24);
    const QByteArray out = convert(input, true);
    QCOMPARE(out.size(), 64 + 192 + 1024);
    QCOMPARE(out.left(64), input.left(64));
    for (int k = 0; k < 12; ++k)
        QVERIFY2(out.mid(64 + 16 * k, 16) == input.mid(64 + kWidth24Offsets[k], 16),
                 qPrintable(QStringLiteral("block %1").arg(k)));
    // The input stands at 280 after the last block: 1000 bytes of palette are left there.
    QCOMPARE(out.mid(256), input.mid(280) + QByteArray(24, '\0'));
}

void Tim2InterlaceTest::width24Desinterlaced()
{
    const QByteArray input = tim2File(24, 8, exactLength(24, 8), 42);
    const QByteArray out = convert(input, false);
    QCOMPARE(out.size(), 64 + 216 + 1024);
    // Blocks land one after another at their offsets, a later one over an earlier one (block 8
    // over the end of block 5), over zero bytes.
    QByteArray expected = input.left(64) + QByteArray(216, '\0');
    for (int k = 0; k < 12; ++k)
        expected.replace(64 + kWidth24Offsets[k], 16, input.mid(64 + 16 * k, 16));
    // The palette is read where the input's pixels end and written where the output stands.
    expected += input.mid(256, 1024);
    QVERIFY(out == expected);
    for (int gap : {80, 104, 128, 152, 176, 256})
        QVERIFY2(out.mid(gap, 8) == QByteArray(8, '\0'), qPrintable(QString::number(gap)));
}

void Tim2InterlaceTest::unreadableInputMakesNoOutput()
{
    WorkDir work;
    QVERIFY(tim2Interlace(work.path("missing.tm2"), work.path("out.tm2"), true));
    QVERIFY(!QFile::exists(work.path("out.tm2")));
}

void Tim2InterlaceTest::uncreatableOutputLeavesInputAlone()
{
    WorkDir work;
    const QByteArray input = tim2File(32, 8, exactLength(32, 8), 1);
    QVERIFY(writeFile(work.path("in.tm2"), input));
    QVERIFY(tim2Interlace(work.path("in.tm2"), work.path("no/such/folder/out.tm2"), false));
    QCOMPARE(readFile(work.path("in.tm2")), input);
    QVERIFY(!QFile::exists(work.path("no")));
}

// Sparse files: only the header and palette are ever read.
void Tim2InterlaceTest::inputOf2GiBIsRefused()
{
    WorkDir work;
    QFile big(work.path("big.tm2"));
    QVERIFY(big.open(QIODevice::WriteOnly));
    QVERIFY(big.resize(qint64(1) << 31));
    big.close();
    QVERIFY(tim2Interlace(work.path("big.tm2"), work.path("out.tm2"), true));
    QVERIFY(!QFile::exists(work.path("out.tm2")));

    // One byte less is converted: a header of zeros, so no pixels.
    QVERIFY(QFile::resize(work.path("big.tm2"), (qint64(1) << 31) - 1));
    QVERIFY(tim2Interlace(work.path("big.tm2"), work.path("out.tm2"), true));
    QCOMPARE(readFile(work.path("out.tm2")), QByteArray(64 + 1024, '\0'));
}

// A header that claims 2 GiB of pixels or more cannot describe a file below 2 GiB; nothing is
// written, and an existing output stays as it was.
void Tim2InterlaceTest::pictureOf2GiBIsRefused()
{
    WorkDir work;
    for (auto [width, height] : {std::pair{65535, 65535}, {65535, 32769}, {46341, 46341}}) {
        QVERIFY(writeFile(work.path("in.tm2"), tim2File(width, height, 5000, 2)));
        QVERIFY(writeFile(work.path("out.tm2"), "kept"));
        QVERIFY(tim2Interlace(work.path("in.tm2"), work.path("out.tm2"), false));
        QCOMPARE(readFile(work.path("out.tm2")), QByteArray("kept"));
    }

    // A sparse input just below 2 GiB: the picture is less than twice its size, so the 2 GiB
    // limit alone refuses it.
    QFile big(work.path("in.tm2"));
    QVERIFY(big.open(QIODevice::WriteOnly));
    QCOMPARE(big.write(tim2File(65535, 32769, 64, 2)), qint64(64));
    QVERIFY(big.resize((qint64(1) << 31) - 1));
    big.close();
    for (bool interlace : {true, false}) {
        QVERIFY(tim2Interlace(work.path("in.tm2"), work.path("out.tm2"), interlace));
        QCOMPARE(readFile(work.path("out.tm2")), QByteArray("kept"));
    }
}

void Tim2InterlaceTest::replacesExistingOutput()
{
    WorkDir work;
    const QByteArray input = tim2File(32, 16, exactLength(32, 16), 8);
    QVERIFY(writeFile(work.path("in.tm2"), input));
    QVERIFY(writeFile(work.path("out.tm2"), QByteArray(100000, 'x')));
    QVERIFY(tim2Interlace(work.path("in.tm2"), work.path("out.tm2"), true));
    QVERIFY(readFile(work.path("out.tm2")) == convert(input, true));
}

QTEST_MAIN(Tim2InterlaceTest)
#include "tst_tim2_interlace.moc"
