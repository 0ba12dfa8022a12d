/*
 * Checks that fixed-size windows show their labels and buttons whole. cutTexts compares each
 * label's or button's size in one direction with its size hint. verifyTextsFit shows a fresh
 * window from `make`, requires it to be fixed, at least the design size, and free of cut texts.
 * For each dimension larger than the design, it builds another window one pixel smaller there and
 * expects a cut.
 */
#include "texts_fit.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLayout>
#include <QtTest>

QStringList cutTexts(const QWidget &window, Qt::Orientation orientation)
{
    QStringList cut;
    const QList<QWidget *> widgets = window.findChildren<QWidget *>();
    for (const QWidget *widget : widgets) {
        // Only labels and buttons count; other widgets may legitimately get less than their hint.
        if (!qobject_cast<const QLabel *>(widget) && !qobject_cast<const QAbstractButton *>(widget))
            continue;
        const QSize hint = widget->sizeHint();
        if (orientation == Qt::Horizontal ? widget->width() < hint.width()
                                          : widget->height() < hint.height())
            cut << QStringLiteral("%1: %2 x %3 < %4 x %5")
                       .arg(widget->objectName())
                       .arg(widget->width())
                       .arg(widget->height())
                       .arg(hint.width())
                       .arg(hint.height());
    }
    return cut;
}

namespace {

// Shows the window and waits until its layout has placed the widgets at the window's size.
bool showLaidOut(QWidget &window)
{
    window.show();
    // Until the layout geometry matches the contents rectangle, widget sizes may still be from
    // before layout, so cutTexts would judge stale sizes.
    return QTest::qWaitForWindowExposed(&window) &&
           QTest::qWaitFor([&] { return window.layout()->geometry() == window.contentsRect(); });
}

// Whether the window, made `smaller` than `size` before it is shown, cuts a text in `orientation`.
bool cutsWhenSmaller(const MakeWindow &make, QSize size, QSize smaller, Qt::Orientation orientation)
{
    const std::unique_ptr<QWidget> window = make();
    // The size is fixed before showing, so the layout places the widgets in the reduced room.
    window->setFixedSize(size - smaller);
    return showLaidOut(*window) && !cutTexts(*window, orientation).isEmpty();
}

} // namespace

void verifyTextsFit(const MakeWindow &make, QSize design)
{
    const std::unique_ptr<QWidget> window = make();
    // QVERIFY returns from this function on failure, so nothing below runs on a window that never
    // got laid out.
    QVERIFY(showLaidOut(*window));
    const QSize size = window->size();
    QCOMPARE(window->minimumSize(), size);
    QCOMPARE(window->maximumSize(), size);
    QVERIFY2(size.width() >= design.width() && size.height() >= design.height(),
             qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
    for (Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
        const QStringList cut = cutTexts(*window, orientation);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    }

    // Where the window outgrew its design, one pixel less cuts a text again.
    if (size.width() > design.width())
        QVERIFY2(cutsWhenSmaller(make, size, QSize(1, 0), Qt::Horizontal),
                 "wider than its texts need");
    if (size.height() > design.height())
        QVERIFY2(cutsWhenSmaller(make, size, QSize(0, 1), Qt::Vertical),
                 "higher than its texts need");
}
