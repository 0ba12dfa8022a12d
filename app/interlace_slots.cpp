#include "txa_ui.h"

#include "common/file_name.h"
#include "texture/tim2_interlace.h"

#include <QFileDialog>
#include <QStringList>

namespace {

// Converts every chosen file into the working directory, named after the file name's text
// before its first '.' followed by `suffix`. Nothing is reported, whatever happens.
void convertChosenFiles(QWidget *parent, const QString &caption, const QString &filter,
                        const QString &suffix, bool interlace)
{
    const QStringList paths = QFileDialog::getOpenFileNames(parent, caption, QString(), filter);
    for (const QString &path : paths) {
        if (path.isEmpty())
            continue;
        const QString stem =
            fileNameOf(path).split(u'.', Qt::KeepEmptyParts, Qt::CaseSensitive).first();
        tim2Interlace(path, stem + suffix, interlace);
    }
}

} // namespace

void txa_ui::on_desinterlace_clicked()
{
    convertChosenFiles(this, tr("Select TIM2 files to desinterlace"),
                       tr("TM2 (*.TM2);;All files (*.*)"), QStringLiteral("_DEC.tm2"), false);
}

void txa_ui::on_interlace_clicked()
{
    convertChosenFiles(this, tr("Select TIM2 files to interlace"),
                       tr("TM2 (*.TM2);;All files (*.*)"), QStringLiteral("_ENC.tm2"), true);
}
