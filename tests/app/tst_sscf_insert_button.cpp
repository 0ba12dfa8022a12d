#include "fixture_bytes.h"
#include "immutable_folder.h"
#include "insert_failure_box.h"
#include "modal_script.h"
#include "sscf_builder.h"
#include "tree_state.h"
#include "txa_ui.h"
#include "work_dir.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <functional>
#include <memory>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

const QString kArchive = QStringLiteral("game.SSCF");
const QString kFolder = QStringLiteral("SSCF - game.SSCF");

// An archive of 437 bytes (432 of entries and 5 more) that records 512 as its size, and a folder
// holding its own sounds: the rebuild lays out the same 432 bytes whatever the target.
struct Fixture
{
    Fixture()
    {
        const QByteArray vag0 = pattern(64, 1), at0 = riffBody(96, 2), vag1 = pattern(48, 3);
        entries = SscfBuilder().vag(vag0).atrac3(at0).vag(vag1).build();
        archive = entries + "extra";
        setLe32(archive, 16, 512);
        ok = writeFile(work.path(kArchive), archive) &&
             writeFile(work.path(kFolder + "/@VAG/0.vag"), SscfBuilder::vagFile(vag0)) &&
             writeFile(work.path(kFolder + "/@VAG/1.vag"), SscfBuilder::vagFile(vag1)) &&
             writeFile(work.path(kFolder + "/@ATRAC3/0.at3"), at0);
    }

    // The archive rebuilt at `target`, `length` bytes long.
    QByteArray rebuilt(quint32 target, int length) const
    {
        QByteArray bytes = entries;
        setLe32(bytes, 16, target);
        return bytes + QByteArray(length - bytes.size(), '\0');
    }

    WorkDir work;
    QByteArray entries;
    QByteArray archive;
    bool ok = false;
};

void later(QObject *context, const std::function<void()> &step)
{
    QMetaObject::invokeMethod(context, step, Qt::QueuedConnection);
}

template <typename T> T *child(QWidget *dialog, const char *name)
{
    return dialog->findChild<T *>(QLatin1String(name));
}

// What the SSCF Inserter showed when it came up.
struct Shown
{
    QString className;
    QString title;
    bool visible = false;
    bool toolOfWindow = false;
    bool boxEnabled = true;
    int preset = -1;
};

// Records the dialog as it came up, checks "Resize SSCF to" when asked, then leaves the rest to
// `act` (queued, once the check box has done its work).
ModalScript::Answer inserter(txa_ui *window, Shown *shown, bool check,
                             const std::function<void(QWidget *)> &act)
{
    return [=](QWidget *dialog) {
        shown->className = QString::fromLatin1(dialog->metaObject()->className());
        shown->title = dialog->windowTitle();
        shown->visible = dialog->isVisible();
        shown->toolOfWindow = dialog->parentWidget() == window &&
                              (dialog->windowFlags() & Qt::WindowType_Mask) == Qt::Tool;
        shown->boxEnabled = child<QSpinBox>(dialog, "max_size")->isEnabled();
        shown->preset = child<QSpinBox>(dialog, "max_size")->value();
        if (check)
            clickLater(child<QCheckBox>(dialog, "extend"));
        later(dialog, [=] { act(dialog); });
    };
}

void pressEscape(QWidget *dialog)
{
    QTest::keyClick(dialog, Qt::Key_Escape);
}

void pressInsert(QWidget *dialog)
{
    child<QPushButton>(dialog, "insert")->click();
}

} // namespace

class SscfInsertButtonTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fileDialogsAndTheInserter();
    void cancelledFileDialog_data();
    void cancelledFileDialog();
    void presetsTheSizeBox_data();
    void presetsTheSizeBox();
    void sizeBoxTakesMultiplesOf16();
    void insertPassesTheSize_data();
    void insertPassesTheSize();
    void failureBox_data();
    void failureBox();
    void leavingRebuildsNothing_data();
    void leavingRebuildsNothing();
    void convertedFileInTheWay_data();
    void convertedFileInTheWay();
    void convertedFileIsTheSound_data();
    void convertedFileIsTheSound();
    void oldConvertedFilesInAFolderThatCannotChange_data();
    void oldConvertedFilesInAFolderThatCannotChange();

private:
    // Has the script pick the fixture's folder, then its archive, in the two file dialogs.
    ModalScript &pickFolderAndArchive(ModalScript &script);
    bool clickInsert() { return clickButton(window.get(), QStringLiteral("sscf_insert_b")); }
    // The archive that Insert, unchecked, makes of the fixture's archive and folder as they are
    // now, copied to a fresh working directory; empty when that Insert did not succeed.
    QByteArray insertedElsewhere();

    std::unique_ptr<Fixture> fixture;
    std::unique_ptr<txa_ui> window;
};

void SscfInsertButtonTest::init()
{
    fixture = std::make_unique<Fixture>();
    QVERIFY(fixture->ok);
    window = std::make_unique<txa_ui>();
    window->show();
}

void SscfInsertButtonTest::cleanup()
{
    window.reset();
    fixture.reset();
}

ModalScript &SscfInsertButtonTest::pickFolderAndArchive(ModalScript &script)
{
    return script.chooseFolder(fixture->work.path(kFolder))
        .chooseFile(fixture->work.path(kArchive));
}

QByteArray SscfInsertButtonTest::insertedElsewhere()
{
    const QByteArray archive = readFile(kArchive);
    const QStringList names = {"/@VAG/0.vag", "/@VAG/1.vag", "/@ATRAC3/0.at3"};
    QList<QByteArray> sounds;
    for (const QString &name : names)
        sounds << readFile(kFolder + name);

    const WorkDir fresh;
    bool written = writeFile(kArchive, archive);
    for (int i = 0; i < names.size(); ++i)
        written = writeFile(kFolder + names[i], sounds[i]) && written;
    Shown shown;
    ModalScript script;
    script.chooseFolder(fresh.path(kFolder))
        .chooseFile(fresh.path(kArchive))
        .then(inserter(window.get(), &shown, false, pressInsert));
    if (!written || !clickInsert() || !script.finished() || script.seen.size() != 3)
        return QByteArray();
    return readFile(kArchive);
}

void SscfInsertButtonTest::fileDialogsAndTheInserter()
{
    Shown shown;
    ModalScript script;
    pickFolderAndArchive(script).then(inserter(window.get(), &shown, false, pressInsert));
    QVERIFY(clickInsert());
    QVERIFY2(script.finished(), qPrintable(script.report()));

    QCOMPARE(script.seen.size(), 3);
    QCOMPARE(script.seen[0].className, QStringLiteral("QFileDialog"));
    QCOMPARE(script.seen[0].title, QStringLiteral("Select the folder to Insert"));
    QCOMPARE(script.seen[0].fileMode, int(QFileDialog::Directory));
    QCOMPARE(script.seen[0].parent, window.get());
    QCOMPARE(script.seen[1].className, QStringLiteral("QFileDialog"));
    QCOMPARE(script.seen[1].title, QStringLiteral("Select an SSCF file to edit"));
    QCOMPARE(script.seen[1].filters, QStringList({"SSCF (*.SSCF)", "All files (*.*)"}));
    QCOMPARE(script.seen[1].fileMode, int(QFileDialog::ExistingFile));
    QCOMPARE(script.seen[1].parent, window.get());
    QCOMPARE(shown.className, QStringLiteral("Insert_sscf"));
    QCOMPARE(shown.title, QStringLiteral("SSCF Inserter"));
    QVERIFY(shown.visible);
    QVERIFY(shown.toolOfWindow);
    QVERIFY(!shown.boxEnabled);

    // Unchecked, the archive keeps the size it records; the dialog is gone afterwards.
    QCOMPARE(readFile(kArchive), fixture->rebuilt(512, 512));
    QVERIFY(!QFile::exists("cache.tmp"));
    QVERIFY(window->findChildren<QDialog *>().isEmpty());
}

// A cancelled file dialog ends the action: no further dialog, nothing written.
void SscfInsertButtonTest::cancelledFileDialog_data()
{
    QTest::addColumn<bool>("folderChosen");
    QTest::newRow("folder dialog") << false;
    QTest::newRow("archive dialog") << true;
}

void SscfInsertButtonTest::cancelledFileDialog()
{
    QFETCH(bool, folderChosen);
    bool dirsOnly = false;
    bool inserterBuilt = false;
    ModalScript script;
    if (folderChosen)
        script.chooseFolder(fixture->work.path(kFolder)).cancel();
    else
        script.then([&](QWidget *w) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            dirsOnly = dialog && dialog->testOption(QFileDialog::ShowDirsOnly);
            // The SSCF Inserter is built before the file dialogs, hidden and without a parent.
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top->inherits("Insert_sscf") && !top->isVisible() && !top->parentWidget())
                    inserterBuilt = true;
            QMetaObject::invokeMethod(w, "reject", Qt::QueuedConnection);
        });
    QVERIFY(clickInsert());
    QVERIFY2(script.finished(), qPrintable(script.report()));

    QCOMPARE(script.seen.size(), folderChosen ? 2 : 1);
    if (!folderChosen) {
        QVERIFY(dirsOnly);
        QVERIFY(inserterBuilt);
    }
    QCOMPARE(readFile(kArchive), fixture->archive);
    QVERIFY(!QFile::exists("cache.tmp"));
}

// The box shows the archive's file size raised to a multiple of 16: its low 32 bits read as a
// signed number, clamped to the box's range. The large files are sparse.
void SscfInsertButtonTest::presetsTheSizeBox_data()
{
    QTest::addColumn<qint64>("fileSize");
    QTest::addColumn<int>("preset");
    QTest::newRow("empty") << qint64(0) << 0;
    QTest::newRow("1000 bytes") << qint64(1000) << 1008;
    QTest::newRow("1024 bytes") << qint64(1024) << 1024;
    QTest::newRow("largest multiple of 16") << qint64(999999984) << 999999984;
    QTest::newRow("past it") << qint64(999999985) << 999999999;
    QTest::newRow("2 GiB - 1") << qint64(2147483647) << 999999999;
    QTest::newRow("2 GiB") << qint64(2147483648) << 0;
    QTest::newRow("4 GiB + 1000") << qint64(4294968296) << 1008;
}

void SscfInsertButtonTest::presetsTheSizeBox()
{
    QFETCH(qint64, fileSize);
    QFETCH(int, preset);
    QVERIFY(writeFile(kArchive, QByteArray()));
    QVERIFY(QFile::resize(kArchive, fileSize));

    Shown shown;
    ModalScript script;
    pickFolderAndArchive(script).then(inserter(window.get(), &shown, false, pressEscape));
    QVERIFY(clickInsert());
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(shown.preset, preset);
    QVERIFY(!shown.boxEnabled);
    QCOMPARE(QFileInfo(kArchive).size(), fileSize);
    QVERIFY(!QFile::exists("cache.tmp"));
}

// Typing, the arrows and the top of the range, in the enabled box.
void SscfInsertButtonTest::sizeBoxTakesMultiplesOf16()
{
    Shown shown;
    bool enabled = false;
    QList<int> values;
    ModalScript script;
    pickFolderAndArchive(script).then(inserter(window.get(), &shown, true, [&](QWidget *dialog) {
        auto *box = child<QSpinBox>(dialog, "max_size");
        enabled = box->isEnabled();
        box->selectAll();
        QTest::keyClicks(box, "1");
        values << box->value();
        QTest::keyClick(box, Qt::Key_Up);
        values << box->value();
        QTest::keyClick(box, Qt::Key_End);
        QTest::keyClicks(box, "7"); // "32" becomes "327", raised to 336
        values << box->value();
        box->setValue(999999970);
        values << box->value();
        QTest::keyClick(box, Qt::Key_Up);
        values << box->value();
        QTest::keyClick(box, Qt::Key_Down); // 999999983, raised to 999999984
        values << box->value();
        pressEscape(dialog);
    }));
    QVERIFY(clickInsert());
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(shown.preset, 448);
    QVERIFY(enabled);
    QCOMPARE(values, QList<int>({16, 32, 336, 999999984, 999999999, 999999984}));
    QCOMPARE(readFile(kArchive), fixture->archive);
}

// Insert hands the box's value to the rebuild only while "Resize SSCF to" is checked; else 0,
// which keeps the size the archive records (512). Success closes the dialog without a word.
void SscfInsertButtonTest::insertPassesTheSize_data()
{
    QTest::addColumn<bool>("check");
    QTest::addColumn<int>("value"); // set in the box when not -1
    QTest::addColumn<bool>("uncheck");
    QTest::addColumn<bool>("enter");
    QTest::addColumn<int>("length");
    QTest::addColumn<quint32>("recorded");
    QTest::newRow("unchecked") << false << -1 << false << false << 512 << 512u;
    QTest::newRow("unchecked, box edited") << false << 480 << false << false << 512 << 512u;
    QTest::newRow("checked: the file's size raised") << true << -1 << false << false << 448 << 448u;
    QTest::newRow("checked, edited") << true << 640 << false << false << 640 << 640u;
    QTest::newRow("checked at 0") << true << 0 << false << false << 512 << 512u;
    QTest::newRow("checked, edited, unchecked") << true << 480 << true << false << 512 << 512u;
    QTest::newRow("checked, Enter") << true << 480 << false << true << 480 << 480u;
}

void SscfInsertButtonTest::insertPassesTheSize()
{
    QFETCH(bool, check);
    QFETCH(int, value);
    QFETCH(bool, uncheck);
    QFETCH(bool, enter);
    QFETCH(int, length);
    QFETCH(quint32, recorded);
    Shown shown;
    ModalScript script;
    pickFolderAndArchive(script).then(inserter(window.get(), &shown, check, [=](QWidget *dialog) {
        if (value >= 0)
            child<QSpinBox>(dialog, "max_size")->setValue(value);
        if (uncheck)
            child<QCheckBox>(dialog, "extend")->click();
        if (enter)
            QTest::keyClick(dialog, Qt::Key_Return);
        else
            pressInsert(dialog);
    }));
    QVERIFY(clickInsert());
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.seen.size(), 3);
    QCOMPARE(readFile(kArchive), fixture->rebuilt(recorded, length));
    QVERIFY(!QFile::exists("cache.tmp"));
}

// The box comes once the dialog has closed, with the dialog as its parent (whose style sheet
// paints it white), the title "Failure", the message as rich text and one Ok button.
void SscfInsertButtonTest::failureBox_data()
{
    QTest::addColumn<bool>("emptyTable");
    QTest::addColumn<QString>("message");
    QTest::newRow("too big") << false << "Insertion aborted : 416 extra Bytes too big";
    QTest::newRow("refused") << true << "Failed to open one file";
}

void SscfInsertButtonTest::failureBox()
{
    QFETCH(bool, emptyTable);
    QFETCH(QString, message);
    QCOMPARE(insertFailureText(QString()).size(), 618 + 25);
    QByteArray archive = fixture->archive;
    if (emptyTable)
        setLe32(archive, 64, 80);
    QVERIFY(writeFile(kArchive, archive));

    Shown shown;
    QString parentClass;
    bool dialogHidden = false;
    QMessageBox::StandardButtons buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QColor background;
    ModalScript script;
    pickFolderAndArchive(script)
        .then(inserter(window.get(), &shown, true,
                       [](QWidget *dialog) {
                           auto *box = child<QSpinBox>(dialog, "max_size");
                           box->selectAll();
                           QTest::keyClicks(box, "1"); // 16 bytes: too small for the entries
                           pressInsert(dialog);
                       }))
        .then([&](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            QVERIFY(box);
            parentClass = QString::fromLatin1(box->parentWidget()->metaObject()->className());
            dialogHidden = !box->parentWidget()->isVisible();
            buttons = box->standardButtons();
            icon = box->icon();
            background = box->grab().toImage().pixelColor(1, 1);
            clickLater(box->button(QMessageBox::Ok));
        });
    QVERIFY(clickInsert());
    QVERIFY2(script.finished(), qPrintable(script.report()));

    QCOMPARE(script.seen.size(), 4);
    QCOMPARE(script.seen[3].className, QStringLiteral("QMessageBox"));
    QCOMPARE(script.seen[3].title, QStringLiteral("Failure"));
    QCOMPARE(script.seen[3].text, insertFailureText(message));
    // An empty line, then the message.
    QCOMPARE(script.seen[3].shown, "\n" + message);
    QCOMPARE(parentClass, QStringLiteral("Insert_sscf"));
    QVERIFY(dialogHidden);
    QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(icon, QMessageBox::Information);
    QCOMPARE(background, QColor(Qt::white));
    QCOMPARE(readFile(kArchive), archive);
    QVERIFY(!QFile::exists("cache.tmp"));
}

// Leaving by Escape or by the close button rebuilds nothing, however the dialog was set.
void SscfInsertButtonTest::leavingRebuildsNothing_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("Escape") << true;
    QTest::newRow("close button") << false;
}

void SscfInsertButtonTest::leavingRebuildsNothing()
{
    QFETCH(bool, escape);
    Shown shown;
    ModalScript script;
    pickFolderAndArchive(script).then(
        inserter(window.get(), &shown, true, [escape](QWidget *dialog) {
            child<QSpinBox>(dialog, "max_size")->setValue(640);
            if (escape)
                pressEscape(dialog);
            else
                dialog->close();
        }));
    QVERIFY(clickInsert());
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.seen.size(), 3);
    QCOMPARE(readFile(kArchive), fixture->archive);
    QVERIFY(!QFile::exists("cache.tmp"));
}

namespace {

// What stands at "@VAG/0.vag.tmp" before Insert converts "0.vag" into it.
enum InTheWay { LinkToUsersFile, LinkToNullDevice, NullDeviceNode, SoleFile, HardLinkToUsersFile };

} // namespace

void SscfInsertButtonTest::convertedFileInTheWay_data()
{
    QTest::addColumn<int>("inTheWay");
    QTest::newRow("a link to a file of the user's") << int(LinkToUsersFile);
    QTest::newRow("a link to the null device") << int(LinkToNullDevice);
    QTest::newRow("a node of the null device") << int(NullDeviceNode);
}

// The converted file goes where something stands already: the edited sound still goes into the
// archive, as when nothing stood there, without a word; the converted file is gone afterwards,
// and what stood there led nowhere that changed.
void SscfInsertButtonTest::convertedFileInTheWay()
{
#ifndef Q_OS_UNIX
    QSKIP("links and device nodes made as on POSIX");
#else
    QFETCH(int, inTheWay);
    if (inTheWay == NullDeviceNode && geteuid() != 0)
        QSKIP("making a device node needs root");
    const QByteArray edited = pattern(64, 9);
    const QString sound = kFolder + "/@VAG/0.vag";
    QVERIFY(writeFile(sound, SscfBuilder::vagFile(edited)));
    const QByteArray expected = insertedElsewhere();
    QVERIFY(!expected.isEmpty());
    QVERIFY(expected != fixture->archive);
    QVERIFY(expected.contains(edited));

    const QString converted = sound + ".tmp";
    QVERIFY(writeFile("mine/keep.bin", "the user's own"));
    QVERIFY(QFile::setPermissions("mine/keep.bin",
                                  QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    switch (inTheWay) {
    case LinkToUsersFile:
        QVERIFY(QFile::link(fixture->work.path("mine/keep.bin"), converted));
        break;
    case LinkToNullDevice:
        QVERIFY(QFile::link("/dev/null", converted));
        break;
    case NullDeviceNode:
        QVERIFY(makeNullDevice(converted));
        break;
    }
    const QStringList mine = treeState("mine");
    const QString devNull = entryState("/dev/null");
    QVERIFY(devNull.startsWith("char "));
    QVERIFY(devNull.endsWith(", device 1:3"));

    Shown shown;
    ModalScript script;
    pickFolderAndArchive(script).then(inserter(window.get(), &shown, false, pressInsert));
    QVERIFY(clickInsert());
    QVERIFY2(script.finished(), qPrintable(script.report()));

    QCOMPARE(script.seen.size(), 3);
    QCOMPARE(readFile(kArchive), expected);
    QCOMPARE(entryKind(converted), QStringLiteral("none"));
    QCOMPARE(readFile(sound), SscfBuilder::vagFile(edited));
    QCOMPARE(treeState("mine"), mine);
    QCOMPARE(entryState("/dev/null"), devNull);
    QVERIFY(!QFileInfo::exists("cache.tmp"));
#endif
}

void SscfInsertButtonTest::convertedFileIsTheSound_data()
{
    QTest::addColumn<bool>("hard");
    QTest::newRow("0.vag, a link to 0.vag.tmp") << false;
    QTest::newRow("0.vag, a second name of 0.vag.tmp") << true;
}

// "0.vag" leads to "0.vag.tmp", where the user keeps the edited sound: converting it would take
// the place of the sound it reads. Insert fails as with a sound it cannot open, the archive as it
// was, and the sound folder keeps every file.
void SscfInsertButtonTest::convertedFileIsTheSound()
{
#ifndef Q_OS_UNIX
    QSKIP("links made as on POSIX");
#else
    QFETCH(bool, hard);
    const QString sound = kFolder + "/@VAG/0.vag";
    const QString converted = sound + ".tmp";
    QVERIFY(writeFile(converted, SscfBuilder::vagFile(pattern(64, 9))));
    QVERIFY(QFile::remove(sound));
    QVERIFY(makeLink(fixture->work.path(converted), sound, hard));
    const QStringList before = treeState(kFolder);

    Shown shown;
    ModalScript script;
    pickFolderAndArchive(script).then(inserter(window.get(), &shown, false, pressInsert)).pressOk();
    QVERIFY(clickInsert());
    QVERIFY2(script.finished(), qPrintable(script.report()));

    QCOMPARE(script.seen.size(), 4);
    QCOMPARE(script.seen[3].title, QStringLiteral("Failure"));
    QCOMPARE(script.seen[3].text, insertFailureText("Failed to open one file"));
    QCOMPARE(readFile(kArchive), fixture->archive);
    QCOMPARE(readFile(converted), SscfBuilder::vagFile(pattern(64, 9)));
    QCOMPARE(treeState(kFolder), before);
    QVERIFY(!QFileInfo::exists("cache.tmp"));
#endif
}

void SscfInsertButtonTest::oldConvertedFilesInAFolderThatCannotChange_data()
{
    QTest::addColumn<int>("old"); // what stands at "@VAG/0.vag.tmp"
    QTest::newRow("a regular file of one name") << int(SoleFile);
    QTest::newRow("a link to a file of the user's") << int(LinkToUsersFile);
    QTest::newRow("a second name of a file of the user's") << int(HardLinkToUsersFile);
    QTest::newRow("a node of the null device") << int(NullDeviceNode);
}

// "@VAG" is a folder whose names cannot change, holding converted files of an earlier run, each
// longer than the converted sound. Regular files of one name are written over, and the edited
// sound goes into the archive exactly as a rebuild in a folder that can change puts it; anything
// else at "0.vag.tmp" is no file Insert can write: it fails, the archive as it was, and nothing
// goes through what stands there.
void SscfInsertButtonTest::oldConvertedFilesInAFolderThatCannotChange()
{
#ifndef Q_OS_UNIX
    QSKIP("links and device nodes made as on POSIX");
#else
    QFETCH(int, old);
    if (old == NullDeviceNode && geteuid() != 0)
        QSKIP("making a device node needs root");
    const QByteArray edited = pattern(64, 9);
    const QString sound = kFolder + "/@VAG/0.vag";
    QVERIFY(writeFile(sound, SscfBuilder::vagFile(edited)));
    const QByteArray expected = insertedElsewhere();
    QVERIFY(!expected.isEmpty());
    QVERIFY(expected.contains(edited));

    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString mine = elsewhere.filePath("mine");
    QVERIFY(writeFile(mine + "/keep.bin", pattern(300, 7)));
    // Nothing can be made in the closed "@VAG": each sound's converted file is there before.
    const QString converted = sound + ".tmp";
    QVERIFY(writeFile(kFolder + "/@VAG/1.vag.tmp", pattern(300, 6)));
    switch (old) {
    case SoleFile:
        QVERIFY(writeFile(converted, pattern(300, 5)));
        break;
    case LinkToUsersFile:
    case HardLinkToUsersFile:
        QVERIFY(makeLink(mine + "/keep.bin", converted, old == HardLinkToUsersFile));
        break;
    case NullDeviceNode:
        QVERIFY(makeNullDevice(converted));
        break;
    }
    const QStringList before = treeState(kFolder);
    const QStringList mineBefore = treeState(mine);
    const QString devNull = entryState("/dev/null");
    const ImmutableFolder closed(fixture->work.path(kFolder + "/@VAG"));
    REQUIRE_IMMUTABLE(closed);

    Shown shown;
    ModalScript script;
    pickFolderAndArchive(script).then(inserter(window.get(), &shown, false, pressInsert));
    if (old != SoleFile)
        script.pressOk();
    QVERIFY(clickInsert());
    QVERIFY2(script.finished(), qPrintable(script.report()));

    if (old == SoleFile) {
        QCOMPARE(script.seen.size(), 3);
        QCOMPARE(readFile(kArchive), expected);
        QCOMPARE(readFile(sound), SscfBuilder::vagFile(edited));
        // Left, as their names cannot go, but still files of their own.
        QVERIFY(isOwnRegularFile(converted));
        QVERIFY(isOwnRegularFile(kFolder + "/@VAG/1.vag.tmp"));
    } else {
        QCOMPARE(script.seen.size(), 4);
        QCOMPARE(script.seen[3].title, QStringLiteral("Failure"));
        QCOMPARE(script.seen[3].text, insertFailureText("Failed to open one file"));
        QCOMPARE(readFile(kArchive), fixture->archive);
        QCOMPARE(treeState(kFolder), before);
    }
    QCOMPARE(treeState(mine), mineBefore);
    QCOMPARE(entryState("/dev/null"), devNull);
    QVERIFY(!QFileInfo::exists("cache.tmp"));
#endif
}

QTEST_MAIN(SscfInsertButtonTest)
#include "tst_sscf_insert_button.moc"
