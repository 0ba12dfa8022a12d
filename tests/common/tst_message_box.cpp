/*
 * Checks that showInformation puts up a box a user cannot tell from the one
 * QMessageBox::information shows for the same text. A ModalScript answers the two boxes in turn,
 * and each answer records the box into a BoxLook and then presses Ok. The test then pins our box
 * to literal values and compares it with the static box field by field.
 */
#include "common/message_box.h"
#include "modal_script.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

namespace {

// What a box is like while it is up, as far as a user meets it.
struct BoxLook
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QMessageBox::StandardButton escapeButton = QMessageBox::NoButton;
    QWidget *parent = nullptr;
    Qt::WindowModality modality = Qt::NonModal;
    Qt::WindowFlags flags;
    bool wordWrap = false;
    Qt::TextFormat format = Qt::AutoText;
    // What shownText reads from the label, so plain and rich text are compared by what appears.
    QString shown;
};

// Records the box as it comes up into `look`, then presses its Ok button.
ModalScript::Answer record(BoxLook &look)
{
    // Captures `look` by reference, so the BoxLook must outlive the script's run; here both live
    // in the test's scope.
    return [&look](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        // A widget that is not a message box, or lacks the label Qt names "qt_msgbox_label", is
        // neither recorded nor answered.
        auto *label = box ? box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")) : nullptr;
        if (!label)
            return;
        look.icon = box->icon();
        look.title = box->windowTitle();
        look.text = box->text();
        look.buttons = box->standardButtons();
        look.defaultButton = box->standardButton(box->defaultButton());
        look.escapeButton = box->standardButton(box->escapeButton());
        look.parent = box->parentWidget();
        look.modality = box->windowModality();
        look.flags = box->windowFlags();
        look.wordWrap = label->wordWrap();
        look.format = box->textFormat();
        look.shown = shownText(*label);
        // Pressing Ok ends the box, so the next call can put up its own.
        clickLater(box->button(QMessageBox::Ok));
    };
}

} // namespace

class MessageBoxTest : public QObject
{
    Q_OBJECT

private slots:
    void asTheStaticBox_data();
    void asTheStaticBox();
};

void MessageBoxTest::asTheStaticBox_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << int(Qt::PlainText) << QStringLiteral("Unable to reduce a.SSCF");
    // The entities make the shown text differ from the source, which tests how rich text is
    // rendered.
    QTest::newRow("rich") << int(Qt::RichText)
                          << QStringLiteral("<html><body><p><span>R&amp;D &lt;1&gt; "
                                            "holds it</span></p></body></html>");
}

// Where QMessageBox::information would show the text as meant, the box is that box in every
// way a user meets it, and shows it the same.
void MessageBoxTest::asTheStaticBox()
{
    QFETCH(int, format);
    QFETCH(QString, text);
    QWidget window;
    window.show();

    BoxLook ours;
    BoxLook theirs;
    ModalScript script;
    // The order matters: the first answer meets showInformation's box, the second the static one.
    script.then(record(ours)).then(record(theirs));
    showInformation(&window, "Aborted", text, Qt::TextFormat(format));
    QCOMPARE(
        QMessageBox::information(&window, "Aborted", text, QMessageBox::Ok, QMessageBox::NoButton),
        QMessageBox::Ok);
    QVERIFY2(script.finished(), qPrintable(script.report()));

    QCOMPARE(ours.icon, QMessageBox::Information);
    QCOMPARE(ours.title, QStringLiteral("Aborted"));
    QCOMPARE(ours.text, text);
    QCOMPARE(ours.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(ours.defaultButton, QMessageBox::Ok);
    QCOMPARE(ours.parent, &window);
    QCOMPARE(ours.modality, Qt::ApplicationModal);
    // The format is checked against the row alone, and is the one field left out of the comparison
    // with theirs.
    QCOMPARE(ours.format, Qt::TextFormat(format));

    QCOMPARE(ours.icon, theirs.icon);
    QCOMPARE(ours.title, theirs.title);
    QCOMPARE(ours.text, theirs.text);
    QCOMPARE(ours.buttons, theirs.buttons);
    QCOMPARE(ours.defaultButton, theirs.defaultButton);
    QCOMPARE(ours.escapeButton, theirs.escapeButton);
    QCOMPARE(ours.parent, theirs.parent);
    QCOMPARE(ours.modality, theirs.modality);
    QCOMPARE(ours.flags, theirs.flags);
    QCOMPARE(ours.wordWrap, theirs.wordWrap);
    QCOMPARE(ours.shown, theirs.shown);
}

QTEST_MAIN(MessageBoxTest)
#include "tst_message_box.moc"
