#include "common/links.h"
#include "sound/sscf_extract.h"
#include "txa_ui.h"

#include <QFileDialog>

void txa_ui::on_sscf_extract_b_clicked()
{
    // Each taken through its real folder before any folder is made: an archive picked through a
    // link that an extraction replaces is still found.
    const QStringList archives = throughRealFolders(QFileDialog::getOpenFileNames(
        this, tr("Select SSCF files to extract"), QString(), tr("SSCF (*.SSCF);;All files (*.*)")));
    for (const QString &archive : archives) {
        if (!archive.isEmpty())
            sscfExtract(archive, false);
    }
}
