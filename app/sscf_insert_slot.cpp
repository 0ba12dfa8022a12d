/*
 * Gathers a folder and then an SSCF file through file dialogs, passes both to an Insert_sscf
 * dialog, and runs that dialog modally as a tool window of the main window.
 */
#include "txa_ui.h"

#include "sound/insert_sscf.h"

#include <QFileDialog>

void txa_ui::on_sscf_insert_b_clicked()
{
    QString folder;
    QString sscf;
    // Built before the file dialogs; it is only shown once both answered.
    Insert_sscf dialog(nullptr);

    folder = QFileDialog::getExistingDirectory(this, tr("Select the folder to Insert"), QString(),
                                               QFileDialog::ShowDirsOnly);
    // A cancelled folder dialog returns empty text, so the slot ends here without asking for the
    // archive.
    if (folder == QString())
        return;
    dialog.setFolder(folder);

    sscf = QFileDialog::getOpenFileName(this, tr("Select an SSCF file to edit"), QString(),
                                        tr("SSCF (*.SSCF);;All files (*.*)"));
    if (sscf == QString())
        return;
    dialog.setSscf(sscf);

    dialog.setParent(this, Qt::Tool);
    dialog.exec();
}
