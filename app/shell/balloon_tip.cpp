/*
 * A label dressed as a tooltip that is placed to point at a spot beside a window and hides itself
 * after ten seconds, or sooner on any click, double click, wheel turn or tooltip event anywhere in
 * the application. showPointingAt sizes, places and shows it and starts the timer; showEvent and
 * hideEvent add and remove the application-wide event filter, so that filter exists only while the
 * tip is visible.
 */
#include "app/shell/balloon_tip.h"

#include "app/shell/screen_fit.h"

#include <QApplication>
#include <QEvent>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStylePainter>
#include <QToolTip>

#include <chrono>

namespace {

// As long as a tooltip of this length stays.
constexpr std::chrono::seconds kShownFor{10};

// Prefers a tip whose bottom row is the stem; if its top would leave the available area, it goes
// below the window, as far below its bottom as the stem is above its top, and either way is kept
// inside. Example: window top 500, stem y 490 gives a gap of 10, so the tip starts at
// window.bottom() + 10.
QRect placeFor(QSize size, QPoint stem, const QRect& window, const QRect& available) {
    const QRect above(QPoint(stem.x(), stem.y() - size.height() + 1), size);
    if (above.top() >= available.top())
        return {keptInside(above, available), size};
    const int gap = window.top() - stem.y();
    const QRect below(QPoint(stem.x(), window.bottom() + gap), size);
    return {keptInside(below, available), size};
}

} // namespace

BalloonTip::BalloonTip(const QString& text, QWidget* parent) : QLabel(text, parent, Qt::ToolTip) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setTextFormat(Qt::PlainText);
    // Dressed as QToolTip dresses its label, so the tip looks like every other tooltip of the system.
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setPalette(QToolTip::palette());
    setFont(QToolTip::font());
    // Polished before the style's metrics are read, so the margin is one pixel beyond the tooltip
    // frame width the style really uses.
    ensurePolished();
    setMargin(1 + style()->pixelMetric(QStyle::PM_ToolTipLabelFrameWidth, nullptr, this));
    setFrameStyle(QFrame::NoFrame);
    setIndent(1);
    // The style's opacity hint runs from 0 to 255, scaled here to the 0 to 1 window opacity.
    setWindowOpacity(style()->styleHint(QStyle::SH_ToolTipLabel_Opacity, nullptr, this) / 255.0);

    m_expiry.setSingleShot(true);
    m_expiry.setInterval(kShownFor);
    connect(&m_expiry, &QTimer::timeout, this, &QWidget::hide);
}

void BalloonTip::showPointingAt(QPoint stem, const QRect& window, const QRect& available) {
    // The label fits its text first, so the placement uses the real size; restarting the timer
    // gives every showing its full ten seconds.
    adjustSize();
    setGeometry(placeFor(size(), stem, window, available));
    show();
    m_expiry.start();
}

bool BalloonTip::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ToolTip: // the same words at the mouse: once is enough
        hide();
        break;
    default:
        break;
    }
    // The filter only watches: events are passed on, so the click that hides the tip still reaches
    // its target.
    return QLabel::eventFilter(watched, event);
}

void BalloonTip::paintEvent(QPaintEvent* event) {
    QStylePainter painter(this);
    QStyleOptionFrame panel;
    panel.initFrom(this);
    // The tooltip panel is painted first, and the label's text is then drawn over it.
    painter.drawPrimitive(QStyle::PE_PanelTipLabel, panel);
    painter.end();
    QLabel::paintEvent(event);
}

void BalloonTip::showEvent(QShowEvent* event) {
    // Installed here and removed in hideEvent, which the timer's hide also reaches.
    qApp->installEventFilter(this);
    QLabel::showEvent(event);
}

void BalloonTip::hideEvent(QHideEvent* event) {
    qApp->removeEventFilter(this);
    m_expiry.stop();
    QLabel::hideEvent(event);
}
