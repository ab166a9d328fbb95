#pragma once

// Keeping the shell's windows within reach on any screen: a window opens whole, title bar included, on
// the screen it is meant for, and is moved only as far as it must be to lie inside the available area
// of its screen (the screen without panels and docks).

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

/// The top left corner that moves `frame` just far enough to lie wholly inside `available`. A frame
/// larger than the area keeps its top left corner in the area, where the title bar is.
QPoint keptInside(const QRect& frame, const QRect& available);

/// The frame a window opens with on a screen whose available area is `available`: its client area
/// `clientSize`, or as much of it as fits inside the frame `margins`, and the frame centred.
QRect openingFrame(QSize clientSize, const QMargins& margins, const QRect& available);

/// Places the top-level `window`, not yet shown, on `screen` as openingFrame says, before the window
/// system has put a frame around it. Until the window system has, the frame is taken to be a generous
/// one; once it has, the window is fitted again to the frame it really has.
void placeForOpening(QWidget* window, QScreen* screen, QSize clientSize);

/// Resizes the top-level `window` to `clientSize`, or to as much of it as the available area of its
/// screen holds, and moves it just far enough to lie inside that area.
void fitOnScreen(QWidget* window, QSize clientSize);

/// Whether the frame of the shown `window` lies wholly inside the available area of `screen`.
bool isWhollyOn(const QWidget* window, const QScreen* screen);
