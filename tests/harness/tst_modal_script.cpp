/*
 * Exercises ModalScript against Qt's real QFileDialog and QMessageBox calls. Each test queues its
 * answers before the blocking call, since that call only returns once a dialog is answered. It
 * then checks the returned value, finished(), and the records in `seen` (title, filters, file
 * mode, class name, text, and shown text). report() supplies the failure message.
 */
#include "modal_script.h"
#include "work_dir.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

// The dialog answers every other test relies on, checked against Qt's real dialogs.
class ModalScriptTest : public QObject
{
    Q_OBJECT

private slots:
    void chooseSeveralFiles();
    void chooseOneFile();
    void chooseFolder();
    void cancelGivesEmptyAnswers();
    void messageBox();
    // Supplies the rows that shownText runs once each.
    void shownText_data();
    void shownText();
    void unexpectedDialogIsRejectedAndReported();
    void dialogActiveAgainAfterItsFileDialogIsNotNew();
};

void ModalScriptTest::chooseSeveralFiles()
{
    // The temporary folder is the working directory for the test and is left when `work` goes out
    // of scope.
    WorkDir work;
    QVERIFY(writeFile(work.path("in/a.tm2"), "a"));
    QVERIFY(writeFile(work.path("in/b.tm2"), "b"));
    ModalScript script;
    script.chooseFiles({work.path("in/a.tm2"), work.path("in/b.tm2")});
    // The filter string splits at ";;" into the two filters that the check on `seen` expects.
    const QStringList got =
        QFileDialog::getOpenFileNames(nullptr, "Pick", QString(), "TM2 (*.TM2);;All files (*.*)");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(got, QStringList({work.path("in/a.tm2"), work.path("in/b.tm2")}));
    QCOMPARE(script.seen.size(), 1);
    QCOMPARE(script.seen[0].title, QStringLiteral("Pick"));
    QCOMPARE(script.seen[0].filters, QStringList({"TM2 (*.TM2)", "All files (*.*)"}));
    // getOpenFileNames asks for several existing files, which shows as ExistingFiles here. A
    // single pick shows as ExistingFile further down.
    QCOMPARE(script.seen[0].fileMode, int(QFileDialog::ExistingFiles));
}

void ModalScriptTest::chooseOneFile()
{
    WorkDir work;
    QVERIFY(writeFile(work.path("x.SSCF"), "x"));
    ModalScript script;
    script.chooseFile(work.path("x.SSCF"));
    QCOMPARE(QFileDialog::getOpenFileName(nullptr, "One", QString(), "SSCF (*.SSCF)"),
             work.path("x.SSCF"));
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.seen[0].fileMode, int(QFileDialog::ExistingFile));
}

void ModalScriptTest::chooseFolder()
{
    WorkDir work;
    QVERIFY(QDir().mkpath(work.path("frames")));
    ModalScript script;
    script.chooseFolder(work.path("frames"));
    QCOMPARE(
        QFileDialog::getExistingDirectory(nullptr, "Folder", QString(), QFileDialog::ShowDirsOnly),
        work.path("frames"));
    QVERIFY2(script.finished(), qPrintable(script.report()));
}

void ModalScriptTest::cancelGivesEmptyAnswers()
{
    ModalScript script;
    // Each cancel answers one dialog, so three are queued for the three calls. The cancelled
    // dialogs are still recorded in `seen`, which makes its size 3.
    script.cancel().cancel().cancel();
    QVERIFY(QFileDialog::getOpenFileNames(nullptr, "Many").isEmpty());
    QVERIFY(QFileDialog::getOpenFileName(nullptr, "One").isEmpty());
    QVERIFY(QFileDialog::getExistingDirectory(nullptr, "Folder").isEmpty());
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.seen.size(), 3);
}

void ModalScriptTest::messageBox()
{
    ModalScript script;
    script.pressOk();
    QCOMPARE(QMessageBox::information(nullptr, "Aborted", "Nothing to do"), QMessageBox::Ok);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.seen[0].className, QStringLiteral("QMessageBox"));
    QCOMPARE(script.seen[0].title, QStringLiteral("Aborted"));
    QCOMPARE(script.seen[0].text, QStringLiteral("Nothing to do"));
}

void ModalScriptTest::shownText_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // The "<i>" tag makes AutoText guess rich text, which drops the tag and decodes &amp; to &, as
    // the "guessed rich" row expects.
    const QString name = QStringLiteral("<i>R&amp;D x.SSCF");
    QTest::newRow("plain text") << int(Qt::PlainText) << name << name;
    QTest::newRow("guessed rich") << int(Qt::AutoText) << name << QStringLiteral("R&D x.SSCF");
    // With no tag, AutoText guesses plain, so the & and < are shown unchanged.
    QTest::newRow("guessed plain")
        << int(Qt::AutoText) << QStringLiteral("a & b < c") << QStringLiteral("a & b < c");
    // Escaping and then rendering as rich text gives back the original characters.
    QTest::newRow("rich, escaped") << int(Qt::RichText) << name.toHtmlEscaped() << name;
    // HTML runs of spaces collapse.
    QTest::newRow("rich, two spaces")
        << int(Qt::RichText) << QStringLiteral("x  &lt;1&gt;") << QStringLiteral("x <1>");
}

// What a real box shows of its text, as its label renders it.
void ModalScriptTest::shownText()
{
    QFETCH(int, format);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    // The box is built by hand so its text format can be set before exec. QMessageBox::information
    // offers no such choice.
    QMessageBox box(QMessageBox::Information, "Aborted", text, QMessageBox::Ok);
    box.setTextFormat(Qt::TextFormat(format));
    ModalScript script;
    script.pressOk();
    box.exec();
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // `text` is the string the box was given, and `shown` is what its label renders.
    QCOMPARE(script.seen[0].text, text);
    QCOMPARE(script.seen[0].shown, shown);
}

void ModalScriptTest::unexpectedDialogIsRejectedAndReported()
{
    ModalScript script;
    // No answers are queued, so the dialog is rejected, the call returns empty, and the script
    // stays unfinished.
    QVERIFY(QFileDialog::getOpenFileName(nullptr, "Surprise").isEmpty());
    QVERIFY(!script.finished());
    QVERIFY(script.report().contains("unexpected dialog"));
}

// A dialog whose button asks for a file and then closes it: between the two it is the active
// modal widget again, and must not be taken for a dialog of its own.
void ModalScriptTest::dialogActiveAgainAfterItsFileDialogIsNotNew()
{
    WorkDir work;
    QVERIFY(writeFile(work.path("a.vag"), "a"));
    QDialog dialog;
    auto *button = new QPushButton("Go", &dialog);
    QString picked;
    connect(button, &QPushButton::clicked, &dialog, [&] {
        picked = QFileDialog::getOpenFileName(&dialog, "Pick");
        QTest::qWait(100); // long enough for the script to look at the screen again
        dialog.close();
    });
    ModalScript script;
    // The first answer clicks the outer dialog's only button, which opens the file dialog that the
    // second answer fills. Exactly two dialogs are recorded, so the outer dialog becoming active
    // again does not count as a third.
    script.then([](QWidget *w) { clickLater(w->findChild<QPushButton *>()); })
        .chooseFile(work.path("a.vag"));
    dialog.exec();
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(picked, work.path("a.vag"));
    QCOMPARE(script.seen.size(), 2);
}

QTEST_MAIN(ModalScriptTest)
#include "tst_modal_script.moc"
