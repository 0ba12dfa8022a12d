#include "common/fit_texts.h"
#include "texts_fit.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

Q_DECLARE_METATYPE(MakeWindow)

namespace {

const QString kLong = QStringLiteral("A text far too long for its window");

// A window of fixed size `design` holding one `Text` widget showing `text`, built as a form's
// window is: its layout first, then its size fixed, then fitted to its texts. With `bigFrame`, a
// frame that asks for far more room than the window has sits below the text.
template <class Text> MakeWindow textWindow(const QString &text, QSize design, bool bigFrame)
{
    return [=] {
        auto window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->addWidget(new Text(text, window.get()));
        if (bigFrame) {
            auto *frame = new QFrame(window.get());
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
    QTest::newRow("label fits") << textWindow<QLabel>("Fits", roomy, false) << roomy << false
                                << false;
    QTest::newRow("label too narrow")
        << textWindow<QLabel>(kLong, QSize(40, 100), false) << QSize(40, 100) << true << false;
    QTest::newRow("label too low")
        << textWindow<QLabel>("Low", QSize(300, 10), false) << QSize(300, 10) << false << true;
    QTest::newRow("label too small both ways")
        << textWindow<QLabel>(kLong, QSize(20, 5), false) << QSize(20, 5) << true << true;
    QTest::newRow("button too narrow")
        << textWindow<QPushButton>(kLong, QSize(60, 100), false) << QSize(60, 100) << true << false;
    QTest::newRow("check box too narrow")
        << textWindow<QCheckBox>(kLong, QSize(60, 100), false) << QSize(60, 100) << true << false;
    // Only texts make the window grow: a squeezed frame beside a text that fits changes nothing.
    QTest::newRow("other widget squeezed")
        << textWindow<QLabel>("Fits", roomy, true) << roomy << false << false;
    QTest::newRow("other widget squeezed, text too narrow")
        << textWindow<QLabel>(kLong, QSize(40, 100), true) << QSize(40, 100) << true << false;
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
