#include "tools/decoration/run_settings.h"

#include "text/blanks.h"

#include <cstdint>

namespace decoration {

std::optional<int> parsePositiveWholeNumber(std::string_view utf8, int maximum) {
    // Full-width digits and the ideographic space count as their ASCII forms.
    const std::string folded = text::foldFullWidth(utf8);
    const std::string_view digits = text::trimBlanks(folded);
    if (digits.empty())
        return std::nullopt;
    std::int64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > maximum)
            return std::nullopt; // also keeps a long row of digits from overflowing
    }
    if (value < 1)
        return std::nullopt;
    return static_cast<int>(value);
}

std::expected<RunSettings, SettingsError>
parseRunSettings(std::string_view actionDelay, std::string_view generationDelay, std::string_view pages) {
    RunSettings settings;
    if (const auto value = parsePositiveWholeNumber(actionDelay, kMaximumDelayMs))
        settings.actionDelayMs = *value;
    else
        return std::unexpected(SettingsError{SettingsError::Field::ActionDelay, kMaximumDelayMs});
    if (const auto value = parsePositiveWholeNumber(generationDelay, kMaximumDelayMs))
        settings.generationDelayMs = *value;
    else
        return std::unexpected(SettingsError{SettingsError::Field::GenerationDelay, kMaximumDelayMs});
    if (const auto value = parsePositiveWholeNumber(pages, kMaximumPages))
        settings.pages = *value;
    else
        return std::unexpected(SettingsError{SettingsError::Field::Pages, kMaximumPages});
    return settings;
}

} // namespace decoration
