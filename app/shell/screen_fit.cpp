#include "app/shell/screen_fit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

int keptInside(int start, int length, int areaStart, int areaLength) {
    // Clamping the far edge first leaves the near one inside when the window is the larger.
    return std::max(areaStart, std::min(start, areaStart + areaLength - length));
}

} // namespace

QPoint keptInside(const QRect& frame, const QRect& available) {
    return {keptInside(frame.x(), frame.width(), available.x(), available.width()),
            keptInside(frame.y(), frame.height(), available.y(), available.height())};
}

void fitOnScreen(QWidget* window, QSize clientSize) {
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        window->resize(clientSize);
        return;
    }
    const QRect available = screen->availableGeometry();
    // The frame (title bar and borders) around the client area, as far as the window system has told.
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    const QMargins margins(client.left() - frame.left(), client.top() - frame.top(),
                           frame.right() - client.right(), frame.bottom() - client.bottom());
    const QSize fitting = clientSize.boundedTo(available.size().shrunkBy(margins));
    window->resize(fitting);
    const QRect wanted(frame.topLeft(), fitting.grownBy(margins));
    if (const QPoint place = keptInside(wanted, available); place != frame.topLeft())
        window->move(place); // a window's position is its frame's
}
