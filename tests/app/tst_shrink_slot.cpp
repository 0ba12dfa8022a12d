#include "immutable_folder.h"
#include "modal_script.h"
#include "sound/shrink.h"
#include "sscf_builder.h"
#include "tree_state.h"
#include "txa_ui.h"
#include "work_dir.h"

#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {

// A VAG file: the 80-byte header with its dataSize, then `length` - 80 bytes of data.
QByteArray vagFile(int length, char seed)
{
    QByteArray header(80, '\0');
    header.replace(0, 4, "VAGp");
    qToBigEndian(quint32(length - 80), header.data() + 12);
    return header + pattern(length - 80, seed);
}

// What shrinking the VAG file `file` by `blocks` writes: the blocks before its last 16 bytes
// gone, dataSize set to match.
QByteArray vagShrunk(const QByteArray &file, int blocks)
{
    const int length = int(file.size()) - 16 * blocks;
    QByteArray out = file.left(length - 16) + file.right(16);
    qToBigEndian(quint32(length - 80), out.data() + 12);
    return out;
}

// What the shrink dialog was when it came up.
struct DialogState
{
    QPointer<QWidget> dialog; // null once it is destroyed
    const QWidget *address = nullptr;
    bool isShrink = false;
    QWidget *parent = nullptr;
    Qt::WindowType type = Qt::Widget;
    QSize size, minimumSize, maximumSize;
    int count = -1;
};

void record(QWidget *w, DialogState *state)
{
    if (!state)
        return;
    state->dialog = w;
    state->address = w;
    state->isShrink = qobject_cast<shrink *>(w) != nullptr;
    state->parent = w->parentWidget();
    state->type = w->windowType();
    state->size = w->size();
    state->minimumSize = w->minimumSize();
    state->maximumSize = w->maximumSize();
    auto *n = w->findChild<QSpinBox *>("n");
    state->count = n ? n->value() : -1;
}

// Sets the dialog's count and presses "Shrink".
ModalScript::Answer shrinkBy(int blocks, DialogState *state = nullptr)
{
    return [blocks, state](QWidget *w) {
        record(w, state);
        auto *n = w->findChild<QSpinBox *>("n");
        auto *button = w->findChild<QPushButton *>("shrink_");
        if (!n || !button)
            return; // left open: the script reports it
        n->setValue(blocks);
        clickLater(button);
    };
}

// Closes the dialog as its title bar's close button does.
ModalScript::Answer closeWindow(DialogState *state = nullptr)
{
    return [state](QWidget *w) {
        record(w, state);
        QMetaObject::invokeMethod(w, &QWidget::close, Qt::QueuedConnection);
    };
}

} // namespace

class ShrinkSlotTest : public QObject
{
    Q_OBJECT

private slots:
    void shrinksEachPickedFile();
    void countZeroCopiesWithTheFieldSet();
    void cancelledFileDialogWritesNothing();
    void closedDialogWritesNothing();
    void reopensAtZero();
    void linkedOutputsAreReplaced_data();
    void linkedOutputsAreReplaced();
    void stuckLinkIsNotWrittenThrough_data();
    void stuckLinkIsNotWrittenThrough();
    void soundsPickedThroughLinkedShrinked();
    void oldOutputWhereNamesCannotChange_data();
    void oldOutputWhereNamesCannotChange();
};

void ShrinkSlotTest::shrinksEachPickedFile()
{
    WorkDir work;
    const QByteArray a = vagFile(1040, 1);
    const QByteArray tooShort = vagFile(64, 2); // not longer than (3 + 1) x 16
    const QByteArray c = riffBody(500, 3);
    QVERIFY(writeFile(work.path("in/a.vag"), a));
    QVERIFY(writeFile(work.path("in/b.vag"), tooShort));
    QVERIFY(writeFile(work.path("in/c.at3"), c));
    txa_ui window;
    window.show();

    DialogState state;
    ModalScript script;
    script.then(shrinkBy(3, &state))
        .chooseFiles({work.path("in/a.vag"), work.path("in/b.vag"), work.path("in/c.at3")});
    QVERIFY(clickButton(&window, "shrink"));
    QVERIFY2(script.finished(), qPrintable(script.report()));

    // A tool window of the main window, of fixed size, gone once the action ends.
    QVERIFY(state.isShrink);
    QCOMPARE(state.parent, &window);
    QCOMPARE(state.type, Qt::Tool);
    const QSize fixedSize = shrink().size(); // the form's, or larger where a text needs it
    QCOMPARE(state.size, fixedSize);
    QCOMPARE(state.minimumSize, fixedSize);
    QCOMPARE(state.maximumSize, fixedSize);
    QCOMPARE(state.count, 0);
    QVERIFY(state.dialog.isNull());
    QCOMPARE(script.seen.size(), 2);
    QCOMPARE(script.seen[0].className, QStringLiteral("shrink"));
    QCOMPARE(script.seen[0].title, QStringLiteral("Sound shrinker"));
    QCOMPARE(script.seen[1].className, QStringLiteral("QFileDialog"));
    QCOMPARE(script.seen[1].title, QStringLiteral("Select sound files to shrink"));
    QCOMPARE(script.seen[1].filters, QStringList({"VAG / AT3 (*.vag;*.at3)", "All files (*.*)"}));
    QCOMPARE(script.seen[1].fileMode, int(QFileDialog::ExistingFiles));
    QCOMPARE(static_cast<const QWidget *>(script.seen[1].parent), state.address);

    // Each file by 3 blocks; the one too short is skipped and leaves nothing.
    QCOMPARE(QDir("SHRINKED").entryList(QDir::Files), QStringList({"a.vag", "c.at3"}));
    QByteArray shrunkA = a.left(976) + a.right(16);
    shrunkA.replace(12, 4, QByteArray("\x00\x00\x03\x90", 4)); // 992 - 80
    QCOMPARE(readFile(work.path("SHRINKED/a.vag")), shrunkA);
    QCOMPARE(readFile(work.path("SHRINKED/c.at3")), c.left(448) + c.right(16));
    QCOMPARE(readFile(work.path("in/a.vag")), a);
    QCOMPARE(readFile(work.path("in/b.vag")), tooShort);
    QCOMPARE(readFile(work.path("in/c.at3")), c);
}

void ShrinkSlotTest::countZeroCopiesWithTheFieldSet()
{
    WorkDir work;
    QByteArray stale = vagFile(1000, 4);
    stale.replace(12, 4, QByteArray("\x12\x34\x56\x78", 4));
    QVERIFY(writeFile(work.path("in/a.vag"), stale));
    txa_ui window;
    window.show();

    ModalScript script;
    script.then(shrinkBy(0)).chooseFile(work.path("in/a.vag"));
    QVERIFY(clickButton(&window, "shrink"));
    QVERIFY2(script.finished(), qPrintable(script.report()));

    // 1,000 bytes: whole blocks up to 992, then the final 16; dataSize 1000 - 80.
    QByteArray expected = stale.left(992) + stale.right(16);
    expected.replace(12, 4, QByteArray("\x00\x00\x03\x98", 4));
    QCOMPARE(readFile(work.path("SHRINKED/a.vag")), expected);
}

void ShrinkSlotTest::cancelledFileDialogWritesNothing()
{
    WorkDir work;
    QVERIFY(writeFile(work.path("in/a.vag"), vagFile(1040, 1)));
    txa_ui window;
    window.show();

    DialogState state;
    ModalScript script;
    script.then(shrinkBy(2, &state)).cancel();
    QVERIFY(clickButton(&window, "shrink"));
    QVERIFY2(script.finished(), qPrintable(script.report()));

    // The shrink dialog closed by itself after the file dialog; nothing was made.
    QCOMPARE(script.seen.size(), 2);
    QVERIFY(state.dialog.isNull());
    QVERIFY(!QFileInfo::exists("SHRINKED"));
}

void ShrinkSlotTest::closedDialogWritesNothing()
{
    WorkDir work;
    txa_ui window;
    window.show();

    DialogState state;
    ModalScript script;
    script.then(closeWindow(&state));
    QVERIFY(clickButton(&window, "shrink"));
    QVERIFY2(script.finished(), qPrintable(script.report()));

    QCOMPARE(script.seen.size(), 1);
    QVERIFY(state.isShrink);
    QVERIFY(state.dialog.isNull());
    QVERIFY(!QFileInfo::exists("SHRINKED"));
}

void ShrinkSlotTest::reopensAtZero()
{
    WorkDir work;
    txa_ui window;
    window.show();

    DialogState first;
    DialogState second;
    ModalScript script;
    script.then(shrinkBy(7, &first)).cancel().then(closeWindow(&second));
    QVERIFY(clickButton(&window, "shrink"));
    QVERIFY(clickButton(&window, "shrink"));
    QVERIFY2(script.finished(), qPrintable(script.report()));

    QVERIFY(first.isShrink);
    QVERIFY(second.isShrink);
    QCOMPARE(second.count, 0);
    QVERIFY(first.dialog.isNull());
    QVERIFY(second.dialog.isNull());
}

void ShrinkSlotTest::linkedOutputsAreReplaced_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("target"); // relative to the working directory, or absolute
    QTest::addColumn<bool>("hard");
    QTest::newRow("SHRINKED, link to a folder of the user's") << "SHRINKED"
                                                              << "mine" << false;
    QTest::newRow("the output, link to a file of the user's") << "SHRINKED/a.vag"
                                                              << "mine/a.vag" << false;
    QTest::newRow("the output, hard link to a file of the user's") << "SHRINKED/a.vag"
                                                                   << "mine/a.vag" << true;
    QTest::newRow("the output, link to the null device") << "SHRINKED/a.vag"
                                                         << "/dev/null" << false;
    QTest::newRow("the output, link to nothing yet") << "SHRINKED/a.vag"
                                                     << "mine/new.vag" << false;
}

// A link where the shrinker makes "SHRINKED" or writes its output, left from before: what it
// leads to keeps its name, bytes and rights, nothing is added there, and the output is a file
// of its own in a real "SHRINKED", as a run without the link writes it.
void ShrinkSlotTest::linkedOutputsAreReplaced()
{
#ifndef Q_OS_UNIX
    QSKIP("links made as on POSIX");
#else
    QFETCH(QString, link);
    QFETCH(QString, target);
    QFETCH(bool, hard);
    WorkDir work;
    const QByteArray a = vagFile(1040, 1);
    QVERIFY(writeFile(work.path("in/a.vag"), a));
    txa_ui window;
    window.show();

    QByteArray expected;
    {
        const WorkDir fresh;
        ModalScript script;
        script.then(shrinkBy(3)).chooseFile(work.path("in/a.vag"));
        QVERIFY(clickButton(&window, "shrink"));
        QVERIFY2(script.finished(), qPrintable(script.report()));
        expected = readFile("SHRINKED/a.vag");
    }
    QByteArray shrunkA = a.left(976) + a.right(16);
    shrunkA.replace(12, 4, QByteArray("\x00\x00\x03\x90", 4)); // 992 - 80
    QCOMPARE(expected, shrunkA);

    QVERIFY(writeFile("mine/notes.txt", "the user's own"));
    QVERIFY(writeFile("mine/a.vag", vagFile(400, 2)));
    QVERIFY(QFile::setPermissions("mine/a.vag",
                                  QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    QVERIFY(makeLink(target.startsWith(u'/') ? target : work.path(target), link, hard));
    const QStringList mine = treeState("mine");
    const QString devNull = entryState("/dev/null");

    ModalScript script;
    script.then(shrinkBy(3)).chooseFile(work.path("in/a.vag"));
    QVERIFY(clickButton(&window, "shrink"));
    QVERIFY2(script.finished(), qPrintable(script.report()));

    QCOMPARE(script.seen.size(), 2);
    QCOMPARE(treeState("mine"), mine);
    QCOMPARE(entryState("/dev/null"), devNull);
    QCOMPARE(entryKind("SHRINKED"), QStringLiteral("folder"));
    QCOMPARE(QDir("SHRINKED").entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
             QStringList{"a.vag"});
    QCOMPARE(entryKind("SHRINKED/a.vag"), QStringLiteral("file"));
    QCOMPARE(readFile("SHRINKED/a.vag"), expected);
    QCOMPARE(readFile(work.path("in/a.vag")), a);
#endif
}

void ShrinkSlotTest::stuckLinkIsNotWrittenThrough_data()
{
    QTest::addColumn<bool>("namedLikeTheSound"); // the user's folder holds an "s.vag" of its own
    QTest::newRow("the user's folder holds an old s.vag") << true;
    QTest::newRow("the user's folder holds no s.vag") << false;
}

// "SHRINKED" is a link to a folder of the user's, in a working folder whose names cannot
// change: the link cannot be replaced, so the sound is not shrunk there, and nothing is said.
void ShrinkSlotTest::stuckLinkIsNotWrittenThrough()
{
#ifndef Q_OS_UNIX
    QSKIP("links made as on POSIX");
#else
    QFETCH(bool, namedLikeTheSound);
    QTemporaryDir user;
    QVERIFY(user.isValid());
    const QString mine = user.filePath("mine");
    QVERIFY(writeFile(mine + "/notes.txt", "the user's own"));
    if (namedLikeTheSound)
        QVERIFY(writeFile(mine + "/s.vag", vagFile(400, 2)));
    WorkDir work;
    const QByteArray s = vagFile(1040, 1);
    QVERIFY(writeFile(work.path("in/s.vag"), s));
    QVERIFY(makeLink(mine, work.path("SHRINKED")));
    const QStringList userBefore = treeState(mine);
    const QStringList workBefore = treeState(work.path());
    ImmutableFolder frozen(work.path());
    REQUIRE_IMMUTABLE(frozen);
    txa_ui window;
    window.show();

    ModalScript script;
    script.then(shrinkBy(3)).chooseFile(work.path("in/s.vag"));
    QVERIFY(clickButton(&window, "shrink"));
    QVERIFY2(script.finished(), qPrintable(script.report()));

    QCOMPARE(script.seen.size(), 2);
    QCOMPARE(treeState(mine), userBefore);
    // The link still stands, and the picked sound kept its bytes.
    QCOMPARE(treeState(work.path()), workBefore);
    QCOMPARE(readFile(work.path("in/s.vag")), s);
#endif
}

// "SHRINKED" is a link to the user's folder, and the sounds are picked through it: the first
// shrink replaces the link, and every picked sound is still found and shrunk into the real
// "SHRINKED", while the user's folder keeps every file.
void ShrinkSlotTest::soundsPickedThroughLinkedShrinked()
{
#ifndef Q_OS_UNIX
    QSKIP("links made as on POSIX");
#else
    QTemporaryDir user;
    QVERIFY(user.isValid());
    const QString mine = user.filePath("mine");
    const QByteArray s = vagFile(1040, 1);
    const QByteArray t = vagFile(720, 2);
    const QByteArray u = riffBody(512, 3);
    QVERIFY(writeFile(mine + "/s.vag", s));
    QVERIFY(writeFile(mine + "/t.vag", t));
    QVERIFY(writeFile(mine + "/u.at3", u));
    QVERIFY(writeFile(mine + "/notes.txt", "the user's own"));
    QVERIFY(QFile::setPermissions(mine + "/t.vag",
                                  QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    WorkDir work;
    QVERIFY(makeLink(mine, work.path("SHRINKED")));
    const QStringList userBefore = treeState(mine);
    txa_ui window;
    window.show();

    ModalScript script;
    script.then(shrinkBy(3))
        .chooseFiles({work.path("SHRINKED/s.vag"), work.path("SHRINKED/t.vag"),
                      work.path("SHRINKED/u.at3")});
    QVERIFY(clickButton(&window, "shrink"));
    QVERIFY2(script.finished(), qPrintable(script.report()));

    QCOMPARE(script.seen.size(), 2);
    QCOMPARE(treeState(mine), userBefore);
    QCOMPARE(entryKind(work.path("SHRINKED")), QStringLiteral("folder"));
    QCOMPARE(QDir(work.path("SHRINKED"))
                 .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
             QStringList({"s.vag", "t.vag", "u.at3"}));
    for (const QString &name : QStringList{"s.vag", "t.vag", "u.at3"})
        QVERIFY2(isOwnRegularFile(work.path("SHRINKED/" + name)), qPrintable(name));
    QCOMPARE(readFile(work.path("SHRINKED/s.vag")), vagShrunk(s, 3));
    QCOMPARE(readFile(work.path("SHRINKED/t.vag")), vagShrunk(t, 3));
    QCOMPARE(readFile(work.path("SHRINKED/u.at3")), u.left(u.size() - 64) + u.right(16));
#endif
}

void ShrinkSlotTest::oldOutputWhereNamesCannotChange_data()
{
    QTest::addColumn<QString>("old"); // what stands at "SHRINKED/s.vag"
    QTest::newRow("an earlier output") << "file";
    QTest::newRow("a hard link to a file of the user's") << "hard link";
    QTest::newRow("a link to a file of the user's") << "link";
}

// "SHRINKED" is a real folder whose names cannot change, and "SHRINKED/s.vag" cannot be
// removed: an earlier output there, the file's one name, is written over with the new one;
// a second name of a user's file, or a link to one, is not written through.
void ShrinkSlotTest::oldOutputWhereNamesCannotChange()
{
#ifndef Q_OS_UNIX
    QSKIP("links made as on POSIX");
#else
    QFETCH(QString, old);
    QTemporaryDir user;
    QVERIFY(user.isValid());
    const QString mine = user.filePath("mine");
    QVERIFY(writeFile(mine + "/s.vag", vagFile(400, 2)));
    QVERIFY(writeFile(mine + "/notes.txt", "the user's own"));
    WorkDir work;
    const QByteArray s = vagFile(1040, 1);
    QVERIFY(writeFile(work.path("in/s.vag"), s));
    const QString output = work.path("SHRINKED/s.vag");
    if (old == QLatin1String("file"))
        QVERIFY(writeFile(output, vagFile(1200, 5)));
    else
        QVERIFY(makeLink(mine + "/s.vag", output, old == QLatin1String("hard link")));
    const QStringList userBefore = treeState(mine);
    const QStringList shrinkedBefore = treeState(work.path("SHRINKED"));
    ImmutableFolder frozen(work.path("SHRINKED"));
    REQUIRE_IMMUTABLE(frozen);
    txa_ui window;
    window.show();

    ModalScript script;
    script.then(shrinkBy(3)).chooseFile(work.path("in/s.vag"));
    QVERIFY(clickButton(&window, "shrink"));
    QVERIFY2(script.finished(), qPrintable(script.report()));

    QCOMPARE(script.seen.size(), 2);
    QCOMPARE(treeState(mine), userBefore);
    QCOMPARE(readFile(work.path("in/s.vag")), s);
    if (old == QLatin1String("file")) {
        QVERIFY(isOwnRegularFile(output));
        QCOMPARE(readFile(output), vagShrunk(s, 3));
    } else {
        QCOMPARE(treeState(work.path("SHRINKED")), shrinkedBefore);
    }
#endif
}

QTEST_MAIN(ShrinkSlotTest)
#include "tst_shrink_slot.moc"
