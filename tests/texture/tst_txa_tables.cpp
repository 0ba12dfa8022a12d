/*
 * Checks how readTxaTables reads a TXA archive's tables: the limits of 10 textures, 128 animations
 * per texture and 32 frames per frame list, how names are decoded, where each later texture's
 * records are looked for, and what fields that lie past the file's end read as. Each data function
 * builds archives with TxaBuilder, and ReadTables writes each one to a file in a fresh WorkDir and
 * reads it back through a C stream. The test slots then compare the texture counts, names and
 * frame offsets they get against the row's columns.
 */
#include "common/cfile.h"
#include "texture/txa_tables.h"
#include "txa_builder.h"
#include "work_dir.h"

#include <QtTest>
#include <memory>

namespace {

// Reads the tables of `archive` as the tool does, from a file in a fresh folder.
struct ReadTables
{
    std::unique_ptr<TxaTables> tables = std::make_unique<TxaTables>();
    bool opened = false;
    bool withinLimits = false;

    explicit ReadTables(const QByteArray &archive)
    {
        WorkDir work;
        // If writing fails, opened stays false and every test stops at its QVERIFY(r.opened)
        // instead of reading a missing file.
        if (!writeFile(work.path("a.TXA"), archive))
            return;
        CFile file = openFile(work.path("a.TXA"), "rb");
        opened = bool(file);
        if (opened)
            withinLimits = readTxaTables(file.get(), *tables);
    }

    const TxaAnimation &animation(int t, int a) const { return tables->textures[t].animations[a]; }
};

QList<quint64> offsetsOf(const TxaAnimation &animation)
{
    // Only the framesRead entries count, so an animation whose frames were never read gives an
    // empty list whatever its stored frame count says.
    return QList<quint64>(animation.pixelOffsets, animation.pixelOffsets + animation.framesRead);
}

QList<quint32> sequence(int count, quint32 first)
{
    QList<quint32> values;
    for (int i = 0; i < count; ++i)
        values.append(first + quint32(i));
    return values;
}

// Each texture gets one animation named "t<n>" with a single frame at 0x2000 + n; storedCount is
// written as the header's texture count.
QByteArray texturesArchive(int textures, quint32 storedCount)
{
    TxaBuilder b;
    for (int t = 0; t < textures; ++t)
        b.texture({{"t" + QByteArray::number(t), {0x2000u + quint32(t)}}});
    return b.storedTextureCount(storedCount).build();
}

// A negative count leaves that texture out, so (128, -1) gives a single texture.
QByteArray animationsArchive(int firstTextureAnimations, int lastTextureAnimations)
{
    TxaBuilder b;
    for (int count : {firstTextureAnimations, lastTextureAnimations}) {
        if (count < 0)
            continue;
        QList<TxaAnim> anims;
        for (int a = 0; a < count; ++a)
            anims.append({"a" + QByteArray::number(a), {}, false});
        b.texture(anims);
    }
    return b.build();
}

// The tested animation "f" comes second, behind "first". Its frame count is always stored, even
// with no frame list, where the builder writes frameListOffset 0 and no frame records.
QByteArray framesArchive(int frames, bool hasFrameList)
{
    TxaAnim anim{"f", sequence(frames, 0x3000), hasFrameList};
    anim.storedFrameCount = frames;
    return TxaBuilder().texture({{"first", {0x10}}, anim}).build();
}

} // namespace

class TxaTablesTest : public QObject
{
    Q_OBJECT

private slots:
    void limits_data();
    void limits();
    void names_data();
    void names();
    void laterTexturesFollowTheReading_data();
    void laterTexturesFollowTheReading();
    void readsPastTheEndGiveZero_data();
    void readsPastTheEndGiveZero();
};

void TxaTablesTest::limits_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<bool>("withinLimits");
    QTest::addColumn<quint32>("textureCount");
    // The last animation of the last texture, when read.
    QTest::addColumn<QString>("lastName");
    QTest::addColumn<QList<quint64>>("lastOffsets");

    QTest::newRow("no texture") << texturesArchive(0, 0) << true << 0u << QString()
                                << QList<quint64>();
    // The last texture is t9, whose one frame lies at 0x2000 + 9 = 0x2009.
    QTest::newRow("10 textures") << texturesArchive(10, 10) << true << 10u << "t9"
                                 << QList<quint64>{0x2009};
    // The stored count is still reported when it is over the limit.
    QTest::newRow("11 textures") << texturesArchive(11, 11) << false << 11u << QString()
                                 << QList<quint64>();
    // These animations have no frame list, so their offsets are empty.
    QTest::newRow("128 animations")
        << animationsArchive(128, -1) << true << 1u << "a127" << QList<quint64>();
    QTest::newRow("129 animations")
        << animationsArchive(129, -1) << false << 1u << QString() << QList<quint64>();
    // The limit holds for every texture, not just the first.
    QTest::newRow("129 animations in the second texture")
        << animationsArchive(2, 129) << false << 2u << QString() << QList<quint64>();
    QList<quint64> thirtyTwo;
    for (quint64 i = 0; i < 32; ++i)
        thirtyTwo.append(0x3000 + i);
    QTest::newRow("32 frames") << framesArchive(32, true) << true << 1u << "f" << thirtyTwo;
    QTest::newRow("33 frames") << framesArchive(33, true) << false << 1u << QString()
                               << QList<quint64>();
    // A stored count of 33 with offset 0 is no frame list, so it is within the limit and nothing
    // is read.
    QTest::newRow("33 frames without a frame list")
        << framesArchive(33, false) << true << 1u << "f" << QList<quint64>();
}

void TxaTablesTest::limits()
{
    QFETCH(QByteArray, archive);
    QFETCH(bool, withinLimits);
    QFETCH(quint32, textureCount);
    QFETCH(QString, lastName);
    QFETCH(QList<quint64>, lastOffsets);

    const ReadTables r(archive);
    QVERIFY(r.opened);
    QCOMPARE(r.withinLimits, withinLimits);
    QCOMPARE(r.tables->textureCount, textureCount);
    // Past a limit, or with no texture, there is no last animation to check.
    if (!withinLimits || textureCount == 0)
        return;
    const TxaTexture &last = r.tables->textures[textureCount - 1];
    QVERIFY(last.animationCount > 0);
    const TxaAnimation &animation = last.animations[last.animationCount - 1];
    QCOMPARE(txaAnimationName(animation), lastName);
    QCOMPARE(offsetsOf(animation), lastOffsets);
}

void TxaTablesTest::names_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("name");
    // Sixteen characters fill the field with no zero, so the 0xEE bytes behind it must not join
    // the name.
    QTest::newRow("16 characters") << QByteArray("ABCDEFGHIJKLMNOP") << "ABCDEFGHIJKLMNOP";
    QTest::newRow("ends at the first zero") << QByteArray("ab\0cd", 5) << "ab";
    QTest::newRow("empty") << QByteArray() << QString();
    // Each stored byte becomes one character (0xE9 gives é), so the expected text is written as
    // UTF-8.
    QTest::newRow("latin-1") << QByteArray("\xE9t\xE9") << QString::fromUtf8("\xC3\xA9t\xC3\xA9");
}

// The record's skipped bytes (0xEE) follow a full name directly: they are not part of it.
void TxaTablesTest::names()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, name);
    const ReadTables r(TxaBuilder().texture({{stored, {0x500}}}).build());
    QVERIFY(r.withinLimits);
    QCOMPARE(txaAnimationName(r.animation(0, 0)), name);
    QCOMPARE(offsetsOf(r.animation(0, 0)), QList<quint64>{0x500});
}

void TxaTablesTest::laterTexturesFollowTheReading_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<QString>("secondName");
    QTest::addColumn<QList<quint64>>("secondOffsets");

    const TxaAnim next{"next", {0x700, 0x710}};
    // The second texture's records lie right behind the 12-byte frame records of "a" and "b".
    QTest::newRow("behind the first texture's last frame list")
        << TxaBuilder().texture({{"a", {0x100, 0x110}}, {"b", {0x120}}}).texture({next}).build()
        << "next" << QList<quint64>{0x700, 0x710};
    // "b" has frameListOffset 0, so reading goes on from the end of the frame list of "a".
    QTest::newRow("last animation without a frame list")
        << TxaBuilder().texture({{"a", {0x100}}, {"b", {}, false}}).texture({next}).build()
        << "next" << QList<quint64>{0x700, 0x710};
    // With no frame list at all, the second texture's records directly follow the first texture's
    // two 24-byte animation records.
    QTest::newRow("behind the records when no animation has a frame list")
        << TxaBuilder().texture({{"a", {}, false}, {"b", {}, false}}).texture({next}).build()
        << "next" << QList<quint64>{0x700, 0x710};

    // An empty frame list elsewhere still moves the reading there.
    TxaBuilder moved;
    // The pixel area holds a frame record at 0x400 and then an animation record "moved" at 0x40C
    // that points to it.
    const quint32 movedFrames = moved.pixels(TxaBuilder::frameRecord(0x900));
    const quint32 movedRecords = moved.pixels(TxaBuilder::animationRecord("moved", 1, movedFrames));
    TxaAnim empty{"b", {}};
    // "b" has zero frames, but its list offset 0x40C still moves the reader, so the second texture
    // reads "moved" with the offset 0x900.
    empty.frameListAt = movedRecords;
    QTest::newRow("an empty frame list moves the position")
        << moved.texture({{"a", {0x100}}, empty}).texture({next}).build() << "moved"
        << QList<quint64>{0x900};
}

void TxaTablesTest::laterTexturesFollowTheReading()
{
    QFETCH(QByteArray, archive);
    QFETCH(QString, secondName);
    QFETCH(QList<quint64>, secondOffsets);
    const ReadTables r(archive);
    QVERIFY(r.withinLimits);
    QCOMPARE(r.tables->textureCount, 2u);
    QCOMPARE(r.tables->textures[1].animationCount, 1u);
    QCOMPARE(txaAnimationName(r.animation(1, 0)), secondName);
    QCOMPARE(offsetsOf(r.animation(1, 0)), secondOffsets);
}

void TxaTablesTest::readsPastTheEndGiveZero_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<quint32>("textureCount");
    QTest::addColumn<quint32>("animationCount");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<quint64>>("offsets");

    QTest::newRow("empty archive") << QByteArray() << 0u << 0u << QString() << QList<quint64>();
    // The texture count at offset 6 gets only two of its four bytes here, and the whole field
    // reads as zero.
    QTest::newRow("count cut short")
        << QByteArray(8, '\xFF') << 0u << 0u << QString() << QList<quint64>();

    QByteArray farTable = TxaBuilder().texture({{"a", {0x100}}}).build();
    // Offset 68 holds where the animation records start; this one lies far past the end, so the
    // name is empty and no frames are read.
    setLe32(farTable, 68, 0xFFFFFFF0);
    QTest::newRow("animation records past the end")
        << farTable << 1u << 1u << QString() << QList<quint64>();

    TxaAnim farList{"far", {}};
    // Three frames are counted, but the list lies past the end, so each offset reads as zero.
    farList.frameListAt = 0x7FFFFFF0;
    farList.storedFrameCount = 3;
    QTest::newRow("frame list past the end")
        << TxaBuilder().texture({farList}).build() << 1u << 1u << "far" << QList<quint64>{0, 0, 0};

    TxaBuilder cut;
    cut.texture({{"cut", {0x123, 0x456}}});
    const QByteArray whole = cut.build();
    // The cut keeps the first 12-byte frame record whole and 2 bytes of the second's offset, which
    // reads as 0, not as a partial value.
    QTest::newRow("cut inside a frame's offset") << whole.left(int(cut.frameListAt(0, 0)) + 12 + 2)
                                                 << 1u << 1u << "cut" << QList<quint64>{0x123, 0};
    // Only 10 of the 16 name bytes remain, so the name, frame count and list offset all read as
    // zero.
    QTest::newRow("cut inside a name")
        << whole.left(int(cut.animationsAt(0)) + 10) << 1u << 1u << QString() << QList<quint64>();
}

void TxaTablesTest::readsPastTheEndGiveZero()
{
    QFETCH(QByteArray, archive);
    QFETCH(quint32, textureCount);
    QFETCH(quint32, animationCount);
    QFETCH(QString, name);
    QFETCH(QList<quint64>, offsets);
    const ReadTables r(archive);
    QVERIFY(r.opened);
    // Reads past the end never count as breaking a limit.
    QVERIFY(r.withinLimits);
    QCOMPARE(r.tables->textureCount, textureCount);
    if (textureCount == 0)
        return;
    QCOMPARE(r.tables->textures[0].animationCount, animationCount);
    QCOMPARE(txaAnimationName(r.animation(0, 0)), name);
    QCOMPARE(offsetsOf(r.animation(0, 0)), offsets);
}

QTEST_MAIN(TxaTablesTest)
#include "tst_txa_tables.moc"
