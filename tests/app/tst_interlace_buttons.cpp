#include "fixture_bytes.h"
#include "immutable_folder.h"
#include "modal_script.h"
#include "tree_state.h"
#include "txa_ui.h"
#include "work_dir.h"

#include <QDir>
#include <QFileDialog>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Texture
{
    QByteArray plain; // header, pixels in plain order, palette
    QByteArray tiled; // the same with pixels in 16 x 8 tiles
};

// A random texture with whole tiles, in both orders. The tiled order is built as a reader of
// the format knows it: bands of 8 rows, their 16-byte-wide tiles left to right, 8 rows each.
Texture texture(int width, int height, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray header(64, '\0'), pixels(width * height, '\0'), palette(1024, '\0');
    for (QByteArray *part : {&header, &pixels, &palette})
        for (char &c : *part)
            c = char(random.bounded(256));
    header.replace(0, 4, "TIM2");
    setTim2Size(header, width, height);
    QByteArray tiled;
    for (int band = 0; band < height / 8; ++band)
        for (int tile = 0; tile < width / 16; ++tile)
            for (int row = 0; row < 8; ++row)
                tiled += pixels.mid((8 * band + row) * width + 16 * tile, 16);
    return {header + pixels + palette, header + tiled + palette};
}

// A folder's entries, hidden ones, dangling links and device nodes too, in code-point order.
QStringList entriesOf(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                               QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

} // namespace

class InterlaceButtonsTest : public QObject
{
    Q_OBJECT

private slots:
    void convertsChosenFilesIntoWorkingDir_data();
    void convertsChosenFilesIntoWorkingDir();
    void cancelDoesNothing_data();
    void cancelDoesNothing();
    void outputNamedAfterStem_data();
    void outputNamedAfterStem();
    void laterFileOfSameStemWins();
    void replacesExistingOutput();
    void outputChosenLaterIsReadWithItsNewContent();
    void linkedOutput_data();
    void linkedOutput();
    void pickedTextureIsItsOutput_data();
    void pickedTextureIsItsOutput();
    void oldOutputInAFolderNotOurs_data();
    void oldOutputInAFolderNotOurs();
};

void InterlaceButtonsTest::convertsChosenFilesIntoWorkingDir_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("interlace") << "interlace"
                               << "Select TIM2 files to interlace"
                               << "_ENC.tm2";
    QTest::newRow("desinterlace") << "desinterlace"
                                  << "Select TIM2 files to desinterlace"
                                  << "_DEC.tm2";
}

void InterlaceButtonsTest::convertsChosenFilesIntoWorkingDir()
{
    QFETCH(QString, button);
    QFETCH(QString, caption);
    QFETCH(QString, suffix);
    const bool interlace = button == QLatin1String("interlace");
    WorkDir work;
    const Texture wall = texture(32, 16, 1);
    const Texture floor = texture(64, 24, 2);
    QVERIFY(writeFile(work.path("art/wall.tm2"), interlace ? wall.plain : wall.tiled));
    QVERIFY(writeFile(work.path("art/floor.v2.TM2"), interlace ? floor.plain : floor.tiled));

    txa_ui window;
    window.show();
    ModalScript script;
    script.chooseFiles({work.path("art/wall.tm2"), work.path("art/floor.v2.TM2")});
    QVERIFY(clickButton(&window, button));
    QVERIFY2(script.finished(), qPrintable(script.report()));

    QCOMPARE(script.seen.size(), 1);
    QCOMPARE(script.seen[0].className, QStringLiteral("QFileDialog"));
    QCOMPARE(script.seen[0].title, caption);
    QCOMPARE(script.seen[0].filters, QStringList({"TM2 (*.TM2)", "All files (*.*)"}));
    QCOMPARE(script.seen[0].fileMode, int(QFileDialog::ExistingFiles));
    QCOMPARE(script.seen[0].parent, &window);

    QCOMPARE(entriesOf(work.path()), sorted({"art", "floor" + suffix, "wall" + suffix}));
    QCOMPARE(entriesOf(work.path("art")), sorted({"floor.v2.TM2", "wall.tm2"}));
    QVERIFY(readFile(work.path("wall" + suffix)) == (interlace ? wall.tiled : wall.plain));
    QVERIFY(readFile(work.path("floor" + suffix)) == (interlace ? floor.tiled : floor.plain));
}

void InterlaceButtonsTest::cancelDoesNothing_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("interlace") << "interlace";
    QTest::newRow("desinterlace") << "desinterlace";
}

void InterlaceButtonsTest::cancelDoesNothing()
{
    QFETCH(QString, button);
    WorkDir work;
    const Texture wall = texture(32, 8, 3);
    QVERIFY(writeFile(work.path("wall.tm2"), wall.plain));

    txa_ui window;
    window.show();
    ModalScript script;
    script.cancel();
    QVERIFY(clickButton(&window, button));
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.seen.size(), 1);
    QCOMPARE(entriesOf(work.path()), QStringList({"wall.tm2"}));
    QCOMPARE(readFile(work.path("wall.tm2")), wall.plain);
}

void InterlaceButtonsTest::outputNamedAfterStem_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::newRow("no full stop") << "interlace"
                                  << "wall"
                                  << "wall_ENC.tm2";
    QTest::newRow("suffix keeps its case") << "interlace"
                                           << "WALL.TM2"
                                           << "WALL_ENC.tm2";
    QTest::newRow("cut at first full stop") << "desinterlace"
                                            << "a.b.c.tm2"
                                            << "a_DEC.tm2";
    QTest::newRow("spaces kept") << "interlace"
                                 << "old wall.tm2"
                                 << "old wall_ENC.tm2";
    QTest::newRow("leading full stop enc") << "interlace"
                                           << ".wall.tm2"
                                           << "_ENC.tm2";
    QTest::newRow("leading full stop dec") << "desinterlace"
                                           << ".wall.tm2"
                                           << "_DEC.tm2";
}

// Inputs in a folder whose name holds a full stop, which must not cut the name.
void InterlaceButtonsTest::outputNamedAfterStem()
{
    QFETCH(QString, button);
    QFETCH(QString, input);
    QFETCH(QString, output);
    const bool interlace = button == QLatin1String("interlace");
    WorkDir work;
    const Texture wall = texture(48, 8, 4);
    QVERIFY(writeFile(work.path("art.old/" + input), interlace ? wall.plain : wall.tiled));

    txa_ui window;
    window.show();
    ModalScript script;
    script.chooseFile(work.path("art.old/" + input));
    QVERIFY(clickButton(&window, button));
    QVERIFY2(script.finished(), qPrintable(script.report()));

    QCOMPARE(entriesOf(work.path()), sorted({"art.old", output}));
    QVERIFY(readFile(work.path(output)) == (interlace ? wall.tiled : wall.plain));
}

void InterlaceButtonsTest::laterFileOfSameStemWins()
{
    WorkDir work;
    const Texture first = texture(32, 8, 5);
    const Texture second = texture(16, 16, 6);
    QVERIFY(writeFile(work.path("art/wall.tm2"), first.plain));
    QVERIFY(writeFile(work.path("art/wall.old.tm2"), second.plain));

    txa_ui window;
    window.show();
    ModalScript script;
    script.chooseFiles({work.path("art/wall.tm2"), work.path("art/wall.old.tm2")});
    QVERIFY(clickButton(&window, "interlace"));
    QVERIFY2(script.finished(), qPrintable(script.report()));

    QCOMPARE(entriesOf(work.path()), sorted({"art", "wall_ENC.tm2"}));
    QVERIFY(readFile(work.path("wall_ENC.tm2")) == second.tiled);
}

void InterlaceButtonsTest::replacesExistingOutput()
{
    WorkDir work;
    const Texture wall = texture(32, 16, 7);
    QVERIFY(writeFile(work.path("art/wall.tm2"), wall.tiled));
    QVERIFY(writeFile(work.path("wall_DEC.tm2"), QByteArray(5000, 'x')));

    txa_ui window;
    window.show();
    ModalScript script;
    script.chooseFile(work.path("art/wall.tm2"));
    QVERIFY(clickButton(&window, "desinterlace"));
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QVERIFY(readFile(work.path("wall_DEC.tm2")) == wall.plain);
}

// An input chosen after a file whose output replaces it is read as that output: with a width of
// 16 interlacing keeps the bytes, so both outputs are the first file's bytes, not the old ones.
void InterlaceButtonsTest::outputChosenLaterIsReadWithItsNewContent()
{
    WorkDir work;
    const Texture wall = texture(16, 16, 8);
    QCOMPARE(wall.tiled, wall.plain);
    QVERIFY(writeFile(work.path("wall.tm2"), wall.plain));
    QVERIFY(writeFile(work.path("wall_ENC.tm2"), texture(32, 8, 9).plain));

    txa_ui window;
    window.show();
    ModalScript script;
    script.chooseFiles({work.path("wall.tm2"), work.path("wall_ENC.tm2")});
    QVERIFY(clickButton(&window, "interlace"));
    QVERIFY2(script.finished(), qPrintable(script.report()));

    QCOMPARE(entriesOf(work.path()), sorted({"wall.tm2", "wall_ENC.tm2", "wall_ENC_ENC.tm2"}));
    QVERIFY(readFile(work.path("wall_ENC.tm2")) == wall.plain);
    QVERIFY(readFile(work.path("wall_ENC_ENC.tm2")) == wall.plain);
}

void InterlaceButtonsTest::linkedOutput_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("link");   // "symbolic", "hard", or "device": a node made there
    QTest::addColumn<QString>("target"); // what the output's name leads to
    for (const char *button : {"interlace", "desinterlace"}) {
        QTest::addRow("%s, linked to a user's file", button) << button << "symbolic"
                                                             << "mine/picture.tm2";
        QTest::addRow("%s, sharing its name with a user's file", button) << button << "hard"
                                                                         << "mine/picture.tm2";
        QTest::addRow("%s, linked to the null device", button) << button << "symbolic"
                                                               << "/dev/null";
        QTest::addRow("%s, linked to a file not there", button) << button << "symbolic"
                                                                << "mine/new.tm2";
        QTest::addRow("%s, a device node", button) << button << "device"
                                                   << "";
    }
}

// The output's name is taken by a link: the user's file behind it keeps its bytes and rights,
// and the output becomes a file of its own, as if nothing had stood there.
void InterlaceButtonsTest::linkedOutput()
{
    QFETCH(QString, button);
    QFETCH(QString, link);
    QFETCH(QString, target);
    const bool interlace = button == QLatin1String("interlace");
    const QString output = interlace ? "wall_ENC.tm2" : "wall_DEC.tm2";
    WorkDir work;
    const Texture wall = texture(32, 16, 10);
    QVERIFY(writeFile(work.path("art/wall.tm2"), interlace ? wall.plain : wall.tiled));
    QVERIFY(writeFile(work.path("mine/picture.tm2"), texture(48, 8, 11).plain));
    QVERIFY(QFile::setPermissions(work.path("mine/picture.tm2"),
                                  QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const QStringList mine = treeState(work.path("mine"));
    const QStringList art = treeState(work.path("art"));
    const QString null = entryState("/dev/null");
    if (link == "device") {
        if (!makeNullDevice(work.path(output)))
            QSKIP("making a device node needs root");
    } else {
        QVERIFY(makeLink(target.startsWith('/') ? target : work.path(target), work.path(output),
                         link == "hard"));
    }

    txa_ui window;
    window.show();
    ModalScript script;
    script.chooseFile(work.path("art/wall.tm2"));
    QVERIFY(clickButton(&window, button));
    QVERIFY2(script.finished(), qPrintable(script.report()));

    QCOMPARE(treeState(work.path("mine")), mine);
    QCOMPARE(treeState(work.path("art")), art);
    QCOMPARE(entryState("/dev/null"), null);
    QVERIFY(isOwnRegularFile(work.path(output)));
    QVERIFY(readFile(work.path(output)) == (interlace ? wall.tiled : wall.plain));
    QCOMPARE(entriesOf(work.path()), sorted({"art", "mine", output}));
}

void InterlaceButtonsTest::pickedTextureIsItsOutput_data()
{
    QTest::addColumn<QString>("button");
    // "symbolic" or "hard": the picked "a.tm2" is a link to the file at a's output name;
    // "output links to picked": that output name is a symbolic link to the picked "a.tm2".
    QTest::addColumn<QString>("link");
    for (const char *button : {"interlace", "desinterlace"}) {
        QTest::addRow("%s, picked through a symbolic link to its output", button)
            << button << "symbolic";
        QTest::addRow("%s, picked by another name of its output", button) << button << "hard";
        QTest::addRow("%s, its output a link to the picked", button)
            << button << "output links to picked";
    }
}

// "a.tm2" leads to the file that its output's name stands for: that file is the picked texture,
// and converting it would take its place. It is passed over, keeping its bytes and names, while
// the textures picked beside it are converted. A link at the output's name is no such case: it
// is replaced by the output, and the texture it leads to stays.
void InterlaceButtonsTest::pickedTextureIsItsOutput()
{
    QFETCH(QString, button);
    QFETCH(QString, link);
    const bool interlace = button == QLatin1String("interlace");
    const QString suffix = interlace ? "_ENC.tm2" : "_DEC.tm2";
    const auto input = [&](const Texture &t) { return interlace ? t.plain : t.tiled; };
    const auto converted = [&](const Texture &t) { return interlace ? t.tiled : t.plain; };
    WorkDir work;
    const Texture a = texture(32, 16, 12), b = texture(48, 8, 13), c = texture(16, 24, 14);
    QVERIFY(writeFile(work.path("b.tm2"), input(b)));
    QVERIFY(writeFile(work.path("c.tm2"), input(c)));
    const bool skipped = link != QLatin1String("output links to picked");
    if (skipped) {
        QVERIFY(writeFile(work.path("a" + suffix), input(a)));
        QVERIFY(makeLink(work.path("a" + suffix), work.path("a.tm2"), link == "hard"));
    } else {
        QVERIFY(writeFile(work.path("a.tm2"), input(a)));
        QVERIFY(makeLink(work.path("a.tm2"), work.path("a" + suffix)));
    }
    const QString picked = entryState(work.path("a.tm2"));
    const QString output = entryState(work.path("a" + suffix));

    txa_ui window;
    window.show();
    ModalScript script;
    script.chooseFiles({work.path("b.tm2"), work.path("a.tm2"), work.path("c.tm2")});
    QVERIFY(clickButton(&window, button));
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.seen.size(), 1);

    QCOMPARE(entriesOf(work.path()),
             sorted({"a.tm2", "a" + suffix, "b.tm2", "b" + suffix, "c.tm2", "c" + suffix}));
    QCOMPARE(entryState(work.path("a.tm2")), picked);
    QVERIFY(readFile(work.path("a.tm2")) == input(a));
    if (skipped) {
        QCOMPARE(entryState(work.path("a" + suffix)), output);
        // The two names still share one file.
        if (link == "hard")
            QVERIFY(!isOwnRegularFile(work.path("a" + suffix)));
    } else {
        QVERIFY(isOwnRegularFile(work.path("a" + suffix)));
        QVERIFY(readFile(work.path("a" + suffix)) == converted(a));
    }
    QVERIFY(readFile(work.path("b" + suffix)) == converted(b));
    QVERIFY(readFile(work.path("c" + suffix)) == converted(c));
}

void InterlaceButtonsTest::oldOutputInAFolderNotOurs_data()
{
    QTest::addColumn<QString>("button");
    // What stands at the output's name: "own file" (an old output of that one name), "hard"
    // (another name of a user's file), "symbolic" (a link to a user's file), "dangling" (a link
    // to a file not there yet), "device" (a null-device node).
    QTest::addColumn<QString>("standing");
    for (const char *button : {"interlace", "desinterlace"}) {
        QTest::addRow("%s, an old output", button) << button << "own file";
        QTest::addRow("%s, another name of a user's file", button) << button << "hard";
        QTest::addRow("%s, a link to a user's file", button) << button << "symbolic";
        QTest::addRow("%s, a link to a file not there", button) << button << "dangling";
        QTest::addRow("%s, a device node", button) << button << "device";
    }
}

// The working folder's names cannot change (as with a folder that is not the user's to change):
// no output can be made or removed there. An old output that is a file of its own is written
// over with the new conversion; anything else standing at the output's name stays as it was,
// and nothing is written through it.
void InterlaceButtonsTest::oldOutputInAFolderNotOurs()
{
    QFETCH(QString, button);
    QFETCH(QString, standing);
    const bool interlace = button == QLatin1String("interlace");
    const QString name = interlace ? "wall_ENC.tm2" : "wall_DEC.tm2";
    WorkDir work;
    QTemporaryDir mine;
    QVERIFY(mine.isValid());
    const Texture wall = texture(32, 16, 15);
    QVERIFY(writeFile(work.path("art/wall.tm2"), interlace ? wall.plain : wall.tiled));
    QVERIFY(writeFile(mine.filePath("picture.tm2"), texture(48, 8, 16).plain));
    const QString output = work.path(name);
    if (standing == "own file") {
        // Longer than the new output: what lies beyond it must go too.
        QVERIFY(writeFile(output, QByteArray(5000, 'x')));
    } else if (standing == "device") {
        if (!makeNullDevice(output))
            QSKIP("making a device node needs root");
    } else {
        const QString target = mine.filePath(standing == "dangling" ? "new.tm2" : "picture.tm2");
        QVERIFY(makeLink(target, output, standing == "hard"));
    }
    const QStringList user = treeState(mine.path());
    const QStringList art = treeState(work.path("art"));
    const QString before = entryState(output);
    ImmutableFolder frozen(work.path());
    REQUIRE_IMMUTABLE(frozen);

    txa_ui window;
    window.show();
    ModalScript script;
    script.chooseFile(work.path("art/wall.tm2"));
    QVERIFY(clickButton(&window, button));
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.seen.size(), 1);

    QCOMPARE(treeState(mine.path()), user);
    QCOMPARE(treeState(work.path("art")), art);
    QCOMPARE(entriesOf(work.path()), sorted({"art", name}));
    if (standing == "own file") {
        QVERIFY(isOwnRegularFile(output));
        QVERIFY(readFile(output) == (interlace ? wall.tiled : wall.plain));
    } else {
        QCOMPARE(entryState(output), before);
    }
}

QTEST_MAIN(InterlaceButtonsTest)
#include "tst_interlace_buttons.moc"
