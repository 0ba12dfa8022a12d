#include "common/fit_texts.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLayout>
#include <QWidget>

namespace {

// Places the window's widgets as they will be once it is shown at `size`. Until then a widget
// holding its own layout (a group box) only notes its new size, and its layout would keep its
// children where they were first put; so each such layout is run here, a parent's before its
// children's, as findChildren lists them.
void layOut(QWidget &window, QSize size)
{
    window.layout()->setGeometry(
        QRect(QPoint(0, 0), size).marginsRemoved(window.contentsMargins()));
    const QList<QWidget *> widgets = window.findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        if (QLayout *inner = widget->layout())
            inner->setGeometry(widget->contentsRect());
    }
}

// Tells whether, laid out at `size`, a label or a button gets less than its size hint across (or
// down, for Qt::Vertical).
bool textCutAt(QWidget &window, QSize size, Qt::Orientation orientation)
{
    layOut(window, size);
    const QList<QWidget *> widgets = window.findChildren<QWidget *>();
    for (const QWidget *widget : widgets) {
        if (!qobject_cast<const QLabel *>(widget) && !qobject_cast<const QAbstractButton *>(widget))
            continue;
        const QSize hint = widget->sizeHint();
        const bool cut = orientation == Qt::Horizontal ? widget->width() < hint.width()
                                                       : widget->height() < hint.height();
        if (cut)
            return true;
    }
    return false;
}

} // namespace

void growToFitTexts(QWidget &window)
{
    QLayout *layout = window.layout();
    layout->activate();
    // At the layout's minimum size every widget gets its minimum size, which for a label or a
    // button without word wrap is its size hint: no need to grow further.
    const QSize bound = layout->totalMinimumSize();
    QSize size = window.size();
    // One pixel at a time, so the first size at which the texts fit is the one kept. A box
    // layout's widths do not depend on its height, so width and height are found apart.
    while (size.width() < bound.width() && textCutAt(window, size, Qt::Horizontal))
        size.rwidth() += 1;
    while (size.height() < bound.height() && textCutAt(window, size, Qt::Vertical))
        size.rheight() += 1;
    if (size != window.size())
        window.setFixedSize(size);
    layOut(window, window.size());
}
