#include "app/service_settings.h"

#include "net/settings_file.h"
#include "platform/file_reader.h"
#include "platform/utf8_path.h"

#include <QDir>
#include <QStandardPaths>

#include <filesystem>
#include <system_error>

namespace {

// A settings file is a few lines; anything larger is not one, and is not read into memory.
constexpr std::uint64_t kMaxSettingsBytes = std::uint64_t{1} << 20;

std::filesystem::path pathOf(const QString& path) {
    return platform::pathFromUtf8(path.toStdString());
}

enum class ReadFailure { Missing, Unreadable };

std::expected<std::string, ReadFailure> readSettingsBytes(const std::filesystem::path& path) {
    std::error_code error;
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
        if (!got || bytes.size() + *got > kMaxSettingsBytes)
            return std::unexpected(ReadFailure::Unreadable);
        if (*got == 0)
            return bytes;
        bytes.append(buffer, *got);
    }
}

} // namespace

QString serviceSettingsPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("服务设置.ini"));
}

net::SettingsFile readServiceSettings(const QString& path) {
    net::SettingsFile file;
    file.path = QDir::toNativeSeparators(path).toStdString();
    const auto bytes = readSettingsBytes(pathOf(path));
    if (!bytes) {
        if (bytes.error() == ReadFailure::Unreadable)
            file.state = net::SettingsFile::State::Unreadable;
        return file;
    }
    auto values = net::parseSettingsText(*bytes);
    if (!values) {
        file.state = net::SettingsFile::State::Malformed;
        file.fault = values.error();
        return file;
    }
    file.state = net::SettingsFile::State::Read;
    file.values = std::move(*values);
    return file;
}

void loadServiceSettings() {
    net::setSettingsFile(readServiceSettings(serviceSettingsPath()));
}
