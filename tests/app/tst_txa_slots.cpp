#include "../texture/txa_builder.h"
#include "../texture/txa_run.h"
#include "immutable_folder.h"
#include "modal_script.h"
#include "small_disk.h"
#include "sscf_builder.h"
#include "tree_state.h"
#include "txa_ui.h"
#include "work_dir.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>
#include <fcntl.h>

namespace {

const QString kFolder = QStringLiteral("TXA - a.TXA");
const QStringList kTxaFilters{"TXA (*.TXA)", "All files (*.*)"};
const QStringList kTm2Filters{"TM2 (*.TM2)", "All files (*.*)"};

QByteArray plainTemplate()
{
    return tim2File(16, 4, pattern(64, 9), pattern(1024, 7));
}

QByteArray withPixels(const QByteArray &tim2, const QByteArray &pixels)
{
    return tim2.left(64) + pixels + tim2.mid(64 + pixels.size());
}

// The access mode (O_RDONLY, O_WRONLY, O_RDWR) with which this process holds `path` open, or
// -1 when it does not (Linux).
int openAccessMode(const QString &path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    const QStringList fds = QDir(QStringLiteral("/proc/self/fd"))
                                .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &fd : fds) {
        if (QFileInfo(QStringLiteral("/proc/self/fd/") + fd).symLinkTarget() != target)
            continue;
        QFile info(QStringLiteral("/proc/self/fdinfo/") + fd);
        if (!info.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : info.readAll().split('\n')) {
            if (line.startsWith("flags:"))
                return int(line.mid(6).trimmed().toUInt(nullptr, 8) & 3);
        }
    }
    return -1;
}

// An archive over a limit of the tables, as named.
QByteArray overLimit(const QString &which)
{
    TxaBuilder b;
    const quint32 at = b.pixels(pattern(64, 1));
    if (which == "11 textures") {
        for (int t = 0; t < 11; ++t)
            b.texture({{"t" + QByteArray::number(t), {at}}});
    } else if (which == "129 animations") {
        b.texture({{"t0", {at}}});
        QList<TxaAnim> many;
        for (int a = 0; a < 129; ++a)
            many.append({"a", {}, false});
        b.texture(many);
    } else {
        QList<quint32> frames(33, at);
        b.texture({{"t0", {at}}, {"f", frames}});
    }
    return b.build();
}

// Each file of `folder` (hidden ones too) by name, with its bytes.
QMap<QString, QByteArray> contents(const QString &folder)
{
    QMap<QString, QByteArray> files;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        files.insert(name, readFile(folder + "/" + name));
    return files;
}

// Makes a folder the working directory for as long as it lives, then goes back: a disk can
// only be taken away once nobody works in it.
class InFolder
{
public:
    explicit InFolder(const QString &path) : previous(QDir::currentPath())
    {
        entered = QDir().mkpath(path) && QDir::setCurrent(path);
    }
    ~InFolder() { QDir::setCurrent(previous); }
    InFolder(const InFolder &) = delete;
    InFolder &operator=(const InFolder &) = delete;

    bool entered = false;

private:
    QString previous;
};

} // namespace

class TxaSlotsTest : public QObject
{
    Q_OBJECT

private slots:
    void extractButton();
    void extractionOnlyReadsTheArchive();
    void templateFromAnEarlierExtraction();
    void templateFrameOnAFullDisk_data();
    void templateFrameOnAFullDisk();
    void folderLinkThatCannotBeReplaced_data();
    void folderLinkThatCannotBeReplaced();
    void oldFramesInAFolderNotOurs_data();
    void oldFramesInAFolderNotOurs();
    void insertButton();
    void insertOnReadOnlyArchiveDoesNothing();
    void cancelled_data();
    void cancelled();
    void aborted_data();
    void aborted();
    void invokeTxaEdit();
};

// Three textures, the middle one's template cancelled.
void TxaSlotsTest::extractButton()
{
    WorkDir work;
    TxaBuilder b;
    const QByteArray p1 = pattern(64, 1), p2 = pattern(64, 2), p3 = pattern(64, 3);
    const quint32 o1 = b.pixels(p1), o2 = b.pixels(p2), o3 = b.pixels(p3);
    b.texture({{"walk", {o1, o2}}}).texture({{"idle", {o3}}}).texture({{"jump", {o3, o1}}});
    const QByteArray archive = b.build();
    QVERIFY(writeFile(work.path("in/a.TXA"), archive));
    QVERIFY(writeFile(work.path("in/t.tm2"), plainTemplate()));
    // Read-only: extraction still works.
    QVERIFY(QFile::setPermissions(work.path("in/a.TXA"), QFile::ReadOwner | QFile::ReadUser));

    txa_ui window;
    window.show();
    ModalScript script;
    script.chooseFile(work.path("in/a.TXA"))
        .chooseFile(work.path("in/t.tm2"))
        .cancel()
        .chooseFile(work.path("in/t.tm2"));
    QVERIFY(clickButton(&window, "extract"));
    QVERIFY2(script.finished(), qPrintable(script.report()));

    QCOMPARE(script.seen.size(), 4);
    const QStringList titles{"Select a TXA file to extract", captionFor("walk"), captionFor("idle"),
                             captionFor("jump")};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(script.seen[i].className, QStringLiteral("QFileDialog"));
        QCOMPARE(script.seen[i].title, titles[i]);
        QCOMPARE(script.seen[i].filters, i == 0 ? kTxaFilters : kTm2Filters);
        QCOMPARE(script.seen[i].fileMode, int(QFileDialog::ExistingFile));
        QCOMPARE(script.seen[i].parent, static_cast<QWidget *>(&window));
    }
    QCOMPARE(QDir(kFolder).entryList(QDir::Files, QDir::Name),
             QStringList({"jump (2).tm2", "jump.tm2", "walk (2).tm2", "walk.tm2"}));
    QCOMPARE(readFile(kFolder + "/walk.tm2"), withPixels(plainTemplate(), p1));
    QCOMPARE(readFile(kFolder + "/walk (2).tm2"), withPixels(plainTemplate(), p2));
    QCOMPARE(readFile(kFolder + "/jump.tm2"), withPixels(plainTemplate(), p3));
    QCOMPARE(readFile(kFolder + "/jump (2).tm2"), withPixels(plainTemplate(), p1));
    QCOMPARE(readFile(work.path("in/a.TXA")), archive);
}

// While the template is asked for, the archive is open, and open for reading only.
void TxaSlotsTest::extractionOnlyReadsTheArchive()
{
    if (!QFileInfo::exists(QStringLiteral("/proc/self/fdinfo")))
        QSKIP("needs /proc/self/fdinfo");
    WorkDir work;
    TxaBuilder b;
    QVERIFY(writeFile("a.TXA", b.texture({{"walk", {b.pixels(pattern(64))}}}).build()));

    txa_ui window;
    window.show();
    int mode = -2;
    ModalScript script;
    script.chooseFile(work.path("a.TXA")).then([&](QWidget *dialog) {
        mode = openAccessMode(work.path("a.TXA"));
        QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
    });
    QVERIFY(clickButton(&window, "extract"));
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(mode, int(O_RDONLY));
    QCOMPARE(openAccessMode(work.path("a.TXA")), -1);
}

// The template picked among the frame files of an earlier extraction of a changed archive:
// each frame file is that template, as it was before the run, with the new archive's pixels.
void TxaSlotsTest::templateFromAnEarlierExtraction()
{
    WorkDir work;
    const auto archive = [](char seed) {
        TxaBuilder b;
        const quint32 o1 = b.pixels(pattern(64, seed)), o2 = b.pixels(pattern(64, seed + 1)),
                      o3 = b.pixels(pattern(64, seed + 2));
        return b.texture({{"walk", {o1, o2}}, {"idle", {o3}}}).build();
    };
    QVERIFY(writeFile("in/a.TXA", archive(1)));
    QVERIFY(writeFile("in/t.tm2", plainTemplate()));
    txa_ui window;
    window.show();
    {
        ModalScript script;
        script.chooseFile(work.path("in/a.TXA")).chooseFile(work.path("in/t.tm2"));
        QVERIFY(clickButton(&window, "extract"));
        QVERIFY2(script.finished(), qPrintable(script.report()));
    }
    const QString picked = work.path(kFolder + "/walk (2).tm2");
    const QByteArray before = readFile(picked);
    QVERIFY(writeFile("in/a.TXA", archive(40)));

    ModalScript script;
    script.chooseFile(work.path("in/a.TXA")).chooseFile(picked);
    QVERIFY(clickButton(&window, "extract"));
    QVERIFY2(script.finished(), qPrintable(script.report()));

    QCOMPARE(script.seen.size(), 2);
    QCOMPARE(QDir(kFolder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             QStringList({"idle.tm2", "walk (2).tm2", "walk.tm2"}));
    QCOMPARE(readFile(kFolder + "/walk.tm2"), withPixels(before, pattern(64, 40)));
    QCOMPARE(readFile(kFolder + "/walk (2).tm2"), withPixels(before, pattern(64, 41)));
    QCOMPARE(readFile(kFolder + "/idle.tm2"), withPixels(before, pattern(64, 42)));
}

void TxaSlotsTest::templateFrameOnAFullDisk_data()
{
    QTest::addColumn<QString>("picked");   // the frame file picked as the template
    QTest::addColumn<bool>("throughLink"); // picked through a symbolic link from outside
    QTest::newRow("the first frame") << "walk.tm2" << false;
    QTest::newRow("a later frame") << "walk (2).tm2" << false;
    QTest::newRow("the first frame, through a link") << "walk.tm2" << true;
    QTest::newRow("a later frame, through a link") << "walk (2).tm2" << true;
}

// The frame files of an earlier run lie on a full copy-on-write disk, their blocks shared with
// a backup (as cp makes it there), so that writing a frame anew takes room of its own. One of
// them is picked as the template: its copy still fits, its new frame does not. That frame file
// must keep the template's bytes, or hold its whole new frame, never less; no work file stays.
void TxaSlotsTest::templateFrameOnAFullDisk()
{
    QFETCH(QString, picked);
    QFETCH(bool, throughLink);
    WorkDir work;
    SmallDisk disk(work.path("disk"));
    REQUIRE_SMALL_DISK(disk);
    // 255 x 255 pixels: about 64 KiB a frame, its last pixel block cut short.
    const int pixelCount = 255 * 255;
    const auto archive = [&](char seed) {
        TxaBuilder b;
        QList<quint32> at;
        for (char i = 0; i < 3; ++i)
            at << b.pixels(pattern((pixelCount + 15) / 16 * 16, char(seed + i)));
        return b.texture({{"walk", {at[0], at[1]}}, {"idle", {at[2]}}}).build();
    };
    QVERIFY(writeFile("in/a.TXA", archive(1)));
    QVERIFY(writeFile("in/t.tm2", tim2File(255, 255, pattern(pixelCount, 9), pattern(1024, 7))));

    InFolder onDisk(disk.path("work"));
    QVERIFY(onDisk.entered);
    extractArchive(work.path("in/a.TXA"), {work.path("in/t.tm2")});
    const QStringList names{"idle.tm2", "walk (2).tm2", "walk.tm2"};
    QCOMPARE(QDir(kFolder).entryList(QDir::Files | QDir::Hidden, QDir::Name), names);
    QVERIFY(QDir().mkpath(disk.path("backup")));
    for (const QString &name : names)
        QVERIFY(disk.shareCopy(kFolder + "/" + name, disk.path("backup/" + name)));
    QString templatePath = disk.path("work/" + kFolder + "/" + picked);
    if (throughLink) {
        QVERIFY(QFile::link(templatePath, work.path("in/link.tm2")));
        templatePath = work.path("in/link.tm2");
    }
    const QByteArray before = readFile(templatePath);
    QVERIFY(writeFile(work.path("in/a.TXA"), archive(40)));
    const QStringList in = treeState(work.path("in"));
    const QStringList backup = treeState(disk.path("backup"));
    // Room for the template's copy and 48 KiB more. Measured on this disk: the copy fits with
    // between 16 and 24 KiB more (what XFS reserves beside its 17 blocks), the first frame as
    // well with between 80 and 96 KiB more; mid-way, either edge is far.
    QVERIFY(disk.fill(before.size() + 48 * 1024));

    txa_ui window;
    window.show();
    ModalScript script;
    script.chooseFile(work.path("in/a.TXA")).chooseFile(templatePath);
    QVERIFY(clickButton(&window, "extract"));
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.seen.size(), 2);
    const QMap<QString, QByteArray> got = contents(kFolder);
    const QStringList entries = QDir(kFolder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);

    // What each frame file holds when there is room: the frames made from a copy elsewhere.
    QVERIFY(QDir::setCurrent(work.path()));
    QVERIFY(writeFile("ref/copy.tm2", before));
    QVERIFY(QDir::setCurrent(work.path("ref")));
    extractArchive(work.path("in/a.TXA"), {"copy.tm2"});
    const QMap<QString, QByteArray> whole = contents(kFolder);
    QCOMPARE(whole.keys(), names);

    QVERIFY2(got.contains(picked), "the template's frame file is gone");
    QVERIFY2(got.value(picked) == before || got.value(picked) == whole.value(picked),
             qPrintable(QStringLiteral("the template's frame file holds %1 bytes of neither")
                            .arg(got.value(picked).size())));
    QVERIFY(isOwnRegularFile(disk.path("work/" + kFolder + "/" + picked)));
    // Any other frame file is its whole frame (one holding its earlier frame would tell that
    // the copy found no room and the texture was skipped), and nothing else is left.
    for (const QString &name : entries) {
        QVERIFY2(names.contains(name), qPrintable(name + " is left"));
        if (name != picked)
            QVERIFY2(got.value(name) == whole.value(name), qPrintable(name + " is not its frame"));
    }
    QCOMPARE(treeState(work.path("in")), in);
    QCOMPARE(treeState(disk.path("backup")), backup);
}

void TxaSlotsTest::folderLinkThatCannotBeReplaced_data()
{
    // The template: "own" (beside the archive), or the user's old frame behind the link, picked
    // "through link" or "behind link" (by its path in the user's folder).
    QTest::addColumn<QString>("picked");
    QTest::newRow("a template of its own") << "own";
    QTest::newRow("the user's old frame, picked through the link") << "through link";
    QTest::newRow("the user's old frame, picked in the user's folder") << "behind link";
}

// "TXA - a.TXA" is a link to a user's folder, in a working folder whose names cannot change (as
// with a folder that is not the user's to change): the link cannot be replaced by a folder of
// the tool's own, so no frame is written, nothing lands in the user's folder, and the template,
// even one picked among the user's files there, keeps its bytes.
void TxaSlotsTest::folderLinkThatCannotBeReplaced()
{
    QFETCH(QString, picked);
    WorkDir work;
    QTemporaryDir mine;
    QVERIFY(mine.isValid());
    TxaBuilder b;
    const quint32 o1 = b.pixels(pattern(64, 1)), o2 = b.pixels(pattern(64, 2)),
                  o3 = b.pixels(pattern(64, 3));
    const QByteArray archive = b.texture({{"walk", {o1, o2}}, {"idle", {o3}}}).build();
    QVERIFY(writeFile(work.path("in/a.TXA"), archive));
    QVERIFY(writeFile(work.path("in/t.tm2"), plainTemplate()));
    // An old frame's name among the user's files.
    QVERIFY(writeFile(mine.filePath("walk.tm2"), tim2File(16, 4, pattern(64, 60), {})));
    QVERIFY(writeFile(mine.filePath("notes.txt"), "keep"));
    QVERIFY(makeLink(mine.path(), work.path(kFolder)));
    const QString templatePath = picked == "own"            ? work.path("in/t.tm2")
                                 : picked == "through link" ? work.path(kFolder + "/walk.tm2")
                                                            : mine.filePath("walk.tm2");
    const QStringList user = treeState(mine.path());
    const QStringList here = treeState(work.path());
    ImmutableFolder frozen(work.path());
    REQUIRE_IMMUTABLE(frozen);

    txa_ui window;
    window.show();
    ModalScript script;
    script.chooseFile(work.path("in/a.TXA")).chooseFile(templatePath);
    QVERIFY(clickButton(&window, "extract"));
    QVERIFY2(script.finished(), qPrintable(script.report()));

    QCOMPARE(script.seen.size(), 2);
    QCOMPARE(script.seen[1].title, captionFor("walk"));
    QCOMPARE(treeState(mine.path()), user);
    // The link, the archive and the template beside it, as they were.
    QCOMPARE(treeState(work.path()), here);
}

void TxaSlotsTest::oldFramesInAFolderNotOurs_data()
{
    // What stands at the old frame "walk (2).tm2": "own file" (an old frame of that one name),
    // "hard" (another name of a user's file), "symbolic" (a link to a user's file), "template"
    // (an old frame of its own, picked as the template).
    QTest::addColumn<QString>("standing");
    QTest::newRow("an old frame") << "own file";
    QTest::newRow("another name of a user's file") << "hard";
    QTest::newRow("a link to a user's file") << "symbolic";
    QTest::newRow("an old frame picked as the template") << "template";
}

// "TXA - a.TXA" is a folder of the tool's own whose names cannot change: no frame file can be
// made or removed there. An old frame file of its own is written over with its new frame;
// another name of a user's file, or a link to one, stays as it was, and the user's file keeps
// its bytes.
void TxaSlotsTest::oldFramesInAFolderNotOurs()
{
    QFETCH(QString, standing);
    WorkDir work;
    QTemporaryDir mine;
    QVERIFY(mine.isValid());
    TxaBuilder b;
    const QByteArray p1 = pattern(64, 1), p2 = pattern(64, 2), p3 = pattern(64, 3);
    const quint32 o1 = b.pixels(p1), o2 = b.pixels(p2), o3 = b.pixels(p3);
    const QByteArray archive = b.texture({{"walk", {o1, o2}}, {"idle", {o3}}}).build();
    QVERIFY(writeFile(work.path("in/a.TXA"), archive));
    QVERIFY(writeFile(work.path("in/t.tm2"), plainTemplate()));
    QVERIFY(writeFile(mine.filePath("picture.tm2"), tim2File(16, 4, pattern(64, 70), {})));
    const QString frame = work.path(kFolder + "/walk (2).tm2");
    QString templatePath = work.path("in/t.tm2");
    if (standing == "own file") {
        // Longer than the new frame: what lies beyond it must go too.
        QVERIFY(writeFile(frame, QByteArray(3000, 'x')));
    } else if (standing == "template") {
        QVERIFY(writeFile(frame, tim2File(16, 4, pattern(64, 80), pattern(1024, 81))));
        templatePath = frame;
    } else {
        QVERIFY(makeLink(mine.filePath("picture.tm2"), frame, standing == "hard"));
    }
    const QByteArray before = readFile(frame);
    const QString state = entryState(frame);
    const QStringList user = treeState(mine.path());
    const QStringList in = treeState(work.path("in"));
    ImmutableFolder frozen(work.path(kFolder));
    REQUIRE_IMMUTABLE(frozen);

    txa_ui window;
    window.show();
    ModalScript script;
    script.chooseFile(work.path("in/a.TXA")).chooseFile(templatePath);
    QVERIFY(clickButton(&window, "extract"));
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.seen.size(), 2);

    // The frames that had no file there cannot be made; nothing else is left either.
    QCOMPARE(QDir(kFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                     QDir::NoDotAndDotDot),
             QStringList{"walk (2).tm2"});
    QCOMPARE(treeState(mine.path()), user);
    QCOMPARE(treeState(work.path("in")), in);
    if (standing == "own file") {
        QVERIFY(isOwnRegularFile(frame));
        QCOMPARE(readFile(frame), withPixels(plainTemplate(), p2));
    } else if (standing == "template") {
        // The template's frame file is the template as it was, or its whole new frame.
        QVERIFY(isOwnRegularFile(frame));
        const QByteArray after = readFile(frame);
        QVERIFY2(
            after == before || after == withPixels(before, p2),
            qPrintable(QStringLiteral("the template holds %1 bytes of neither").arg(after.size())));
    } else {
        QCOMPARE(entryState(frame), state);
    }
}

void TxaSlotsTest::insertButton()
{
    WorkDir work;
    TxaBuilder b;
    const quint32 o1 = b.pixels(pattern(64, 1)), o2 = b.pixels(pattern(64, 2));
    QByteArray archive = b.texture({{"walk", {o1, o2}}}).build();
    QVERIFY(writeFile("a.TXA", archive));
    const QByteArray edited = pattern(64, 50);
    QVERIFY(writeFile("frames/walk (2).tm2", tim2File(16, 4, edited, pattern(1024, 5))));

    txa_ui window;
    window.show();
    ModalScript script;
    script.chooseFolder(work.path("frames")).chooseFile(work.path("a.TXA"));
    QVERIFY(clickButton(&window, "insert"));
    QVERIFY2(script.finished(), qPrintable(script.report()));

    QCOMPARE(script.seen.size(), 2);
    QCOMPARE(script.seen[0].title, QStringLiteral("Select the folder to Insert"));
    QCOMPARE(script.seen[0].fileMode, int(QFileDialog::Directory));
    QCOMPARE(script.seen[1].title, QStringLiteral("Select the TXA file to edit"));
    QCOMPARE(script.seen[1].filters, kTxaFilters);
    QCOMPARE(script.seen[1].fileMode, int(QFileDialog::ExistingFile));
    for (const SeenDialog &seen : script.seen)
        QCOMPARE(seen.parent, static_cast<QWidget *>(&window));
    QCOMPARE(readFile("a.TXA"), archive.replace(int(o2), 64, edited));
}

void TxaSlotsTest::insertOnReadOnlyArchiveDoesNothing()
{
    WorkDir work;
    TxaBuilder b;
    const QByteArray archive = b.texture({{"walk", {b.pixels(pattern(64))}}}).build();
    QVERIFY(writeFile("a.TXA", archive));
    QVERIFY(writeFile("frames/walk.tm2", tim2File(16, 4, pattern(64, 50), {})));
    QVERIFY(QFile::setPermissions("a.TXA", QFile::ReadOwner | QFile::ReadUser));
    if (QFile("a.TXA").open(QIODevice::ReadWrite))
        QSKIP("this user may write to read-only files");

    txa_ui window;
    window.show();
    ModalScript script;
    script.chooseFolder(work.path("frames")).chooseFile(work.path("a.TXA"));
    QVERIFY(clickButton(&window, "insert"));
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.seen.size(), 2);
    QCOMPARE(readFile("a.TXA"), archive);
}

void TxaSlotsTest::cancelled_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("answered"); // dialogs answered before the cancelled one
    QTest::newRow("extract: archive") << "extract" << 0;
    QTest::newRow("insert: folder") << "insert" << 0;
    QTest::newRow("insert: archive") << "insert" << 1;
}

// A cancelled dialog ends the action: nothing more is asked, shown or written.
void TxaSlotsTest::cancelled()
{
    QFETCH(QString, button);
    QFETCH(int, answered);
    WorkDir work;
    QVERIFY(QDir().mkdir("frames"));
    bool showDirsOnly = false;

    txa_ui window;
    window.show();
    ModalScript script;
    if (answered == 1)
        script.chooseFolder(work.path("frames"));
    script.then([&](QWidget *dialog) {
        if (auto *fd = qobject_cast<QFileDialog *>(dialog))
            showDirsOnly = fd->testOption(QFileDialog::ShowDirsOnly);
        QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
    });
    QVERIFY(clickButton(&window, button));
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.seen.size(), answered + 1);
    if (button == "insert")
        QCOMPARE(script.seen[0].title, QStringLiteral("Select the folder to Insert"));
    if (button == "insert" && answered == 0)
        QVERIFY(showDirsOnly);
    QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"frames"});
}

void TxaSlotsTest::aborted_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("limit");
    for (const char *button : {"extract", "insert"}) {
        for (const char *limit : {"11 textures", "129 animations", "33 frames"})
            QTest::addRow("%s, %s", button, limit) << button << limit;
    }
}

// Over a limit: the box, before any template is asked for and before anything is written.
void TxaSlotsTest::aborted()
{
    QFETCH(QString, button);
    QFETCH(QString, limit);
    WorkDir work;
    const QByteArray archive = overLimit(limit);
    QVERIFY(writeFile("a.TXA", archive));
    QVERIFY(writeFile("frames/t0.tm2", tim2File(16, 4, pattern(64, 50), {})));

    txa_ui window;
    window.show();
    ModalScript script;
    if (button == "insert")
        script.chooseFolder(work.path("frames"));
    script.chooseFile(work.path("a.TXA"));
    QMessageBox::StandardButtons buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    script.then([&](QWidget *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        if (!box)
            return;
        buttons = box->standardButtons();
        icon = box->icon();
        clickLater(box->button(QMessageBox::Ok));
    });
    QVERIFY(clickButton(&window, button));
    QVERIFY2(script.finished(), qPrintable(script.report()));

    const SeenDialog &box = script.seen.last();
    QCOMPARE(script.seen.size(), button == "insert" ? 3 : 2);
    QCOMPARE(box.className, QStringLiteral("QMessageBox"));
    QCOMPARE(box.title, QStringLiteral("Aborted"));
    QCOMPARE(box.text, QStringLiteral("Unable to retrieve TXA informations"));
    QCOMPARE(box.parent, static_cast<QWidget *>(&window));
    QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(icon, QMessageBox::Information);
    QVERIFY(!QFileInfo::exists(kFolder));
    QCOMPARE(readFile("a.TXA"), archive);
}

void TxaSlotsTest::invokeTxaEdit()
{
    WorkDir work;
    QVERIFY(writeFile("a.TXA", overLimit("11 textures")));
    txa_ui window;
    window.show();

    // One script at a time: a script left alive would take the next dialog as unexpected.
    bool result = true;
    {
        ModalScript script;
        script.cancel();
        QVERIFY(QMetaObject::invokeMethod(&window, "txaEdit", Q_RETURN_ARG(bool, result),
                                          Q_ARG(bool, false)));
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QCOMPARE(result, false);
    }
    {
        // The abort is the caller's to report: txaEdit itself shows no box.
        ModalScript script;
        script.chooseFile(work.path("a.TXA"));
        QVERIFY(QMetaObject::invokeMethod(&window, "txaEdit", Q_RETURN_ARG(bool, result),
                                          Q_ARG(bool, false)));
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QCOMPARE(result, true);
    }
    {
        ModalScript script;
        script.cancel();
        QVERIFY(QMetaObject::invokeMethod(&window, "txaEdit", Q_ARG(bool, false)));
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QCOMPARE(script.seen.size(), 1);
        QCOMPARE(script.seen[0].title, QStringLiteral("Select a TXA file to extract"));
    }
}

QTEST_MAIN(TxaSlotsTest)
#include "tst_txa_slots.moc"
