#include "background_jobs.h"

#include "ui/background_job.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

bool settleBackgroundJobs(std::chrono::milliseconds timeout) {
    const QDeadlineTimer deadline(timeout);
    // A job may post more work for the UI thread, which may start further jobs: settle until quiet.
    for (;;) {
        if (!ui::waitForBackgroundJobs(static_cast<int>(deadline.remainingTime())))
            return false;
        // The jobs' hand-overs are queued on the application object; a marker queued after them runs
        // after them.
        bool reached = false;
        QMetaObject::invokeMethod(
            qApp, [&reached] { reached = true; }, Qt::QueuedConnection);
        if (!QTest::qWaitFor([&reached] { return reached; }, static_cast<int>(deadline.remainingTime())))
            return false;
        if (ui::waitForBackgroundJobs(0))
            return true;
    }
}
