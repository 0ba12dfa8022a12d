/*
 * Builds a fresh Insert_sscf dialog in each test and checks what its generated form sets up: the
 * names and nesting of its layouts, the order of the form's members, each widget's text, enabled
 * state and font, the size box's range and step, the slots its meta-object declares, and which
 * signal reaches each slot. Only checkBoxEnablesTheSizeBox shows the dialog and clicks it, to
 * watch the check box enable and disable the size box. No state passes between tests because each
 * one owns its dialog.
 */
#include "dialog_checks.h"
#include "sound/insert_sscf.h"
#include "ui_insert_sscf.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>
#include <cstddef>

// The dialog's form and meta-object. What it does is tested through the main window's button.
class InsertSscfTest : public QObject
{
    Q_OBJECT

private slots:
    void fixedSizeTitleAndStyle();
    void layoutTree();
    void formMembersInCreationOrder();
    // QtTest pairs each *_data slot with the slot of the same name without the suffix and runs
    // that slot once per table row.
    void widgets_data();
    void widgets();
    void sizeBox();
    void metaObject();
    void metacast();
    void slotsConnectedByName_data();
    void slotsConnectedByName();
    void checkBoxEnablesTheSizeBox();
};

void InsertSscfTest::fixedSizeTitleAndStyle()
{
    Insert_sscf dialog;
    QCOMPARE(dialog.objectName(), QStringLiteral("Insert_sscf"));
    // This dialog keeps the form's literal 200 x 96 size, so the size is compared as given rather
    // than read back from the dialog.
    verifyFixedSize(dialog, QSize(200, 96));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("SSCF Inserter"));
    QCOMPARE(dialog.styleSheet(), QStringLiteral("QMessageBox {\nbackground-color:#ffffff;\n}"));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.parentWidget(), nullptr);
    // Masking with Qt::WindowType_Mask drops the hint flags, so only the window type is compared,
    // and it must be a dialog.
    QCOMPARE(dialog.windowFlags() & Qt::WindowType_Mask, Qt::Dialog);
}

void InsertSscfTest::layoutTree()
{
    Insert_sscf dialog;
    auto *top = qobject_cast<QVBoxLayout *>(dialog.layout());
    QVERIFY(top);
    QCOMPARE(top->objectName(), QStringLiteral("verticalLayout_2"));
    // The top layout has two items: the upper part holding the check box and the size row, then
    // the button row checked further down.
    QCOMPARE(top->count(), 2);

    auto *upper = qobject_cast<QVBoxLayout *>(top->itemAt(0)->layout());
    QVERIFY(upper);
    QCOMPARE(upper->objectName(), QStringLiteral("verticalLayout"));
    QCOMPARE(upper->count(), 2);
    QCOMPARE(upper->itemAt(0)->widget()->objectName(), QStringLiteral("extend"));
    auto *sizeRow = qobject_cast<QHBoxLayout *>(upper->itemAt(1)->layout());
    QVERIFY(sizeRow);
    QCOMPARE(sizeRow->objectName(), QStringLiteral("horizontalLayout"));
    QCOMPARE(sizeRow->count(), 2);
    QCOMPARE(sizeRow->itemAt(0)->widget()->objectName(), QStringLiteral("max_size"));
    QCOMPARE(sizeRow->itemAt(1)->widget()->objectName(), QStringLiteral("label_2"));

    verifyButtonRow(top->itemAt(1), QStringLiteral("horizontalLayout_2"), dialog,
                    QStringLiteral("insert"));
    // The button row is fetched again as a QLayout because the alignment loop below needs it
    // alongside the other three layouts.
    QLayout *buttonRow = top->itemAt(1)->layout();
    QVERIFY(buttonRow);

    // None of the items in the four layouts may carry an alignment, so each item fills the room
    // its layout gives it.
    for (QLayout *layout : std::initializer_list<QLayout *>{top, upper, sizeRow, buttonRow})
        for (int i = 0; i < layout->count(); ++i)
            QCOMPARE(layout->itemAt(i)->alignment(), Qt::Alignment());
}

void InsertSscfTest::formMembersInCreationOrder()
{
    // offsetof gives each member's place inside Ui_Insert_sscf, listed from the top layout down to
    // the insert button; verifyFormMembers also gets the struct's size.
    const size_t offsets[] = {offsetof(Ui_Insert_sscf, verticalLayout_2),
                              offsetof(Ui_Insert_sscf, verticalLayout),
                              offsetof(Ui_Insert_sscf, extend),
                              offsetof(Ui_Insert_sscf, horizontalLayout),
                              offsetof(Ui_Insert_sscf, max_size),
                              offsetof(Ui_Insert_sscf, label_2),
                              offsetof(Ui_Insert_sscf, horizontalLayout_2),
                              offsetof(Ui_Insert_sscf, horizontalSpacer),
                              offsetof(Ui_Insert_sscf, insert)};
    verifyFormMembers(offsets, sizeof(Ui_Insert_sscf));
}

void InsertSscfTest::widgets_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("segoe");
    QTest::newRow("extend") << "extend"
                            << "Resize SSCF to" << true << true;
    // The size box is the only row that starts disabled and keeps the dialog's font. Its empty
    // text is never compared, because a spin box is neither a button nor a label.
    QTest::newRow("max_size") << "max_size"
                              << "" << false << false;
    QTest::newRow("label_2") << "label_2"
                             << "Bytes" << true << true;
    QTest::newRow("insert") << "insert"
                            << "Insert" << true << true;
}

void InsertSscfTest::widgets()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    QFETCH(bool, segoe);
    Insert_sscf dialog;
    auto *widget = dialog.findChild<QWidget *>(name);
    QVERIFY(widget);
    QCOMPARE(widget->parentWidget(), &dialog);
    QCOMPARE(widget->isEnabled(), enabled);
    // A QCheckBox counts as a QAbstractButton here, so the check box's text is compared through
    // this branch.
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        QCOMPARE(button->text(), text);
    if (auto *label = qobject_cast<QLabel *>(widget))
        QCOMPARE(label->text(), text);
    // Only the family is set: size, weight and style stay the dialog's.
    QCOMPARE(widget->testAttribute(Qt::WA_SetFont), segoe);
    if (segoe) {
        QCOMPARE(widget->font().family(), QStringLiteral("Segoe UI"));
        QCOMPARE(widget->font().pointSizeF(), dialog.font().pointSizeF());
        QCOMPARE(widget->font().weight(), dialog.font().weight());
        QCOMPARE(widget->font().style(), dialog.font().style());
    }
}

void InsertSscfTest::sizeBox()
{
    Insert_sscf dialog;
    auto *box = dialog.findChild<QSpinBox *>("max_size");
    QVERIFY(box);
    QCOMPARE(box->minimum(), 0);
    // The arrows move the value by 16 at a time, from 0 up to 999999999.
    QCOMPARE(box->maximum(), 999999999);
    QCOMPARE(box->singleStep(), 16);
    QCOMPARE(box->value(), 0);
    QVERIFY(box->keyboardTracking());
    // The check box starts unchecked, matching the size box starting disabled in widgets().
    QVERIFY(!dialog.findChild<QCheckBox *>("extend")->isChecked());
}

void InsertSscfTest::metaObject()
{
    // The three slot signatures follow the on_<object>_<signal> pattern that connects slots by
    // object name.
    verifyDialogMetaObject(
        Insert_sscf::staticMetaObject, "Insert_sscf",
        {"on_extend_clicked()", "on_insert_clicked()", "on_max_size_valueChanged()"});
}

void InsertSscfTest::metacast()
{
    Insert_sscf dialog;
    // The dialog's own class name comes first and the other dialog's class name second; tst_shrink
    // passes the same two names the other way round.
    verifyMetacast(dialog, "Insert_sscf", "shrink");
}

// A connection exists exactly when disconnecting it succeeds; each slot has exactly one.
void InsertSscfTest::slotsConnectedByName_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QByteArray>("slot");
    QTest::newRow("extend") << "extend" << QByteArray(SIGNAL(clicked()))
                            << QByteArray(SLOT(on_extend_clicked()));
    QTest::newRow("insert") << "insert" << QByteArray(SIGNAL(clicked()))
                            << QByteArray(SLOT(on_insert_clicked()));
    // valueChanged(int) reaches a slot with no argument; a string-based connection accepts a slot
    // with fewer arguments than its signal.
    QTest::newRow("max_size") << "max_size" << QByteArray(SIGNAL(valueChanged(int)))
                              << QByteArray(SLOT(on_max_size_valueChanged()));
}

void InsertSscfTest::slotsConnectedByName()
{
    QFETCH(QString, sender);
    QFETCH(QByteArray, signal);
    QFETCH(QByteArray, slot);
    {
        Insert_sscf dialog;
        QObject *from = dialog.findChild<QObject *>(sender);
        QVERIFY(from);
        QVERIFY(QObject::disconnect(from, signal.constData(), &dialog, slot.constData()));
    }
    const QByteArray allSlots[] = {SLOT(on_extend_clicked()), SLOT(on_insert_clicked()),
                                   SLOT(on_max_size_valueChanged())};
    for (const QByteArray &other : allSlots) {
        Insert_sscf dialog;
        QObject *from = dialog.findChild<QObject *>(sender);
        // A null signal disconnects the slot from any signal of this sender, so the result tells
        // whether the sender reaches that slot at all. For the extend row, on_insert_clicked()
        // gives false and on_extend_clicked() gives true.
        QCOMPARE(QObject::disconnect(from, nullptr, &dialog, other.constData()), other == slot);
    }
}

void InsertSscfTest::checkBoxEnablesTheSizeBox()
{
    Insert_sscf dialog;
    auto *extend = dialog.findChild<QCheckBox *>("extend");
    auto *box = dialog.findChild<QSpinBox *>("max_size");
    // The dialog is shown and exposed first, so the clicks reach a visible widget as a user's
    // would.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(extend, Qt::LeftButton);
    QVERIFY(extend->isChecked());
    QVERIFY(box->isEnabled());
    // The value set while the box is enabled survives the second click: unchecking only disables
    // the box and leaves 480 in place.
    box->setValue(480);
    QTest::mouseClick(extend, Qt::LeftButton);
    QVERIFY(!box->isEnabled());
    QCOMPARE(box->value(), 480);
}

QTEST_MAIN(InsertSscfTest)
#include "tst_insert_sscf.moc"
