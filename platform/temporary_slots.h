#pragma once

// The table of temporaries behind unfinished_writes.h, the same on every system: which writes are in
// progress, and which of their steps are under way. Where a temporary is and how it goes are each
// system's (unfinished_writes_*.cpp).

#include <cstddef>
#include <cstdint>

namespace platform {

inline constexpr std::size_t kTemporarySlots = 64;

/// A temporary's slot in the table, from just before the temporary is made until it is gone or renamed.
/// Each system's TrackedTemporary records the temporary's place at the slot's index between claimSlot()
/// and activateSlot(); abandonUnfinishedWrites then removes it through removeTemporaryAt(). When too many
/// writes run at once the latest go untracked; the next sweep of the folder still removes what they leave.
class TemporarySlot {
public:
    enum class Kind { File, Folder };
    ~TemporarySlot();
    TemporarySlot(const TemporarySlot&) = delete;
    TemporarySlot& operator=(const TemporarySlot&) = delete;

    /// Begins a step that changes what the temporary's place holds: making the temporary or a file in it,
    /// or moving it into place. False, and the step must not be taken, once the writes are abandoned.
    /// Until endStep(), abandoning them on another thread waits for the step to end (a while at most), so
    /// it never removes the temporary half-way through the step.
    bool beginStep() noexcept;
    void endStep() noexcept;

protected:
    TemporarySlot() = default;
    /// A free slot's index, now this temporary's to fill; -1 when every slot is taken.
    static int claimSlot() noexcept;
    /// Hands the filled slot to abandoning: from now on it may remove the temporary.
    void activateSlot(int slot) noexcept;

private:
    int m_slot = -1;
};

/// True once abandonUnfinishedWrites has run (also once a termination signal or console event has come).
bool writesAbandoned() noexcept;

// What each system's unfinished_writes_*.cpp provides. Each is safe in a signal handler: no allocation,
// no lock.

/// The calling thread, as the system numbers it.
std::uint32_t currentThreadNumber() noexcept;
/// A clock that never goes back, in milliseconds.
std::int64_t steadyMilliseconds() noexcept;
/// Lets the thread whose step is under way go on for a moment.
void pauseForStep() noexcept;
/// Removes the temporary recorded at `slot` (a folder with the files in it); the slot is the caller's
/// meanwhile.
void removeTemporaryAt(std::size_t slot) noexcept;

} // namespace platform
