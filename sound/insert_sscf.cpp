#include "sound/insert_sscf.h"

#include "common/fit_texts.h"
#include "common/message_box.h"
#include "sound/sscf_insert.h"
#include "ui_insert_sscf.h"

#include <QFile>
#include <QFileInfo>

namespace {

// The failure message goes out as rich text: an empty 8-point paragraph, then the message in a
// 9-point span. A path in the message goes in as pathAsRichText, so that it shows as written.
const QString kMessageHead = QStringLiteral(
    "<!DOCTYPE HTML PUBLIC '-//W3C//DTD HTML 4.0//EN' "
    "'http://www.w3.org/TR/REC-html40/strict.dtd'>"
    "<html><head><meta name='qrichtext' content='1' /><style type='text/css'>"
    "p, li { white-space: pre-wrap; }</style></head>"
    "<body style=' font-family:'Segoe UI'; font-size:8.25pt; font-weight:400; "
    "font-style:normal;'>"
    "<p style='-qt-paragraph-type:empty; margin-top:0px; margin-bottom:0px; margin-left:0px; "
    "margin-right:0px; -qt-block-indent:0; text-indent:0px; font-size:8pt;'></p>"
    "<p style=' margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; "
    "-qt-block-indent:0; text-indent:0px;'><span style=' font-size:9pt;'>");
const QString kMessageTail = QStringLiteral("</span></p></body></html>");

QString cachePath()
{
    return QFileInfo(QString::fromLatin1(kInsertCache)).absoluteFilePath();
}

// `path` as rich text for the message's span, that shows as written. Escaped, its '<' and '&' are
// no markup, and the span's "pre-wrap" keeps its runs of spaces and its tabs; but the "qrichtext"
// meta of the message makes Qt drop a line break in the text (even as "&#10;"), so each one goes
// in as a <br/>.
QString pathAsRichText(const QString &path)
{
    return path.toHtmlEscaped().replace(u'\n', QStringLiteral("<br/>"));
}

} // namespace

Insert_sscf::Insert_sscf(QWidget *parent) : QDialog(parent), ui(new Ui::Insert_sscf)
{
    ui->setupUi(this);
    // The form's fixed size suits the font it was drawn with; where the font in use needs more
    // room for a text, the window grows to show it whole.
    growToFitTexts(*this);
}

Insert_sscf::~Insert_sscf()
{
    delete ui;
}

bool Insert_sscf::setFolder(QString path)
{
    folder = path;
    return true;
}

bool Insert_sscf::setSscf(QString path)
{
    sscfFile = path;
    // The box holds an int: the size's low 32 bits, read as signed, which the box then clamps.
    const qint32 size = qint32(quint32(QFile(sscfFile).size()));
    ui->max_size->setValue(size);
    return true;
}

void Insert_sscf::on_extend_clicked()
{
    ui->max_size->setEnabled(ui->extend->isChecked());
}

void Insert_sscf::on_insert_clicked()
{
    QString message = QStringLiteral("");
    const quint32 size = ui->extend->isChecked() ? quint32(ui->max_size->value()) : 0;
    const qint32 result = sscfInsert(sscfFile, folder, size, false);
    if (result > 0)
        message = tr("Insertion aborted : ") + QString::number(result) + tr(" extra Bytes too big");
    else if (result == kInsertFailed)
        message = tr("Failed to open one file");
    else if (result == kInsertNotPutBack)
        message = tr("The archive could not be put back: %1 holds it as it was")
                      .arg(pathAsRichText(cachePath()));
    else if (result == kInsertCacheHeld)
        message = tr("%1 from an earlier run holds an archive: put it back or move it away first")
                      .arg(pathAsRichText(cachePath()));

    close();
    if (!message.isEmpty())
        showInformation(this, tr("Failure"), kMessageHead + message + kMessageTail, Qt::RichText);
}

// Archives move in 16-byte blocks, so the size only takes multiples of 16. Each raise fires the
// slot again; at the top of the range the box clamps to its maximum and stops there.
void Insert_sscf::on_max_size_valueChanged()
{
    const int value = ui->max_size->value();
    if ((value & 15) == 0)
        return;
    ui->max_size->setValue(value / 16 * 16 + 16);
}
