#pragma once

// The bookkeeping behind unfinished_writes.h, for the POSIX writers of platform/.

#include "platform/temporary_slots.h"
#include "platform/temporary_step.h"

#include <string_view>

namespace platform {

/// Keeps a temporary's name known from just before it is made until it is gone or renamed, so that
/// abandonUnfinishedWrites (or a termination signal) can remove it: a file, or a folder with the files
/// in it. `folder` (where it is) must stay open meanwhile.
class TrackedTemporary : public TemporarySlot {
public:
    TrackedTemporary(int folder, std::string_view name, Kind kind = Kind::File) noexcept;
};

} // namespace platform
