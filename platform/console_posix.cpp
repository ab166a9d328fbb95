/*
 * POSIX passes argv's bytes and the standard C++ streams through unchanged.
 */
#include "platform/console.h"

#include <iostream>
#include <unistd.h>

namespace platform {

std::vector<std::string> commandLineArguments(int argc, char** argv) {
    // With argc 0 the range is empty.
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

StandardStreams standardStreams() {
    return {std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1};
}

} // namespace platform
