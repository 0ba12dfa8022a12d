/*
 * Qt Test suite that checks the main window class txa_ui from the outside, against its generated
 * form class Ui_txa_ui. It covers the fixed size and title, each button's text and group box, the
 * layout tree, the form's member order, the click wiring, the meta-object and how the event loop
 * ends. Every test that needs a window builds its own txa_ui, so no widget state passes between
 * tests. The only thing tests share is the kButtons table. Each data-driven test pairs a `_data`
 * function with the test of the same name, and QtTest runs the test once per row.
 */
#include "modal_script.h"
#include "txa_ui.h"
#include "ui_txa_ui.h"
#include "work_dir.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QGroupBox>
#include <QMetaMethod>
#include <QPushButton>
#include <QSpacerItem>
#include <QTimer>
#include <QtTest>
#include <cstddef>

namespace {

// The eight button object names, in the same order as the first eight slot signatures in
// metaObject(). eachButtonReachesOnlyItsSlot uses the table twice, as its rows and as the slot
// owners tried in each row, so it checks 8 x 8 pairs.
const char *const kButtons[] = {"extract",        "insert",        "desinterlace", "interlace",
                                "sscf_extract_b", "sscf_insert_b", "shrink",       "shrinkSSCF"};

} // namespace

class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void fixedSizeAndTitle();
    void buttons_data();
    void buttons();
    void layoutTree();
    void formMembersInCreationOrder();
    void eachButtonReachesOnlyItsSlot_data();
    void eachButtonReachesOnlyItsSlot();
    void clickOpensItsTool_data();
    void clickOpensItsTool();
    void metaObject();
    void metacast();
    void invokeToolSlots();
    void closingEndsEventLoopWithZero();
};

// Checks the bare form first, then the window built on it. A window whose minimum, maximum and
// current sizes are all equal cannot be resized.
void MainWindowTest::fixedSizeAndTitle()
{
    // The form fixes 400 x 160; the window keeps a fixed size, grown where the font in use needs
    // more room for a text (tst_window_texts_fit checks by how much).
    QWidget form;
    Ui::txa_ui ui;
    ui.setupUi(&form);
    QCOMPARE(form.size(), QSize(400, 160));
    QCOMPARE(form.minimumSize(), QSize(400, 160));
    QCOMPARE(form.maximumSize(), QSize(400, 160));

    txa_ui window;
    QCOMPARE(window.objectName(), QStringLiteral("txa_ui"));
    QCOMPARE(window.minimumSize(), window.size());
    QCOMPARE(window.maximumSize(), window.size());
    // The window may be larger than the form, but never smaller.
    QVERIFY(window.width() >= 400 && window.height() >= 160);
    QCOMPARE(window.windowTitle(), QStringLiteral("Corvale v0.6.4, by Ostrevin"));
    QVERIFY(window.isWindow());
}

// One row per button. groupBox_2 holds the TXA buttons, groupBox the TIM2 ones and groupBox_3 the
// four SSCF ones. "Extract" and "Insert" each appear twice, so the text alone does not identify a
// button.
void MainWindowTest::buttons_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("groupTitle");
    QTest::newRow("extract") << "extract"
                             << "Extract"
                             << "groupBox_2"
                             << "TXA Edition";
    QTest::newRow("insert") << "insert"
                            << "Insert"
                            << "groupBox_2"
                            << "TXA Edition";
    QTest::newRow("desinterlace") << "desinterlace"
                                  << "Desinterlace"
                                  << "groupBox"
                                  << "TIM2 Interlacement";
    QTest::newRow("interlace") << "interlace"
                               << "Interlace"
                               << "groupBox"
                               << "TIM2 Interlacement";
    QTest::newRow("sscf_extract_b") << "sscf_extract_b"
                                    << "Extract"
                                    << "groupBox_3"
                                    << "SSCF Edition";
    QTest::newRow("sscf_insert_b") << "sscf_insert_b"
                                   << "Insert"
                                   << "groupBox_3"
                                   << "SSCF Edition";
    QTest::newRow("shrink") << "shrink"
                            << "Shrink sound files"
                            << "groupBox_3"
                            << "SSCF Edition";
    QTest::newRow("shrinkSSCF") << "shrinkSSCF"
                                << "Shrink sscf files"
                                << "groupBox_3"
                                << "SSCF Edition";
}

void MainWindowTest::buttons()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, group);
    QFETCH(QString, groupTitle);
    txa_ui window;
    auto *button = window.findChild<QPushButton *>(name);
    QVERIFY(button);
    QCOMPARE(button->text(), text);
    QVERIFY(button->isEnabled());
    // A widget placed in a layout is reparented to the layout's widget, so the direct parent is
    // the group box even when the button sits in a nested row layout.
    auto *box = qobject_cast<QGroupBox *>(button->parentWidget());
    QVERIFY(box);
    QCOMPARE(box->objectName(), group);
    QCOMPARE(box->title(), groupTitle);
    // The box's parent is the window itself, so no group box is nested inside another.
    QCOMPARE(box->parentWidget(), &window);
    QVERIFY(!box->isCheckable());
    QVERIFY(!box->isFlat());
}

// Expected tree: a horizontal top layout with two vertical columns. The left column stacks the TXA
// box above the TIM2 box. The right column holds the SSCF box between two spacers.
void MainWindowTest::layoutTree()
{
    txa_ui window;
    auto *top = qobject_cast<QHBoxLayout *>(window.layout());
    QVERIFY(top);
    QCOMPARE(top->objectName(), QStringLiteral("horizontalLayout_6"));
    QCOMPARE(top->count(), 2);

    // itemAt(0)->layout() is null when the item is a widget, and qobject_cast of null gives null,
    // so the QVERIFY below also catches a wrong item kind.
    auto *left = qobject_cast<QVBoxLayout *>(top->itemAt(0)->layout());
    QVERIFY(left);
    QCOMPARE(left->objectName(), QStringLiteral("verticalLayout"));
    QCOMPARE(left->count(), 2);
    QCOMPARE(left->itemAt(0)->widget()->objectName(), QStringLiteral("groupBox_2"));
    QCOMPARE(left->itemAt(1)->widget()->objectName(), QStringLiteral("groupBox"));

    auto *right = qobject_cast<QVBoxLayout *>(top->itemAt(1)->layout());
    QVERIFY(right);
    QCOMPARE(right->objectName(), QStringLiteral("verticalLayout_2"));
    QCOMPARE(right->count(), 3);
    QCOMPARE(right->itemAt(1)->widget()->objectName(), QStringLiteral("groupBox_3"));
    // Indices 0 and 2 surround groupBox_3. Both spacers expand vertically, so they share the spare
    // height and the box sits between them.
    for (int i : {0, 2}) {
        QSpacerItem *spacer = right->itemAt(i)->spacerItem();
        QVERIFY(spacer);
        QCOMPARE(spacer->sizeHint(), QSize(20, 40));
        QCOMPARE(spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
        QCOMPARE(spacer->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    }

    auto *sscf = qobject_cast<QVBoxLayout *>(window.findChild<QGroupBox *>("groupBox_3")->layout());
    QVERIFY(sscf);
    QCOMPARE(sscf->objectName(), QStringLiteral("verticalLayout_4"));
    QCOMPARE(sscf->count(), 3);
    // The first SSCF item is a row holding the two SSCF buttons. The shrink buttons follow on
    // their own lines.
    QLayout *row = sscf->itemAt(0)->layout();
    QCOMPARE(row->objectName(), QStringLiteral("horizontalLayout_4"));
    QCOMPARE(row->itemAt(0)->widget()->objectName(), QStringLiteral("sscf_extract_b"));
    QCOMPARE(row->itemAt(1)->widget()->objectName(), QStringLiteral("sscf_insert_b"));
    QCOMPARE(sscf->itemAt(1)->widget()->objectName(), QStringLiteral("shrink"));
    QCOMPARE(sscf->itemAt(2)->widget()->objectName(), QStringLiteral("shrinkSSCF"));
}

// With offsetof, proves that Ui_txa_ui consists only of these 20 pointer members, in this order.
// Each must sit at i * sizeof(void *). On a 64-bit build, for example, extract is index 4, so its
// offset must be 32.
void MainWindowTest::formMembersInCreationOrder()
{
    const size_t offsets[] = {offsetof(Ui_txa_ui, horizontalLayout_6),
                              offsetof(Ui_txa_ui, verticalLayout),
                              offsetof(Ui_txa_ui, groupBox_2),
                              offsetof(Ui_txa_ui, horizontalLayout_2),
                              offsetof(Ui_txa_ui, extract),
                              offsetof(Ui_txa_ui, insert),
                              offsetof(Ui_txa_ui, groupBox),
                              offsetof(Ui_txa_ui, horizontalLayout_3),
                              offsetof(Ui_txa_ui, desinterlace),
                              offsetof(Ui_txa_ui, interlace),
                              offsetof(Ui_txa_ui, verticalLayout_2),
                              offsetof(Ui_txa_ui, verticalSpacer),
                              offsetof(Ui_txa_ui, groupBox_3),
                              offsetof(Ui_txa_ui, verticalLayout_4),
                              offsetof(Ui_txa_ui, horizontalLayout_4),
                              offsetof(Ui_txa_ui, sscf_extract_b),
                              offsetof(Ui_txa_ui, sscf_insert_b),
                              offsetof(Ui_txa_ui, shrink),
                              offsetof(Ui_txa_ui, shrinkSSCF),
                              offsetof(Ui_txa_ui, verticalSpacer_2)};
    // The size check rules out extra members after verticalSpacer_2, which the offsets alone would
    // miss.
    QCOMPARE(sizeof(Ui_txa_ui), sizeof(offsets) / sizeof(offsets[0]) * sizeof(void *));
    for (size_t i = 0; i < sizeof(offsets) / sizeof(offsets[0]); ++i)
        QCOMPARE(offsets[i], i * sizeof(void *));
}

void MainWindowTest::eachButtonReachesOnlyItsSlot_data()
{
    QTest::addColumn<QString>("button");
    for (const char *name : kButtons)
        QTest::newRow(name) << QString::fromLatin1(name);
}

// A connection exists exactly when disconnecting it succeeds.
void MainWindowTest::eachButtonReachesOnlyItsSlot()
{
    QFETCH(QString, button);
    for (const char *slotOwner : kButtons) {
        txa_ui window;
        auto *b = window.findChild<QPushButton *>(button);
        QVERIFY(b);
        // The leading "1" is the code the SLOT() macro puts before a slot signature. The rest
        // follows the "on_<object>_clicked()" naming used for automatic connections. A fresh
        // window per slot owner keeps each disconnect from affecting the next check.
        const QByteArray slot = QByteArray("1on_") + slotOwner + "_clicked()";
        // disconnect returns true only if such a connection existed. In the "shrink" row, only
        // "on_shrink_clicked()" may succeed; the other seven must fail.
        const bool connected = QObject::disconnect(b, SIGNAL(clicked()), &window, slot.constData());
        QCOMPARE(connected, button == QLatin1String(slotOwner));
    }
}

// folderFirst marks the two insert tools, whose first dialog is a folder pick. The titled dialog
// comes after that pick.
void MainWindowTest::clickOpensItsTool_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("folderFirst");
    QTest::addColumn<QString>("title");
    QTest::newRow("extract") << "extract" << false << "Select a TXA file to extract";
    QTest::newRow("insert") << "insert" << true << "Select the TXA file to edit";
    QTest::newRow("desinterlace") << "desinterlace" << false << "Select TIM2 files to desinterlace";
    QTest::newRow("interlace") << "interlace" << false << "Select TIM2 files to interlace";
    QTest::newRow("sscf_extract_b") << "sscf_extract_b" << false << "Select SSCF files to extract";
    QTest::newRow("sscf_insert_b") << "sscf_insert_b" << true << "Select an SSCF file to edit";
    QTest::newRow("shrink") << "shrink" << false << "Sound shrinker";
    QTest::newRow("shrinkSSCF") << "shrinkSSCF" << false << "Select SSCF files to shrink";
}

// A click shows the first dialog of that button's own tool, and cancelling it does nothing.
void MainWindowTest::clickOpensItsTool()
{
    QFETCH(QString, button);
    QFETCH(bool, folderFirst);
    QFETCH(QString, title);
    WorkDir work;
    txa_ui window;
    window.show();
    // The answers are queued in the order the dialogs appear: for folder-first tools the work
    // folder is chosen, and then the next dialog is cancelled.
    ModalScript script;
    if (folderFirst)
        script.chooseFolder(work.path());
    script.cancel();
    QVERIFY(clickButton(&window, button));
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // seen records every dialog shown: 2 when a folder was picked first, otherwise 1. The last one
    // must carry the tool's own title.
    QCOMPARE(script.seen.size(), folderFirst ? 2 : 1);
    QCOMPARE(script.seen.last().title, title);
    // The folder chosen for the insert tools stays empty, so cancelling left no file behind.
    QVERIFY(QDir(work.path()).isEmpty());
}

// Counts minus offsets exclude everything inherited from QWidget. txa_ui therefore adds exactly 10
// methods and no properties, enums or class info of its own.
void MainWindowTest::metaObject()
{
    const QMetaObject &mo = txa_ui::staticMetaObject;
    QCOMPARE(mo.className(), "txa_ui");
    QCOMPARE(mo.superClass(), &QWidget::staticMetaObject);
    QCOMPARE(mo.methodCount() - mo.methodOffset(), 10);
    QCOMPARE(mo.propertyCount(), mo.propertyOffset());
    QCOMPARE(mo.enumeratorCount(), mo.enumeratorOffset());
    QCOMPARE(mo.classInfoCount(), mo.classInfoOffset());
    QCOMPARE(mo.constructorCount(), 0);

    const char *const signatures[] = {"on_extract_clicked()",        "on_insert_clicked()",
                                      "on_desinterlace_clicked()",   "on_interlace_clicked()",
                                      "on_sscf_extract_b_clicked()", "on_sscf_insert_b_clicked()",
                                      "on_shrink_clicked()",         "on_shrinkSSCF_clicked()",
                                      "getDirSize(QString)",         "txaEdit(bool)"};
    // The moc lists methods in declaration order. Index 8 is getDirSize (returns int) and index 9
    // is txaEdit (returns bool); the eight click slots return void.
    for (int i = 0; i < 10; ++i) {
        const QMetaMethod m = mo.method(mo.methodOffset() + i);
        QCOMPARE(m.methodSignature(), QByteArray(signatures[i]));
        QCOMPARE(m.access(), QMetaMethod::Private);
        QCOMPARE(m.methodType(), QMetaMethod::Slot);
        const int expectedReturn = i == 8   ? QMetaType::Int
                                   : i == 9 ? QMetaType::Bool
                                            : QMetaType::Void;
        QCOMPARE(m.returnType(), expectedReturn);
    }
    // Parameter names are recorded by the moc from the declarations.
    QCOMPARE(mo.method(mo.methodOffset() + 8).parameterNames(), QList<QByteArray>{"dir"});
    QCOMPARE(mo.method(mo.methodOffset() + 9).parameterNames(), QList<QByteArray>{"insert"});
}

// qt_metacast returns the object for its own class name and the QWidget subobject for its base
// name. The names must match exactly: null, an unrelated class or a prefix such as "txa_" all give
// null.
void MainWindowTest::metacast()
{
    txa_ui window;
    void *self = &window;
    QCOMPARE(window.qt_metacast("txa_ui"), self);
    QCOMPARE(window.qt_metacast("QWidget"), static_cast<void *>(static_cast<QWidget *>(&window)));
    QCOMPARE(window.qt_metacast(nullptr), nullptr);
    QCOMPARE(window.qt_metacast("QDialog"), nullptr);
    QCOMPARE(window.qt_metacast("txa_"), nullptr);
}

// The files sit in "tree" and "tree/sub", so 120 shows that getDirSize counts nested folders too.
// The relative name "tree" passed to the slot reaches the folder the files were written to.
void MainWindowTest::invokeToolSlots()
{
    WorkDir work;
    QVERIFY(writeFile(work.path("tree/a.bin"), QByteArray(100, 'a')));
    QVERIFY(writeFile(work.path("tree/sub/b.bin"), QByteArray(20, 'b')));
    txa_ui window;
    int size = -1;
    QVERIFY(QMetaObject::invokeMethod(&window, "getDirSize", Q_RETURN_ARG(int, size),
                                      Q_ARG(QString, QStringLiteral("tree"))));
    // 100 bytes in a.bin plus 20 in b.bin.
    QCOMPARE(size, 120);
    // Without a place for the result the slot still runs and the result is dropped.
    QVERIFY(
        QMetaObject::invokeMethod(&window, "getDirSize", Q_ARG(QString, QStringLiteral("tree"))));
}

// The zero-delay timer fires only once exec() is running. Closing the last visible window then
// quits the loop, since quitting on the last window close is QApplication's default.
void MainWindowTest::closingEndsEventLoopWithZero()
{
    txa_ui window;
    window.show();
    // Waiting for exposure makes sure the window is really shown before the loop starts, so the
    // close has a window to act on.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTimer::singleShot(0, &window, &QWidget::close);
    QCOMPARE(QApplication::exec(), 0);
}

// QTEST_MAIN creates the QApplication the widgets need. The .moc include is required because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(MainWindowTest)
#include "tst_main_window.moc"
