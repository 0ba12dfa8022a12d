/*
 * Scripts the modal dialogs a test triggers. A 10 ms timer polls for the active modal widget,
 * records each new one in `seen`, and hands it to the next queued answer. Answers act through
 * queued calls, so they run inside the dialog's own event loop. Answered dialogs are kept as weak
 * pointers; one that becomes active again is only watched, and fails if it stays up too long.
 * fail() records an error and rejects the dialog, so a test never blocks on a dialog it did not
 * expect.
 */
#include "modal_script.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>

namespace {

// At 10 ms per poll, kStuckTicks comes to 5000 / 10 = 500 polls.
constexpr int kPollMs = 10;
// How long an answered dialog may stay up before the script gives up on it.
constexpr int kStuckTicks = 5000 / kPollMs;

// A QDialog is rejected so that its exec() returns Rejected; any other widget is closed. Both
// calls are queued, so they run after poll() returns.
void rejectLater(QWidget *dialog)
{
    if (auto *d = qobject_cast<QDialog *>(dialog))
        QMetaObject::invokeMethod(d, "reject", Qt::QueuedConnection);
    else
        QMetaObject::invokeMethod(dialog, &QWidget::close, Qt::QueuedConnection);
}

// Types into the file dialog's name field and accepts, as a user would.
void acceptFileDialog(QFileDialog *dialog, const QString &folder, const QString &typed)
{
    dialog->setDirectory(folder);
    // If no field by this name is found, the dialog is accepted without a typed name.
    auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (edit)
        edit->setText(typed);
    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
}

} // namespace

ModalScript::ModalScript()
{
    connect(&timer, &QTimer::timeout, this, &ModalScript::poll);
    timer.start(kPollMs);
}

ModalScript &ModalScript::then(const Answer &answer)
{
    answers.append(answer);
    return *this;
}

ModalScript &ModalScript::chooseFiles(const QStringList &paths)
{
    // The folder comes from the first path only. One file is typed bare; several are typed quoted
    // and joined by spaces, as in "a.tm2" "b.tm2".
    return then([this, paths](QWidget *w) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        if (!dialog || paths.isEmpty())
            return fail(w, QStringLiteral("expected a file dialog"));
        const QString folder = QFileInfo(paths.first()).absolutePath();
        QStringList quoted;
        for (const QString &path : paths)
            quoted << u'"' + QFileInfo(path).fileName() + u'"';
        acceptFileDialog(dialog, folder,
                         paths.size() == 1 ? QFileInfo(paths.first()).fileName()
                                           : quoted.join(u' '));
    });
}

ModalScript &ModalScript::chooseFolder(const QString &path)
{
    return then([this, path](QWidget *w) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        if (!dialog)
            return fail(w, QStringLiteral("expected a folder dialog"));
        const QString absolute = QFileInfo(path).absoluteFilePath();
        // The dialog is moved to the folder's parent, and the full absolute path is typed.
        acceptFileDialog(dialog, QFileInfo(absolute).absolutePath(), absolute);
    });
}

ModalScript &ModalScript::cancel()
{
    return then([](QWidget *w) { rejectLater(w); });
}

ModalScript &ModalScript::pressOk()
{
    return then([this](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        QAbstractButton *ok = box ? box->button(QMessageBox::Ok) : nullptr;
        if (!ok)
            return fail(w, QStringLiteral("expected a message box with Ok"));
        clickLater(ok);
    });
}

QString ModalScript::report() const
{
    QStringList lines = errors;
    if (!answers.isEmpty())
        lines << QStringLiteral("%1 answer(s) left unused").arg(answers.size());
    return lines.join(u'\n');
}

void ModalScript::fail(QWidget *dialog, const QString &why)
{
    // The error names the dialog's class and title, so report() can tell which dialog went wrong.
    errors << QStringLiteral("%1 (dialog %2 \"%3\")")
                  .arg(why, QString::fromLatin1(dialog->metaObject()->className()),
                       dialog->windowTitle());
    rejectLater(dialog);
}

void ModalScript::poll()
{
    QWidget *dialog = QApplication::activeModalWidget();
    if (!dialog || !dialog->isVisible())
        return;
    // A dialog answered before is active again once a dialog that it opened has closed: it is
    // not a new one, and it should close by itself as well.
    if (answered.contains(dialog)) {
        if (dialog != lastAnswered) {
            lastAnswered = dialog;
            ticksOnLast = 0;
        }
        // The comparison uses == rather than >=, so a stuck dialog is failed once, at exactly the
        // 500th poll, not on every poll after it.
        if (++ticksOnLast == kStuckTicks)
            fail(dialog, QStringLiteral("answered dialog did not close"));
        return;
    }
    // A QPointer whose dialog was destroyed turns null. Pruning those keeps `answered` to live
    // dialogs.
    answered.removeAll(nullptr);
    answered.append(dialog);
    lastAnswered = dialog;
    ticksOnLast = 0;

    SeenDialog s;
    s.className = QString::fromLatin1(dialog->metaObject()->className());
    s.title = dialog->windowTitle();
    s.parent = dialog->parentWidget();
    if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
        s.text = box->text();
        if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
            s.shown = shownText(*label);
    }
    if (auto *fd = qobject_cast<QFileDialog *>(dialog)) {
        s.filters = fd->nameFilters();
        s.fileMode = fd->fileMode();
    }
    seen.append(s);

    // The dialog is recorded before this check, so an unexpected dialog still shows up in `seen`.
    if (answers.isEmpty())
        return fail(dialog, QStringLiteral("unexpected dialog"));
    // The answer is removed before it runs, so report() counts only answers not yet given.
    const Answer answer = answers.takeFirst();
    answer(dialog);
}

QString shownText(const QLabel &label)
{
    const Qt::TextFormat format = label.textFormat();
    if (format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(label.text()))) {
        QTextDocument document;
        document.setHtml(label.text());
        return document.toPlainText();
    }
    return label.text();
}

void clickLater(QAbstractButton *button)
{
    QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
}

bool clickButton(QWidget *window, const QString &name)
{
    auto *button = window->findChild<QPushButton *>(name);
    if (!button)
        return false;
    // The click is delivered synchronously. Any modal dialog the clicked action opens is answered
    // by the timer inside that dialog's nested loop.
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}
