#pragma once

// The command line's words and its standard streams, in the UTF-8 of this program on every system.

#include <iosfwd>
#include <string>
#include <vector>

namespace platform {

/// The words the program was started with, without its own name, in UTF-8. On Windows they are read
/// from the system's UTF-16 command line: the C library's argv holds them in the ANSI code page.
std::vector<std::string> commandLineArguments(int argc, char** argv);

/// Standard output and error for UTF-8 text. On Linux the bytes go as they are. A Windows console is
/// written in UTF-16; a file or pipe on Windows gets the console's code page (what `chcp` shows, the one
/// cmd writes its own lines in; without a console the ANSI code page), so a cmd log is in one encoding.
struct StandardStreams {
    std::ostream& out;
    std::ostream& err;
    bool errIsTerminal = false; ///< standard error is a terminal (or console), where progress may show
};
StandardStreams standardStreams();

} // namespace platform
