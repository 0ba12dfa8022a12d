#pragma once

#include <QSize>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

// The labels and buttons of a laid-out window that get less room than their size hint asks for,
// across (Qt::Horizontal) or down (Qt::Vertical), each as "name: width x height < hint".
QStringList cutTexts(const QWidget &window, Qt::Orientation orientation);

// Builds a fresh window of fixed size, not yet shown.
using MakeWindow = std::function<std::unique_ptr<QWidget>()>;

// A window of fixed size, designed at `design`, once shown shows every label and button whole
// and is no larger than that needs: each dimension is the design's, or, where the design cuts a
// text, the first larger one that does not (a window one pixel smaller cuts a text again). A
// failed check fails the test that called it.
void verifyTextsFit(const MakeWindow &make, QSize design);
