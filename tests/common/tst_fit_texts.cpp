#include "common/fit_texts.h"
#include "texts_fit.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

Q_DECLARE_METATYPE(MakeWindow)

namespace {

const QString kLong = QStringLiteral("A text far too long for its window");

// What a test window holds besides its text.
enum Extra {
    TextOnly = 0,
    // A frame that asks for far more room than the window has, below the text.
    BigFrame = 1,
    // The text (and the frame) sit in a group box, as the main window's buttons do: a widget with
    // a layout of its own, which places its children only once it is shown.
    InGroupBox = 2,
};

// A window of fixed size `design` holding one `Text` widget showing `text`, and `extras`, built as
// a form's window is: its layout first, then its size fixed, then fitted to its texts.
template <class Text> MakeWindow textWindow(const QString &text, QSize design, int extras)
{
    return [=] {
        auto window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        QWidget *holder = window.get();
        if (extras & InGroupBox) {
            holder = new QGroupBox(QStringLiteral("Group"), window.get());
            layout->addWidget(holder);
            layout = new QVBoxLayout(holder);
        }
        layout->addWidget(new Text(text, holder));
        if (extras & BigFrame) {
            auto *frame = new QFrame(holder);
            frame->setMinimumSize(1000, 1000);
            layout->addWidget(frame);
        }
        window->setFixedSize(design);
        growToFitTexts(*window);
        return std::unique_ptr<QWidget>(std::move(window));
    };
}

} // namespace

class FitTextsTest : public QObject
{
    Q_OBJECT

private slots:
    void growsJustEnough_data();
    void growsJustEnough();
};

void FitTextsTest::growsJustEnough_data()
{
    QTest::addColumn<MakeWindow>("make");
    QTest::addColumn<QSize>("design");
    QTest::addColumn<bool>("wider");
    QTest::addColumn<bool>("higher");
    const QSize roomy(300, 100);
    QTest::newRow("label fits") << textWindow<QLabel>("Fits", roomy, TextOnly) << roomy << false
                                << false;
    QTest::newRow("label too narrow")
        << textWindow<QLabel>(kLong, QSize(40, 100), TextOnly) << QSize(40, 100) << true << false;
    QTest::newRow("label too low")
        << textWindow<QLabel>("Low", QSize(300, 10), TextOnly) << QSize(300, 10) << false << true;
    QTest::newRow("label too small both ways")
        << textWindow<QLabel>(kLong, QSize(20, 5), TextOnly) << QSize(20, 5) << true << true;
    QTest::newRow("button too narrow") << textWindow<QPushButton>(kLong, QSize(60, 100), TextOnly)
                                       << QSize(60, 100) << true << false;
    QTest::newRow("check box too narrow") << textWindow<QCheckBox>(kLong, QSize(60, 100), TextOnly)
                                          << QSize(60, 100) << true << false;
    // Only texts make the window grow: a squeezed frame beside a text that fits changes nothing.
    QTest::newRow("other widget squeezed")
        << textWindow<QLabel>("Fits", roomy, BigFrame) << roomy << false << false;
    QTest::newRow("other widget squeezed, text too narrow")
        << textWindow<QLabel>(kLong, QSize(40, 100), BigFrame) << QSize(40, 100) << true << false;

    // Texts inside a group box are measured where the group box's layout will put them.
    const QSize wide(400, 120);
    QTest::newRow("group box, button fits")
        << textWindow<QPushButton>(kLong, wide, InGroupBox) << wide << false << false;
    QTest::newRow("group box, button too narrow")
        << textWindow<QPushButton>(kLong, QSize(60, 120), InGroupBox) << QSize(60, 120) << true
        << false;
    QTest::newRow("group box, button too low")
        << textWindow<QPushButton>("Low", QSize(300, 40), InGroupBox) << QSize(300, 40) << false
        << true;
    QTest::newRow("group box, label too small both ways")
        << textWindow<QLabel>(kLong, QSize(20, 5), InGroupBox) << QSize(20, 5) << true << true;
    QTest::newRow("group box, other widget squeezed")
        << textWindow<QLabel>(kLong, wide, InGroupBox | BigFrame) << wide << false << false;
}

void FitTextsTest::growsJustEnough()
{
    QFETCH(MakeWindow, make);
    QFETCH(QSize, design);
    QFETCH(bool, wider);
    QFETCH(bool, higher);
    verifyTextsFit(make, design);
    if (QTest::currentTestFailed())
        return;
    const QSize size = make()->size();
    QCOMPARE(size.width() > design.width(), wider);
    QCOMPARE(size.height() > design.height(), higher);
}

QTEST_MAIN(FitTextsTest)
#include "tst_fit_texts.moc"
