#pragma once

// Why a piece of work ended without its result: it threw instead of returning one. Work on a thread of
// its own runs through runCatching, since nothing may leave a thread; the windows' background jobs, the
// command line and the batches of the tools all word such an end the same way.

#include <expected>
#include <new>
#include <string>
#include <type_traits>

namespace platform {

struct JobFailure {
    enum class Kind {
        OutOfMemory, ///< the system had too little memory for the work
        Unexpected,  ///< anything else the work threw
    };
    Kind kind = Kind::Unexpected;
};

/// Runs `run()`, turning whatever it throws into a failure.
template <class Run, class Result = std::invoke_result_t<Run&>>
std::expected<Result, JobFailure> runCatching(Run&& run) {
    try {
        if constexpr (std::is_void_v<Result>) {
            run();
            return {};
        } else {
            return run();
        }
    } catch (const std::bad_alloc&) {
        return std::unexpected(JobFailure{JobFailure::Kind::OutOfMemory});
    } catch (...) {
        return std::unexpected(JobFailure{JobFailure::Kind::Unexpected});
    }
}

/// Work that ended without its result: `task` (say "导出商品链接") did not complete, and why.
std::string jobFailureText(const JobFailure& failure, const std::string& task);

} // namespace platform
