#include "txa_ui.h"

#include "common/cfile.h"
#include "common/message_box.h"
#include "texture/txa_extract.h"
#include "texture/txa_insert.h"
#include "texture/txa_tables.h"

#include <QFileDialog>
#include <memory>

namespace {

void showAbort(QWidget *parent)
{
    showInformation(parent, QStringLiteral("Aborted"),
                    QStringLiteral("Unable to retrieve TXA informations"));
}

} // namespace

void txa_ui::on_extract_clicked()
{
    if (txaEdit(false))
        showAbort(this);
}

void txa_ui::on_insert_clicked()
{
    if (txaEdit(true))
        showAbort(this);
}

// Extracts the frames of a TXA archive as TIM2 files, or writes edited frames back into it.
// True only when the archive's tables are beyond what the tool can hold.
bool txa_ui::txaEdit(bool insert)
{
    QString folder;
    if (insert) {
        folder = QFileDialog::getExistingDirectory(this, tr("Select the folder to Insert"),
                                                   QString(), QFileDialog::ShowDirsOnly);
        if (folder.isEmpty())
            return false;
    }
    const QString archivePath = QFileDialog::getOpenFileName(
        this, insert ? tr("Select the TXA file to edit") : tr("Select a TXA file to extract"),
        QString(), tr("TXA (*.TXA);;All files (*.*)"));
    if (archivePath.isEmpty())
        return false;
    // Extraction only reads, so that an archive on a read-only medium can be extracted.
    CFile archive = openFile(archivePath, insert ? "rb+" : "rb");
    if (!archive)
        return false;

    const auto tables = std::make_unique<TxaTables>(); // too large for the stack
    if (!readTxaTables(archive.get(), *tables))
        return true;
    if (insert) {
        insertTxaFrames(archive.get(), folder, *tables);
    } else {
        extractTxaFrames(archive.get(), archivePath, *tables, [this](const QString &caption) {
            return QFileDialog::getOpenFileName(this, caption, QString(),
                                                tr("TM2 (*.TM2);;All files (*.*)"));
        });
    }
    return false;
}
