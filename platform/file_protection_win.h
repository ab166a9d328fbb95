#pragma once

// What a replaced file hands on to its new content on Windows: its access list, its owner where the system
// allows, and the attributes a user sets.

#include <expected>
#include <string>

namespace platform {

/// Gives the file at `to` the access list, owner and kept attributes (hidden, system, archive, not indexed)
/// of the file at `from`. A file system without access lists has none to give, and another owner's file
/// leaves `to` ours; any other failure gives the error number of the call that failed.
std::expected<void, int> keepProtection(const std::wstring& from, const std::wstring& to);

} // namespace platform
