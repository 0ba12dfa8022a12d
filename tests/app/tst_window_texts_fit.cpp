#include "sound/insert_sscf.h"
#include "sound/shrink.h"
#include "texts_fit.h"
#include "txa_ui.h"

#include <QtTest>
#include <memory>

Q_DECLARE_METATYPE(MakeWindow)

namespace {

template <class Window> MakeWindow make()
{
    return [] { return std::unique_ptr<QWidget>(std::make_unique<Window>()); };
}

} // namespace

// Each fixed-size window, shown at the font in use here, shows its labels and buttons whole and
// is no larger than its design, or than its texts need where the design is too small for them.
class WindowTextsFitTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void textsShowWhole_data();
    void textsShowWhole();
};

// ctest runs this program once per font DPI: a run whose fonts are not drawn at the DPI it was
// given would check the same texts twice and miss the larger ones.
void WindowTextsFitTest::initTestCase()
{
    // QTEST_MAIN has fonts measured at 96 DPI where no widget is at hand, which the program does
    // not: at another DPI the texts would ask for other sizes than the user's windows give them.
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi, false);
    const QByteArray dpi = qgetenv("QT_FONT_DPI");
    if (dpi.isEmpty())
        return;
    QWidget widget;
    QCOMPARE(widget.logicalDpiY(), dpi.toInt());
    QCOMPARE(widget.devicePixelRatio(), 1.0);
}

void WindowTextsFitTest::textsShowWhole_data()
{
    QTest::addColumn<MakeWindow>("make");
    QTest::addColumn<QSize>("design");
    QTest::newRow("txa_ui") << make<txa_ui>() << QSize(400, 160);
    QTest::newRow("Insert_sscf") << make<Insert_sscf>() << QSize(200, 96);
    QTest::newRow("shrink") << make<shrink>() << QSize(210, 71);
}

void WindowTextsFitTest::textsShowWhole()
{
    QFETCH(MakeWindow, make);
    QFETCH(QSize, design);
    verifyTextsFit(make, design);
}

QTEST_MAIN(WindowTextsFitTest)
#include "tst_window_texts_fit.moc"
