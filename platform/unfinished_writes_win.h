#pragma once

// The bookkeeping behind unfinished_writes.h, for the Windows writers of platform/.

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

private:
    int m_slot = -1;
};

/// True once abandonUnfinishedWrites has run.
bool writesAbandoned() noexcept;

} // namespace platform
