#pragma once

// The bookkeeping behind unfinished_writes.h, for the writers of platform/. Where a temporary is recorded,
// and how it goes, is each system's (unfinished_writes_*.cpp).

#include "platform/replacement_calls.h"
#include "platform/temporary_slots.h"
#include "platform/temporary_step.h"

#include <filesystem>

namespace platform {

/// Keeps a temporary's name known from just before it is made until it is gone or renamed, so that
/// abandonUnfinishedWrites (or a termination signal, or the console's Ctrl+C, Ctrl+Break or close) can
/// remove it: a file, or a folder with the files in it. `folder` (where it is) must stay open meanwhile.
class TrackedTemporary : public TemporarySlot {
public:
    TrackedTemporary(const calls::Folder& folder, const std::filesystem::path& name, Kind kind = Kind::File);
};

} // namespace platform
