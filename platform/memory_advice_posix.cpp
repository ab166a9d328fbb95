/*
 * Passes memory advice to the system through madvise, trimming each range inward to whole pages so
 * that no byte outside the caller's buffer is advised.
 */
#include "platform/memory_advice.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace platform {

void adviseHugePages(const void* data, std::size_t size) {
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    // From two huge pages up, at least one aligned huge page always fits inside the buffer.
    if (size < 2 * kHugePage)
        return;
    // Start rounded up, end rounded down: data at 1 MiB with 6 MiB gives the 4 MiB from 2 MiB to 6
    // MiB.
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kHugePage - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

void discardPages(const char* from, const char* to) {
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = (reinterpret_cast<std::uintptr_t>(from) + page - 1) & ~(page - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(to) & ~(page - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}

} // namespace platform
