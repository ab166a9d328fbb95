#pragma once

#include "platform/job_failure.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

class QWidget;

namespace ui {

/// What a background job may use: a stop request and a way to hand small updates to the UI thread.
class JobContext {
public:
    /// True once the widget that started the job is gone or the program is quitting.
    bool stopRequested() const;
    /// Runs `update` on the UI thread, unless the widget that started the job is gone by then.
    void postToUi(std::function<void()> update) const;

    struct State;
    explicit JobContext(std::shared_ptr<State> state) : m_state(std::move(state)) {}

private:
    std::shared_ptr<State> m_state;
};

using platform::JobFailure;

/// What a job hands to its `done`: its result, or why it has none.
template <class Result> using JobResult = std::expected<Result, JobFailure>;

/// Shows a job's failure in an error box: `task` (say "导出商品链接") did not complete, and why.
void showJobFailure(QWidget* parent, const JobFailure& failure, const QString& task);

/// Unpacks what a job that returns std::expected<Value, Error> hands to its `done`, so that every panel
/// reads its jobs' ends alike: the value goes to `onValue` (called with nothing for void), the job's own
/// error to `onError`, and the failure of a job that threw instead of returning to `onFailure`.
template <class Value, class Error, class OnValue, class OnError, class OnFailure>
void unpackJobResult(JobResult<std::expected<Value, Error>>& finished, OnValue&& onValue, OnError&& onError,
                     OnFailure&& onFailure) {
    if (!finished)
        onFailure(std::as_const(finished.error()));
    else if (!*finished)
        onError(std::as_const(finished->error()));
    else if constexpr (std::is_void_v<Value>)
        onValue();
    else
        onValue(**finished);
}

namespace detail {
std::shared_ptr<JobContext::State> makeJobState(QObject* receiver);
void startOnWorker(std::function<void()> work);
void deliverToUi(const std::shared_ptr<JobContext::State>& state, std::function<void()> update);
} // namespace detail

/// Runs `job(JobContext&)` on a worker thread and then `done(JobResult<Result>)` on the UI thread, but
/// only while `receiver` still exists: a late result never reaches a destroyed widget. A job that
/// throws (runs out of memory, say) hands its failure to `done` instead of ending the program. Call
/// from the UI thread.
template <class Job, class Done> void runInBackground(QObject* receiver, Job job, Done done) {
    auto state = detail::makeJobState(receiver);
    detail::startOnWorker([state, job = std::move(job), done = std::move(done)]() mutable {
        JobContext context(state);
        using Result = std::invoke_result_t<Job&, JobContext&>;
        auto result =
            std::make_shared<JobResult<Result>>(platform::runCatching([&] { return job(context); }));
        detail::deliverToUi(state, [done = std::move(done), result]() mutable { done(std::move(*result)); });
    });
}

/// Waits until no background job runs, at most `waitMilliseconds`; true when none does. What the jobs
/// handed to the UI thread is then queued, not yet run.
bool waitForBackgroundJobs(int waitMilliseconds);

/// Called once when the event loop has ended: asks running jobs to stop and gives them a moment.
/// Returns false when some job is still running afterwards: then the temporaries of the writes still in
/// progress have been removed and those writes fail, and the caller ends the process at once.
bool finishBackgroundJobs(int waitMilliseconds);

} // namespace ui
