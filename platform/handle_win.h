/*
 * Makes one Windows handle move-only. A move hands the handle over and leaves INVALID_HANDLE_VALUE
 * behind, so only one object ever closes it.
 */
#pragma once

#include <windows.h>

#include <utility>

namespace platform {

/// Owns a Windows handle (INVALID_HANDLE_VALUE for none) and closes it when it goes out of scope.
class Handle {
public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : m_handle(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle(Handle&& other) noexcept : m_handle(other.release()) {}
    Handle& operator=(Handle&& other) noexcept {
        // Skipping a self-move keeps close() from shutting the very handle it would then keep.
        if (this != &other) {
            close();
            m_handle = other.release();
        }
        return *this;
    }
    ~Handle() { close(); }

    HANDLE get() const { return m_handle; }
    // Both INVALID_HANDLE_VALUE and null count as none.
    bool valid() const { return m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr; }
    HANDLE release() { return std::exchange(m_handle, INVALID_HANDLE_VALUE); }
    void close() {
        if (valid())
            CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE m_handle;
};

} // namespace platform
