/*
 * Checks the shrink dialog built from its generated form: its fixed size against the form's own
 * 210 x 71, the names and nesting of its layouts, the texts and fonts of its labels and button,
 * the count box's range and clamping, the order of the form's members, its single button
 * connection and the slot its meta-object declares. Each test builds its own dialog.
 * fixedSizeAndTitle also applies the form to a plain QDialog to see the size the form fixes by
 * itself.
 */
#include "dialog_checks.h"
#include "sound/shrink.h"
#include "ui_shrink.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>
#include <cstddef>

// The shrink dialog's form and meta-object; what its button does is tested through the window.
class ShrinkDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void fixedSizeAndTitle();
    void layoutTree();
    void texts_data();
    void texts();
    void count();
    void formMembersInCreationOrder();
    void buttonReachesItsSlot();
    void metaObject();
    void metacast();
};

void ShrinkDialogTest::fixedSizeAndTitle()
{
    // The form fixes 210 x 71; the dialog keeps a fixed size, grown where the font in use needs
    // more room for a text (tst_window_texts_fit checks by how much).
    QDialog form;
    // Applying Ui_shrink to a plain QDialog shows the form's own size, before anything the shrink
    // class does after setup.
    Ui_shrink ui;
    ui.setupUi(&form);
    verifyFixedSize(form, QSize(210, 71));

    shrink dialog;
    QCOMPARE(dialog.objectName(), QStringLiteral("shrink"));
    // The dialog's size is taken as it stands, so this checks only that the size is fixed; the
    // next line checks that it is no smaller than the form's.
    verifyFixedSize(dialog, dialog.size());
    QVERIFY(dialog.width() >= 210 && dialog.height() >= 71);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Sound shrinker"));
    QCOMPARE(dialog.parentWidget(), nullptr);
}

void ShrinkDialogTest::layoutTree()
{
    shrink dialog;
    auto *top = qobject_cast<QVBoxLayout *>(dialog.layout());
    QVERIFY(top);
    QCOMPARE(top->objectName(), QStringLiteral("verticalLayout"));
    QCOMPARE(top->count(), 2);

    auto *countRow = qobject_cast<QHBoxLayout *>(top->itemAt(0)->layout());
    QVERIFY(countRow);
    QCOMPARE(countRow->objectName(), QStringLiteral("horizontalLayout_3"));
    QCOMPARE(countRow->count(), 3);
    // From left to right the count row reads "Reduce by", the spin box n, then "x 16 Bytes".
    const char *const rowWidgets[] = {"label_4", "n", "label_3"};
    for (int i = 0; i < 3; ++i) {
        QWidget *w = countRow->itemAt(i)->widget();
        QVERIFY(w);
        QCOMPARE(w->objectName(), QString::fromLatin1(rowWidgets[i]));
        QCOMPARE(w->parentWidget(), &dialog);
    }

    // The button's object name is shrink_, with a trailing underscore, so the slot connected by
    // name is on_shrink__clicked with two underscores.
    verifyButtonRow(top->itemAt(1), QStringLiteral("horizontalLayout_4"), dialog,
                    QStringLiteral("shrink_"));
}

void ShrinkDialogTest::texts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("label_4") << "label_4"
                             << "Reduce by";
    QTest::newRow("label_3") << "label_3"
                             << "x 16 Bytes";
    QTest::newRow("shrink_") << "shrink_"
                             << "Shrink";
}

void ShrinkDialogTest::texts()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    shrink dialog;
    QWidget *w = dialog.findChild<QWidget *>(name);
    QVERIFY(w);
    if (auto *label = qobject_cast<QLabel *>(w))
        QCOMPARE(label->text(), text);
    else
        QCOMPARE(qobject_cast<QPushButton *>(w)->text(), text);
    QVERIFY(w->isEnabled());
    QVERIFY(w->testAttribute(Qt::WA_SetFont));
    // families() is compared instead of family(), so any fallback family added to the font makes
    // the check fail.
    QCOMPARE(w->font().families(), QStringList{QStringLiteral("Segoe UI")});
}

void ShrinkDialogTest::count()
{
    shrink dialog;
    auto *n = dialog.findChild<QSpinBox *>("n");
    QVERIFY(n);
    QVERIFY(n->isEnabled());
    QCOMPARE(n->minimum(), 0);
    QCOMPARE(n->maximum(), 999999999);
    QCOMPARE(n->singleStep(), 1);
    QCOMPARE(n->value(), 0);
    QVERIFY(!n->testAttribute(Qt::WA_SetFont)); // it keeps the dialog's font
    // stepUp moves by the single step of 1.
    n->stepUp();
    QCOMPARE(n->value(), 1);
    // A value above the maximum is clamped, so one billion reads back as 999999999.
    n->setValue(1000000000);
    QCOMPARE(n->value(), 999999999);
}

void ShrinkDialogTest::formMembersInCreationOrder()
{
    const size_t offsets[] = {
        offsetof(Ui_shrink, verticalLayout),   offsetof(Ui_shrink, horizontalLayout_3),
        offsetof(Ui_shrink, label_4),          offsetof(Ui_shrink, n),
        offsetof(Ui_shrink, label_3),          offsetof(Ui_shrink, horizontalLayout_4),
        offsetof(Ui_shrink, horizontalSpacer), offsetof(Ui_shrink, shrink_)};
    // The offsets run in creation order: the top layout, the count row and its three widgets, then
    // the button row, its spacer and the button.
    verifyFormMembers(offsets, sizeof(Ui_shrink));
}

// A connection exists exactly when disconnecting it succeeds.
void ShrinkDialogTest::buttonReachesItsSlot()
{
    shrink dialog;
    auto *button = dialog.findChild<QPushButton *>("shrink_");
    QVERIFY(button);
    // The first disconnect succeeding shows the connection exists; the second failing shows there
    // was only one.
    QVERIFY(QObject::disconnect(button, SIGNAL(clicked()), &dialog, SLOT(on_shrink__clicked())));
    QVERIFY(!QObject::disconnect(button, SIGNAL(clicked()), &dialog, SLOT(on_shrink__clicked())));
}

void ShrinkDialogTest::metaObject()
{
    // on_shrink__clicked() is the only slot named for this dialog.
    verifyDialogMetaObject(shrink::staticMetaObject, "shrink", {"on_shrink__clicked()"});
}

void ShrinkDialogTest::metacast()
{
    shrink dialog;
    // The class names are passed in the reverse order of the Insert_sscf test's.
    verifyMetacast(dialog, "shrink", "Insert_sscf");
}

QTEST_MAIN(ShrinkDialogTest)
#include "tst_shrink.moc"
