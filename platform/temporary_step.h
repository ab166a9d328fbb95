#pragma once

// A step of a tracked temporary (TemporarySlot::beginStep, in temporary_slots.h) that lasts as long as the
// scope.

namespace platform {

template <class Tracked> class TemporaryStep {
public:
    explicit TemporaryStep(Tracked& temporary) noexcept
        : m_temporary(temporary), m_taken(temporary.beginStep()) {}
    ~TemporaryStep() {
        if (m_taken)
            m_temporary.endStep();
    }
    TemporaryStep(const TemporaryStep&) = delete;
    TemporaryStep& operator=(const TemporaryStep&) = delete;

    /// False when the writes were abandoned: then the step must not be taken.
    bool taken() const { return m_taken; }

private:
    Tracked& m_temporary;
    bool m_taken;
};

} // namespace platform
