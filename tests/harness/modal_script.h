#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

class QAbstractButton;
class QLabel;
class QWidget;

// What a modal dialog showed when the script answered it.
struct SeenDialog
{
    QString className;   // the dialog's class, e.g. "QFileDialog", "QMessageBox", "shrink"
    QString title;       // its window title
    QString text;        // a message box's text
    QString shown;       // what a message box shows of its text (see shownText)
    QStringList filters; // a file dialog's name filters
    int fileMode = -1;   // a file dialog's QFileDialog::FileMode
    QWidget *parent = nullptr;
};

// Answers, in order, the modal dialogs that a tested action opens (file dialogs, message boxes,
// our own dialogs). Each answer waits for a new modal widget, records what it shows, and acts
// on it through queued calls, so that nested event loops keep turning. A dialog that appears
// with no answer left is recorded as an error and rejected, so a test never hangs on it. A
// dialog is answered once: when a dialog that it opened closes and it is active again, it is
// left to close by itself.
class ModalScript : public QObject
{
    Q_OBJECT

public:
    using Answer = std::function<void(QWidget *)>;

    ModalScript();

    // Any answer of one's own; it must act through queued calls (see clickLater).
    ModalScript &then(const Answer &answer);
    // A QFileDialog: pick existing files (all in one folder), or a folder.
    ModalScript &chooseFiles(const QStringList &paths);
    ModalScript &chooseFile(const QString &path) { return chooseFiles({path}); }
    ModalScript &chooseFolder(const QString &path);
    // Any dialog: reject it (Cancel, Escape).
    ModalScript &cancel();
    // A QMessageBox: press its Ok button.
    ModalScript &pressOk();

    // What every answered dialog showed, in order.
    QList<SeenDialog> seen;

    // True when every answer was used and nothing unexpected happened.
    bool finished() const { return answers.isEmpty() && errors.isEmpty(); }
    // Why finished() is false.
    QString report() const;

private slots:
    void poll();

private:
    void fail(QWidget *dialog, const QString &why);

    QList<Answer> answers;
    QStringList errors;
    QList<QPointer<QWidget>> answered; // the dialogs answered so far that are still alive
    QPointer<QWidget> lastAnswered;
    int ticksOnLast = 0;
    QTimer timer;
};

// What `label` shows of its text: the text as written, or, where the label takes it for rich
// text (RichText, or AutoText that Qt::mightBeRichText guesses to be rich), the plain text of
// the document made from it as HTML. A message box shows its text in its "qt_msgbox_label".
QString shownText(const QLabel &label);

// Clicks a button once control returns to the event loop.
void clickLater(QAbstractButton *button);

// Clicks the push button named `name` in `window` with the mouse, as a user does; the action it
// starts runs before this returns. False when the window has no such button.
bool clickButton(QWidget *window, const QString &name);
