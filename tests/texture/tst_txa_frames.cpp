/*
 * Tests two helpers of the TXA frame code: walkTxaFrames, which hands frames to a callback, and
 * txaFramePath, which names the file a frame is written to. Each pair of slots is table driven:
 * the _data slot lists the rows, and the slot of the same name fetches each row and compares.
 * Textures are built in memory from lists of pixel offsets, so no file is read.
 */
#include "texture/txa_frames.h"

#include <QtTest>
#include <memory>

namespace {

using Lists = QList<QList<quint64>>; // pixel offsets, one list per animation

// Builds a texture in which animation g takes lists[g] as its pixel offsets, with framesRead and
// frameCount both set to the list's length.
std::unique_ptr<TxaTexture> textureOf(const Lists &lists)
{
    auto texture = std::make_unique<TxaTexture>();
    *texture = {};
    texture->animationCount = quint32(lists.size());
    for (int g = 0; g < lists.size(); ++g) {
        TxaAnimation &animation = texture->animations[g];
        animation.frameListOffset = 0x100;
        animation.framesRead = quint64(lists[g].size());
        animation.frameCount = animation.framesRead;
        for (int i = 0; i < lists[g].size(); ++i)
            animation.pixelOffsets[i] = lists[g][i];
    }
    return texture;
}

// "animation:index" of each frame the walk hands on, in order.
QStringList walked(const Lists &lists)
{
    const auto texture = textureOf(lists);
    QStringList visits;
    walkTxaFrames(*texture, [&](const TxaAnimation &animation, quint64 index, quint64 offset) {
        // The slot is found from the animation's address, so the callback must be given a
        // reference into texture->animations; a copy would give a wrong index here.
        const auto g = &animation - texture->animations;
        visits << QStringLiteral("%1:%2").arg(g).arg(index);
        // A mismatch is recorded as an extra entry, so a wrong offset makes the comparison fail.
        if (offset != texture->animations[g].pixelOffsets[index])
            visits << QStringLiteral("wrong offset");
    });
    return visits;
}

} // namespace

class TxaFramesTest : public QObject
{
    Q_OBJECT

private slots:
    void walk_data();
    void walk();
    void framePath_data();
    void framePath();
};

void TxaFramesTest::walk_data()
{
    QTest::addColumn<Lists>("lists");
    QTest::addColumn<QStringList>("visits");

    QTest::newRow("every distinct frame")
        << Lists{{0x10, 0x20}, {0x30}} << QStringList{"0:0", "0:1", "1:0"};
    // Frames with offset 0 have no pixels and are not handed on, so only indices 1 and 3 are
    // visited.
    QTest::newRow("no pixel data") << Lists{{0, 0x20, 0, 0x40}} << QStringList{"0:1", "0:3"};
    QTest::newRow("repeat in the same animation")
        << Lists{{0x10, 0x20, 0x10, 0x20}} << QStringList{"0:0", "0:1"};
    // These rows show that a repeated offset is skipped only when an earlier animation holds it at
    // the same or a lower index. Here, 0x20 at 1:1 matches 0:1 and is skipped, and in the next row
    // it matches 0:0.
    QTest::newRow("earlier animation, same index")
        << Lists{{0x10, 0x20}, {0x30, 0x20}} << QStringList{"0:0", "0:1", "1:0"};
    QTest::newRow("earlier animation, lower index")
        << Lists{{0x20, 0x30}, {0x10, 0x20}} << QStringList{"0:0", "0:1", "1:0"};
    QTest::newRow("earlier animation, higher index only")
        << Lists{{0x10, 0x20}, {0x20}} << QStringList{"0:0", "0:1", "1:0"};
    // Traced: 1:0 (0x30) is visited because 0x30 appears only at 0:2, a higher index. 2:1 (0x30)
    // is skipped because 1:0 holds it.
    QTest::newRow("across three animations")
        << Lists{{0x10, 0x20, 0x30}, {0x30, 0x40}, {0x50, 0x30}}
        << QStringList{"0:0", "0:1", "0:2", "1:0", "1:1", "2:0"};
    QTest::newRow("animation without frames") << Lists{{}, {0x10}} << QStringList{"1:0"};
}

void TxaFramesTest::walk()
{
    QFETCH(Lists, lists);
    QFETCH(QStringList, visits);
    QCOMPARE(walked(lists), visits);
}

void TxaFramesTest::framePath_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<quint64>("index");
    QTest::addColumn<QString>("path");

    // Index 0 gives the bare name. Any later index n gets " (n+1)", so index 31 becomes (32).
    QTest::newRow("first frame") << "walk" << quint64(0) << "dir/walk.tm2";
    QTest::newRow("second frame") << "walk" << quint64(1) << "dir/walk (2).tm2";
    QTest::newRow("last frame") << "walk" << quint64(31) << "dir/walk (32).tm2";
    QTest::newRow("16 characters")
        << "ABCDEFGHIJKLMNOP" << quint64(0) << "dir/ABCDEFGHIJKLMNOP.tm2";
    QTest::newRow("empty name") << QString() << quint64(2) << "dir/ (3).tm2";
    // Each slash or backslash becomes an underscore, so the name cannot leave dir. The dots stay.
    QTest::newRow("climbing out") << "../../x" << quint64(0) << "dir/.._.._x.tm2";
    QTest::newRow("absolute") << "/etc/x" << quint64(1) << "dir/_etc_x (2).tm2";
    QTest::newRow("backslashes") << "..\\a\\b" << quint64(0) << "dir/.._a_b.tm2";
    QTest::newRow("control characters")
        << QString::fromLatin1("a\x01\x1f\x7f\x85z") << quint64(0) << "dir/a____z.tm2";
    QTest::newRow("latin-1 letters") << QString::fromLatin1("\xE9t\xE9 2") << quint64(0)
                                     << QString::fromLatin1("dir/\xE9t\xE9 2.tm2");
}

void TxaFramesTest::framePath()
{
    QFETCH(QString, name);
    QFETCH(quint64, index);
    QFETCH(QString, path);
    QCOMPARE(txaFramePath(QStringLiteral("dir"), name, index), path);
}

QTEST_MAIN(TxaFramesTest)
#include "tst_txa_frames.moc"
