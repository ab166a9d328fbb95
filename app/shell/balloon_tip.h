#pragma once

#include <QLabel>
#include <QTimer>

/// A one-line tip that stands exactly where it is put, looks like the system's tooltips and goes away
/// as they do: after a while, or at the first click or wheel turn anywhere in the program, or when a
/// tooltip of the program shows. QToolTip cannot stand there: it sets itself below and to the right of
/// the point it is given, by an offset of its own.
class BalloonTip : public QLabel {
    Q_OBJECT
public:
    BalloonTip(const QString& text, QWidget* parent);

    /// Shows the tip pointing at `stem`, a point just above `window` (a frame on the screen): above the
    /// point with its lower left corner there or, where `available` has no room above, as far below the
    /// window as the point is above it; moved sideways just far enough to lie inside `available`.
    void showPointingAt(QPoint stem, const QRect& window, const QRect& available);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer m_expiry;
};
