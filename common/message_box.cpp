/*
 * Builds the modal Information box with no preset button, then adds Ok as its default, so the
 * chosen text format applies before it is shown.
 */
#include "common/message_box.h"

#include <QMessageBox>
#include <QPushButton>

void showInformation(QWidget *parent, const QString &title, const QString &text,
                     Qt::TextFormat format)
{
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::NoButton, parent);
    box.setTextFormat(format);
    box.setDefaultButton(box.addButton(QMessageBox::Ok));
    box.exec();
}
