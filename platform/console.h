#pragma once

// The command line's words and its standard streams, in the UTF-8 of this program on every system.

#include <iosfwd>
#include <string>
#include <vector>

namespace platform {

/// The words the program was started with, without its own name, in UTF-8. On Windows they are read
/// from the system's UTF-16 command line: the C library's argv holds them in the ANSI code page.
std::vector<std::string> commandLineArguments(int argc, char** argv);

/// Standard output and error for UTF-8 text. Into a file or a pipe the bytes go as they are; a Windows
/// console, which would read them in its own code page, is written in UTF-16.
struct StandardStreams {
    std::ostream& out;
    std::ostream& err;
    bool errIsTerminal = false; ///< standard error is a terminal (or console), where progress may show
};
StandardStreams standardStreams();

} // namespace platform
