#pragma once

// Advice to the system about large buffers: never changes what a program computes, only what memory it
// costs. Where a system has no such advice, nothing happens.

#include <cstddef>

namespace platform {

/// Asks for huge pages for the buffer at `data` (`size` bytes), where the system gives them on request:
/// faulting in a large buffer page by page can cost more than filling it.
void adviseHugePages(const void* data, std::size_t size);

/// Gives the whole pages inside [from, to) back to the system: they are never read again, and their
/// content is undefined from now on.
void discardPages(const char* from, const char* to);

} // namespace platform
