#pragma once

// The bookkeeping behind unfinished_writes.h, for the Windows writers of platform/.

#include "platform/temporary_slots.h"
#include "platform/temporary_step.h"

#include <string_view>

namespace platform {

/// Keeps a temporary's full path known from just before it is made until it is gone or renamed, so that
/// abandonUnfinishedWrites (or the console's Ctrl+C, Ctrl+Break or close) can remove it: a file, or a
/// folder with the files in it.
class TrackedTemporary : public TemporarySlot {
public:
    TrackedTemporary(std::wstring_view path, Kind kind = Kind::File) noexcept;
};

} // namespace platform
