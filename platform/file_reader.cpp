#include "platform/file_reader.h"

#include <utility>

// Owning the handle is the same on every system; opening, reading and closing it are each system's
// (file_reader_*.cpp).

namespace platform {

FileReader::FileReader(FileReader&& other) noexcept
    : m_handle(std::exchange(other.m_handle, -1)), m_size(other.m_size) {}

FileReader& FileReader::operator=(FileReader&& other) noexcept {
    if (this != &other) {
        close();
        m_handle = std::exchange(other.m_handle, -1);
        m_size = other.m_size;
    }
    return *this;
}

FileReader::~FileReader() {
    close();
}

} // namespace platform
