#pragma once

// Keeping the two windows of the shell within reach on any screen: a window is moved only as far as it
// must be to lie inside the available area of its screen (the screen without panels and docks).

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

/// The top left corner that moves `frame` just far enough to lie wholly inside `available`. A frame
/// larger than the area keeps its top left corner in the area, where the title bar is.
QPoint keptInside(const QRect& frame, const QRect& available);

/// Resizes the top-level `window` to `clientSize`, or to as much of it as the available area of its
/// screen holds, and moves it just far enough to lie inside that area.
void fitOnScreen(QWidget* window, QSize clientSize);
