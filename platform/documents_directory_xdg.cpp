#include "platform/documents_directory.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace platform {
namespace {

// HOME as Qt's home path reads it: the root when unset or empty, cleaned of "." and "..", with no
// trailing separator.
std::string homePath() {
    const char* home = std::getenv("HOME");
    std::string cleaned = std::filesystem::path(home && *home ? home : "/").lexically_normal().string();
    while (cleaned.size() > 1 && cleaned.back() == '/')
        cleaned.pop_back();
    return cleaned;
}

// The value of the last XDG_DOCUMENTS_DIR line of xdg-user-dirs' file, read the way Qt reads it: a
// line "XDG_<key>_DIR=<value>" (the key runs to the last "_DIR="), quotes around the value dropped,
// a leading $HOME replaced and a trailing separator removed. Unlike Qt, an empty or relative value
// counts as no entry: outputs must never land relative to wherever the program was started.
std::optional<std::string> userDirsEntry(const std::string& home) {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    const std::string configDirectory = configHome && *configHome ? configHome : home + "/.config";
    std::ifstream file(configDirectory + "/user-dirs.dirs", std::ios::binary);
    std::optional<std::string> result;
    for (std::string line; std::getline(file, line);) {
        if (line.ends_with('\r'))
            line.pop_back();
        if (!line.starts_with("XDG_"))
            continue;
        const size_t marker = line.rfind("_DIR=");
        if (marker == std::string::npos || marker < 4 ||
            std::string_view(line).substr(4, marker - 4) != "DOCUMENTS")
            continue;
        std::string_view value = std::string_view(line).substr(marker + 5);
        if (value.size() > 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        std::string path =
            value.starts_with("$HOME") ? home + std::string(value.substr(5)) : std::string(value);
        if (path.size() > 1 && path.back() == '/')
            path.pop_back();
        result = std::move(path);
    }
    return result;
}

} // namespace

std::filesystem::path documentsDirectory() {
    const std::string home = homePath();
    if (auto entry = userDirsEntry(home); entry && entry->starts_with('/'))
        return *entry;
    return home + "/Documents";
}

} // namespace platform
