#pragma once

// The text of the services' settings file: UTF-8 lines, each blank, a comment (";" or "#"), a
// [section] or NAME=value. The program's names stand outside any section (or under [General]).

#include <cstddef>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace net {

/// The values a settings file sets, by name.
using SettingsValues = std::map<std::string, std::string, std::less<>>;

/// New values by name; nullopt removes the name.
using SettingsChanges = std::map<std::string, std::optional<std::string>, std::less<>>;

/// Why a settings file's text cannot be trusted, and the line (counted from 1) that shows it.
struct SettingsFileFault {
    enum class Kind {
        NotText, ///< a NUL or another control byte: a picture, a UTF-16 file, random bytes
        BadLine, ///< a line that is neither blank, a comment, a section nor NAME=value
    };
    Kind kind = Kind::BadLine;
    std::size_t line = 0;

    bool operator==(const SettingsFileFault&) const = default;
};

/// The names and values outside any section; a value loses the blanks around it and one pair of double
/// quotes around it. A name set twice takes its last value. A leading UTF-8 byte-order mark is skipped.
std::expected<SettingsValues, SettingsFileFault> parseSettingsText(std::string_view text);

/// `text` (which parseSettingsText accepts) with each name of `changes` set to its value, or removed
/// where the value is nullopt. A name's first line outside any section is rewritten in place and its
/// further lines dropped; a new name goes after the last line outside any section. Every other line,
/// comments included, stays as it was, with the text's own line ends.
std::string updatedSettingsText(std::string_view text, const SettingsChanges& changes);

} // namespace net
