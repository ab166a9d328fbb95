/*
 * Reads the settings file whole and saves changes by reading it afresh, rewriting its text and
 * writing it back. readSettingsBytes caps the size and tells a missing file from an unreadable
 * one, and fileOf turns the result into a state, a fault and values. saveSettings refuses
 * unreadable or malformed files and refuses values that would not read back as given. It then
 * makes the folder and writes atomically.
 */
#include "net/settings_store.h"

#include "platform/file_reader.h"
#include "platform/utf8_path.h"

#include <cstdint>
#include <system_error>

namespace net {
namespace {

// A settings file is a few lines; anything larger is not one, and is not read into memory.
constexpr std::uint64_t kMaxSettingsBytes = std::uint64_t{1} << 20;

enum class ReadFailure { Missing, Unreadable };

std::expected<std::string, ReadFailure> readSettingsBytes(const std::filesystem::path& path) {
    std::error_code error;
    // A set error code means existence could not be checked, so the file counts as Unreadable; no
    // error and false means Missing.
    if (!std::filesystem::exists(path, error))
        return std::unexpected(error ? ReadFailure::Unreadable : ReadFailure::Missing);
    // Refuses folders, devices and pipes without opening them for reading, so nothing blocks.
    auto reader = platform::FileReader::open(path);
    if (!reader || reader->size() > kMaxSettingsBytes)
        return std::unexpected(ReadFailure::Unreadable);
    std::string bytes;
    char buffer[1 << 14];
    for (;;) {
        const auto got = reader->read(buffer, sizeof buffer);
        // The limit is checked again while reading because the file can grow after size() was
        // taken. Exactly 1 MiB passes; one byte more fails.
        if (!got || bytes.size() + *got > kMaxSettingsBytes)
            return std::unexpected(ReadFailure::Unreadable);
        // A read of zero bytes marks the end of the file.
        if (*got == 0)
            return bytes;
        bytes.append(buffer, *got);
    }
}

SettingsFile fileOf(const std::filesystem::path& path, const std::expected<std::string, ReadFailure>& bytes) {
    SettingsFile file;
    file.path = platform::utf8Path(std::filesystem::path(path).make_preferred());
    if (!bytes) {
        // Missing leaves the state as SettingsFile sets it by default.
        if (bytes.error() == ReadFailure::Unreadable)
            file.state = SettingsFile::State::Unreadable;
        return file;
    }
    auto values = parseSettingsText(*bytes);
    if (!values) {
        file.state = SettingsFile::State::Malformed;
        file.fault = values.error();
        return file;
    }
    file.state = SettingsFile::State::Read;
    file.values = std::move(*values);
    return file;
}

// The first name whose value would read back otherwise than given (or not at all).
std::optional<std::string> valueNotKept(const std::string& text, const SettingsChanges& changes) {
    const auto parsed = parseSettingsText(text);
    for (const auto& [name, value] : changes) {
        // If the rewritten text no longer parses, the first changed name is blamed. With no
        // changes at all, nothing is reported.
        if (!parsed)
            return name;
        const auto found = parsed->find(name);
        // A set value must come back exactly; for example, " x " reads back as "x" and is refused.
        // A removed name must be gone.
        if (value ? found == parsed->end() || found->second != *value : found != parsed->end())
            return name;
    }
    return std::nullopt;
}

std::unexpected<SettingsSaveError> writeFailure(platform::FileError error) {
    return std::unexpected(
        SettingsSaveError{.kind = SettingsSaveError::Kind::CannotWrite, .fileError = error});
}

} // namespace

SettingsFile readSettingsFile(const std::filesystem::path& path) {
    return fileOf(path, readSettingsBytes(path));
}

std::expected<SettingsFile, SettingsSaveError> saveSettings(const std::filesystem::path& path,
                                                            const SettingsChanges& changes) {
    const auto bytes = readSettingsBytes(path);
    const SettingsFile before = fileOf(path, bytes);
    switch (before.state) {
    case SettingsFile::State::Unreadable:
        return std::unexpected(SettingsSaveError{.kind = SettingsSaveError::Kind::FileUnreadable});
    case SettingsFile::State::Malformed:
        return std::unexpected(
            SettingsSaveError{.kind = SettingsSaveError::Kind::FileMalformed, .fault = before.fault});
    case SettingsFile::State::Absent:
    case SettingsFile::State::Read:
        break;
    }

    // An absent file starts from empty text.
    const std::string text = updatedSettingsText(bytes ? *bytes : std::string(), changes);
    if (auto name = valueNotKept(text, changes))
        return std::unexpected(SettingsSaveError{.kind = SettingsSaveError::Kind::BadValue, .name = *name});

    std::error_code error;
    if (const auto folder = path.parent_path(); !folder.empty())
        std::filesystem::create_directories(folder, error);
    // The error code stays clear when the path has no folder part.
    if (error)
        return writeFailure(
            {platform::FileError::Kind::CannotCreate, error.default_error_condition().value()});
    if (auto written = platform::writeFileAtomically(path, text); !written)
        return writeFailure(written.error());
    // The result is parsed from the text just written, not read back from disk.
    return fileOf(path, text);
}

} // namespace net
