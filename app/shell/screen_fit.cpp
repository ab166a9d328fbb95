#include "app/shell/screen_fit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

// A frame as large as the window systems the program meets draw (a title bar and resize borders), so
// that a window placed before its real frame is known is never cut by the screen's edge.
constexpr QMargins kAssumedFrame(8, 40, 8, 8);

int keptInside(int start, int length, int areaStart, int areaLength) {
    // Clamping the far edge first leaves the near one inside when the window is the larger.
    return std::max(areaStart, std::min(start, areaStart + areaLength - length));
}

QMargins frameMargins(const QWidget* window) {
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

// Fits a window again once the window system has framed it: the frame it opened with was a guess.
class RefitWhenFramed : public QObject {
public:
    RefitWhenFramed(QWidget* window, QSize clientSize) : QObject(window), m_clientSize(clientSize) {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            if (!frameMargins(window).isNull()) {
                deleteLater();
                window->removeEventFilter(this);
                fitOnScreen(window, m_clientSize);
            }
            break;
        case QEvent::Hide:
            // Never framed (no window manager): the guessed frame stands.
            deleteLater();
            window->removeEventFilter(this);
            break;
        default:
            break;
        }
        return false;
    }

private:
    QSize m_clientSize;
};

} // namespace

QPoint keptInside(const QRect& frame, const QRect& available) {
    return {keptInside(frame.x(), frame.width(), available.x(), available.width()),
            keptInside(frame.y(), frame.height(), available.y(), available.height())};
}

QRect openingFrame(QSize clientSize, const QMargins& margins, const QRect& available) {
    const QSize frameSize = clientSize.boundedTo(available.size().shrunkBy(margins)).grownBy(margins);
    const QRect centred(available.topLeft() + QPoint((available.width() - frameSize.width()) / 2,
                                                     (available.height() - frameSize.height()) / 2),
                        frameSize);
    return {keptInside(centred, available), frameSize};
}

void placeForOpening(QWidget* window, QScreen* screen, QSize clientSize) {
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen) {
        window->resize(clientSize);
        return;
    }
    const QMargins known = frameMargins(window);
    const bool framed = !known.isNull();
    const QRect frame = openingFrame(clientSize, framed ? known : kAssumedFrame, screen->availableGeometry());
    const QMargins margins = framed ? known : kAssumedFrame;
    window->setScreen(screen);
    window->resize(frame.size().shrunkBy(margins));
    // A window not yet made takes its position as its frame's, wherever the window system puts the
    // frame's inside; a framed one knows its frame. (One made but never framed would take the position
    // as its inside's and put the title bar above it, but the shell's windows are made when first shown.)
    window->move(frame.topLeft());
    if (!framed)
        new RefitWhenFramed(window, clientSize);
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
    const QMargins margins = frameMargins(window);
    const QSize fitting = clientSize.boundedTo(available.size().shrunkBy(margins));
    window->resize(fitting);
    const QRect wanted(frame.topLeft(), fitting.grownBy(margins));
    if (const QPoint place = keptInside(wanted, available); place != frame.topLeft())
        window->move(place); // a window's position is its frame's
}

bool isWhollyOn(const QWidget* window, const QScreen* screen) {
    return screen && screen->availableGeometry().contains(window->frameGeometry());
}
