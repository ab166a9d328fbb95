#pragma once

// The bookkeeping behind unfinished_writes.h, for the Windows writers of platform/.

#include "platform/temporary_step.h"

#include <string_view>

namespace platform {

/// Keeps a temporary's full path known from just before it is made until it is gone or renamed, so that
/// abandonUnfinishedWrites (or the console's Ctrl+C, Ctrl+Break or close) can remove it: a file, or a
/// folder with the files in it. When too many writes run at once the latest go untracked; the next sweep
/// of the folder still removes what they leave.
class TrackedTemporary {
public:
    enum class Kind { File, Folder };
    TrackedTemporary(std::wstring_view path, Kind kind = Kind::File) noexcept;
    ~TrackedTemporary();
    TrackedTemporary(const TrackedTemporary&) = delete;
    TrackedTemporary& operator=(const TrackedTemporary&) = delete;

    /// Begins a step that changes what the path holds: making the temporary or a file in it, or moving it
    /// into place. False, and the step must not be taken, once the writes are abandoned. Until endStep(),
    /// abandoning them on another thread waits for the step to end (a while at most), so it never removes
    /// the temporary half-way through the step.
    bool beginStep() noexcept;
    void endStep() noexcept;

private:
    int m_slot = -1;
};

/// True once abandonUnfinishedWrites has run.
bool writesAbandoned() noexcept;

} // namespace platform
