#include "platform/temporary_slots.h"
#include "platform/unfinished_writes.h"

#include <array>
#include <atomic>
#include <thread>

namespace platform {
namespace {

// A fixed table, read by a signal handler (POSIX) or by the console's control handler on a thread of its
// own (Windows): no allocation, no lock, only lock-free atomics. A slot's place (each system's table) is
// read only while the reader owns the slot (Removing), so it never sees one half written. A Busy slot is
// in a step of its writer's (beginStep): what its place holds is changing.
enum SlotState : int { Free, Filling, Active, Busy, Removing, Removed };

struct Slot {
    std::atomic<int> state{Free};
    std::atomic<std::uint32_t> stepThread{0}; // the thread whose step makes the slot Busy
};

std::array<Slot, kTemporarySlots> g_slots;
std::atomic<bool> g_abandoned{false};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
              std::atomic<std::uint32_t>::is_always_lock_free);

// How long abandoning waits for a writer's step (a rename, a file made) on another thread. Longer only
// on a stalled disk; then the temporary stays for the next sweep of its folder.
constexpr std::int64_t kStepWaitMilliseconds = 2000;

// Removes a slot's temporary once it is Active; waits while another thread's step has it Busy. A step of
// this very thread cannot end before we return (a signal interrupted it and the program ends with the
// signal, or abandoning was called from inside a write), so its temporary goes as it is: the place holds
// either what the step began with or what it made, and neither is wanted any more.
void removeSlot(std::size_t index) noexcept {
    Slot& slot = g_slots[index];
    const std::int64_t deadline = steadyMilliseconds() + kStepWaitMilliseconds;
    for (;;) {
        int state = slot.state.load();
        if (state == Busy && slot.stepThread.load() != currentThreadNumber()) {
            if (steadyMilliseconds() > deadline)
                return;
            pauseForStep();
            continue;
        }
        if (state != Active && state != Busy)
            return;
        if (!slot.state.compare_exchange_strong(state, Removing))
            continue;
        removeTemporaryAt(index);
        slot.state.store(Removed);
        return;
    }
}

} // namespace

int TemporarySlot::claimSlot() noexcept {
    for (std::size_t index = 0; index < kTemporarySlots; ++index) {
        int expected = Free;
        if (g_slots[index].state.compare_exchange_strong(expected, Filling))
            return static_cast<int>(index);
    }
    return -1;
}

void TemporarySlot::activateSlot(int slot) noexcept {
    g_slots[static_cast<std::size_t>(slot)].state.store(Active);
    m_slot = slot;
}

TemporarySlot::~TemporarySlot() {
    if (m_slot < 0)
        return;
    Slot& slot = g_slots[static_cast<std::size_t>(m_slot)];
    for (;;) {
        int state = slot.state.load();
        if (state == Removing) {
            std::this_thread::yield(); // another thread is removing it right now
            continue;
        }
        if (slot.state.compare_exchange_strong(state, Free))
            return;
    }
}

bool TemporarySlot::beginStep() noexcept {
    if (m_slot < 0)
        return !writesAbandoned();
    Slot& slot = g_slots[static_cast<std::size_t>(m_slot)];
    slot.stepThread.store(currentThreadNumber());
    int expected = Active;
    if (!slot.state.compare_exchange_strong(expected, Busy))
        return false; // abandoned: removed, or being removed
    // Abandoning sets its flag before it looks at any slot: having seen no flag, it finds this one Busy
    // and waits; having seen it, the step is not taken and abandoning (or our own end) removes the place.
    if (writesAbandoned()) {
        endStep();
        return false;
    }
    return true;
}

void TemporarySlot::endStep() noexcept {
    if (m_slot < 0)
        return;
    int expected = Busy;
    // Fails only where a signal on this thread took the slot: the program is ending.
    g_slots[static_cast<std::size_t>(m_slot)].state.compare_exchange_strong(expected, Active);
}

bool writesAbandoned() noexcept {
    return g_abandoned.load();
}

void abandonUnfinishedWrites() noexcept {
    // The flag first: a write that registers after the removal below sees it before it goes on.
    g_abandoned.store(true);
    // Each slot in use loses its temporary, after a short wait for a step under way on another thread.
    for (std::size_t index = 0; index < kTemporarySlots; ++index)
        removeSlot(index);
}

} // namespace platform
