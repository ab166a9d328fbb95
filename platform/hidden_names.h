#pragma once

// The names of the hidden temporaries this program makes beside what it replaces, the same on every
// system, so a sweep anywhere knows its own.

#include <string>
#include <string_view>

namespace platform::hidden {

/// Every hidden temporary's name starts with this.
inline constexpr std::string_view kPrefix = ".varrow-replace-";

/// A fresh name: the prefix and 16 random hex digits. At 32 bytes it fits wherever a file name fits.
std::string freshName();

} // namespace platform::hidden
