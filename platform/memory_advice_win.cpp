#include "platform/memory_advice.h"

#include <windows.h>

#include <cstdint>

namespace platform {

// Windows gives large pages only to programs with a privilege granted by the administrator, and only
// for memory allocated as such: there is nothing to ask for an ordinary buffer.
void adviseHugePages(const void*, std::size_t) {}

void discardPages(const char* from, const char* to) {
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    const auto page = static_cast<std::uintptr_t>(system.dwPageSize);
    const auto begin = (reinterpret_cast<std::uintptr_t>(from) + page - 1) & ~(page - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(to) & ~(page - 1);
    // The pages stay the buffer's, but their content need not be kept (nor written to the page file).
    if (end > begin)
        VirtualAlloc(reinterpret_cast<void*>(begin), end - begin, MEM_RESET, PAGE_READWRITE);
}

} // namespace platform
