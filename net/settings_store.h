#pragma once

// The services' settings file on disk: read whole, and rewritten whole and atomically, touching only the
// names that change.

#include "net/endpoints.h"
#include "net/settings_file.h"
#include "platform/files.h"

#include <expected>
#include <filesystem>
#include <string>

namespace net {

/// Reads the settings file at `path`. A missing file is Absent; one that is not a regular file, is over
/// 1 MiB or cannot be read is Unreadable; one whose text cannot be trusted is Malformed, with the line that
/// shows it. The path it keeps for messages uses the system's separators.
SettingsFile readSettingsFile(const std::filesystem::path& path);

/// Why new settings were not saved. The file is then as it was.
struct SettingsSaveError {
    enum class Kind {
        FileUnreadable, ///< the file exists but cannot be read: what it holds is unknown, so it stays
        FileMalformed,  ///< the file's text cannot be trusted (`fault`): the user mends it by hand first
        BadValue,       ///< the value of `name` would not read back as given (a line end, outer blanks)
        CannotWrite,    ///< the folder could not be made or the file not written (`fileError`)
    };
    Kind kind = Kind::CannotWrite;
    SettingsFileFault fault{};
    std::string name{};
    platform::FileError fileError{};

    bool operator==(const SettingsSaveError&) const = default;
};

/// Gives each name of `changes` its value in the settings file at `path` (nullopt removes the name). The
/// file is read afresh, so that whatever was written there meanwhile stays, and so does every other line
/// (comments, other names, sections). It is written whole through the platform's atomic replacement, its
/// folder made when missing. Returns the file as it now reads.
std::expected<SettingsFile, SettingsSaveError> saveSettings(const std::filesystem::path& path,
                                                            const SettingsChanges& changes);

} // namespace net
