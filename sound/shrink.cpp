#include "sound/shrink.h"

#include "common/fit_texts.h"
#include "common/links.h"
#include "sound/sound_shrink.h"
#include "ui_shrink.h"

#include <QFileDialog>

shrink::shrink(QWidget *parent) : QDialog(parent), ui(new Ui_shrink)
{
    ui->setupUi(this);
    // The form's fixed size suits the font it was drawn with; where the font in use needs more
    // room for a text, the window grows to show it whole.
    growToFitTexts(*this);
}

shrink::~shrink()
{
    delete ui;
}

void shrink::on_shrink__clicked()
{
    // Each taken through its real folder before "SHRINKED" is made: a sound picked through a
    // link standing there, which the first shrink replaces, is still found.
    const QStringList files = throughRealFolders(
        QFileDialog::getOpenFileNames(this, tr("Select sound files to shrink"), QString(),
                                      tr("VAG / AT3 (*.vag;*.at3);;All files (*.*)")));
    for (const QString &file : files) {
        if (file.isEmpty())
            continue;
        // The count is read for each file; a refused file leaves no output and stops nothing.
        soundShrink(file, ui->n->value(), false);
    }
    close();
}
