#pragma once

// The bookkeeping behind unfinished_writes.h, for the POSIX writers of platform/.

#include "platform/temporary_step.h"

#include <string_view>

namespace platform {

/// Keeps a temporary's name known from just before it is made until it is gone or renamed, so that
/// abandonUnfinishedWrites (or a termination signal) can remove it: a file, or a folder with the files
/// in it. `folder` (where it is) must stay open meanwhile.
/// When too many writes run at once the latest go untracked; the next sweep of the folder still removes
/// what they leave.
class TrackedTemporary {
public:
    enum class Kind { File, Folder };
    TrackedTemporary(int folder, std::string_view name, Kind kind = Kind::File) noexcept;
    ~TrackedTemporary();
    TrackedTemporary(const TrackedTemporary&) = delete;
    TrackedTemporary& operator=(const TrackedTemporary&) = delete;

    /// Begins a step that changes what the name holds: making the temporary or a file in it, or renaming
    /// it into place. False, and the step must not be taken, once the writes are abandoned. Until
    /// endStep(), abandoning them on another thread waits for the step to end (a while at most), so it
    /// never removes the temporary half-way through the step.
    bool beginStep() noexcept;
    void endStep() noexcept;

private:
    int m_slot = -1;
};

/// True once abandonUnfinishedWrites has run (or a termination signal has come).
bool writesAbandoned() noexcept;

} // namespace platform
