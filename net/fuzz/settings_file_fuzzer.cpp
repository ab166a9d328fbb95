// libFuzzer target over the settings file's reader and its update. The input is the file's text. Besides
// never crashing:
//  - a refused text names one of its lines;
//  - an accepted text updated with no change stays byte for byte what it was;
//  - updated with each of its names set to a new value or removed, and a new name added, it is still
//    accepted and reads back as those changes say, every other name keeping its value.
#include "net/settings_file.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace {

using Changes = std::map<std::string, std::optional<std::string>, std::less<>>;

void check(bool condition) {
    if (!condition)
        std::abort();
}

// Values the settings window may write: hosts, addresses with ports and paths, tokens, nothing.
constexpr std::string_view kValues[] = {"ai.example.com", "http://127.0.0.1:8080/v1", "", "t0ken=abc;x#1"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = net::parseSettingsText(text);
    if (!parsed) {
        const std::size_t lines = static_cast<std::size_t>(std::ranges::count(text, '\n')) + 1;
        check(parsed.error().line >= 1 && parsed.error().line <= lines);
        return 0;
    }
    check(net::updatedSettingsText(text, {}) == text);

    Changes changes;
    net::SettingsValues expected = *parsed;
    std::size_t index = size;
    for (const auto& [name, value] : *parsed) {
        ++index;
        if (index % 3 == 0) {
            changes[name] = std::nullopt;
            expected.erase(name);
        } else if (index % 3 == 1) {
            changes[name] = std::string(kValues[index % std::size(kValues)]);
            expected[name] = *changes[name];
        }
    }
    changes["VARROW_FUZZ_NEW_NAME"] = std::string(kValues[size % std::size(kValues)]);
    expected["VARROW_FUZZ_NEW_NAME"] = *changes["VARROW_FUZZ_NEW_NAME"];

    const std::string updated = net::updatedSettingsText(text, changes);
    const auto reread = net::parseSettingsText(updated);
    check(reread.has_value() && *reread == expected);
    return 0;
}
