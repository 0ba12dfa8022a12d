#include "sound/sscf_extract.h"
#include "txa_ui.h"

#include <QFileDialog>

void txa_ui::on_sscf_extract_b_clicked()
{
    const QStringList archives = QFileDialog::getOpenFileNames(
        this, tr("Select SSCF files to extract"), QString(), tr("SSCF (*.SSCF);;All files (*.*)"));
    for (const QString &archive : archives) {
        if (!archive.isEmpty())
            sscfExtract(archive, false);
    }
}
