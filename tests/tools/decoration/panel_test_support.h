#pragma once

// Shared by the two panel tests: a run directory of their own and whether F7/F8 are free.

#include "platform/hotkeys.h"
#include "temporary_run_directory.h"

#include <string>

/// A run directory of the test's own, where the panel finds its step file.
class ScopedRunDirectory : public TemporaryRunDirectory {
public:
    /// Writes the step file the panel reads.
    void writeSteps(const std::string& text) const { write("详情装修步骤.txt", text); }
};

/// True when a second program could take F7/F8 now (and gives them back at once).
inline bool hotkeysFreeForOthers() {
    auto other = platform::openGlobalHotkeys();
    if (!other)
        return false;
    const bool taken = (*other)->grab().has_value();
    (*other)->release();
    return taken;
}
