#pragma once

#include <QString>
#include <Qt>

class QWidget;

// Shows a box as QMessageBox::information(parent, title, text) does with its one Ok button (the
// Information icon, modal to the window), with the text in `format` rather than guessed from
// it: a file name or a path such as "<i>R&amp;D.SSCF" is not markup, and shows as written.
// Where the text is rich by design, its names and paths must come HTML-escaped.
void showInformation(QWidget *parent, const QString &title, const QString &text,
                     Qt::TextFormat format = Qt::PlainText);
