/*
 * Defers work until the user has left the program's input alone for a set time. runWhenUserIdle
 * creates an IdleWork that is a child of `owner`, so it is destroyed along with the owner. The
 * IdleWork watches every event the application delivers and restarts its single-shot timer on each
 * input. When the timer fires, it detaches, queues its own deletion and runs the work once.
 */
#include "ui/idle_work.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

namespace ui {
namespace {

// Only presses, releases, moves, wheel turns and touch begin or update restart the wait. Touch
// end, focus and paint events do not.
bool isUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
        return true;
    default:
        return false;
    }
}

// Waits for a quiet spell: every input anywhere in the program starts the wait again.
class IdleWork : public QObject {
public:
    IdleWork(QObject* owner, std::chrono::milliseconds quiet, std::function<void()> work)
        : QObject(owner), m_work(std::move(work)) {
        m_timer.setSingleShot(true);
        m_timer.setInterval(quiet);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QCoreApplication::instance()->removeEventFilter(this);
            // The work is moved into a local, so it no longer depends on this object, whose
            // deletion is queued next.
            const std::function<void()> work = std::move(m_work);
            deleteLater();
            work();
        });
        QCoreApplication::instance()->installEventFilter(this);
        m_timer.start();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (isUserInput(event->type()))
            m_timer.start();
        // Returning false lets every event continue to its target. The filter only watches.
        return false;
    }

private:
    std::function<void()> m_work;
    QTimer m_timer;
};

} // namespace

void runWhenUserIdle(QObject* owner, std::chrono::milliseconds quiet, std::function<void()> work) {
    new IdleWork(owner, quiet, std::move(work));
}

} // namespace ui
