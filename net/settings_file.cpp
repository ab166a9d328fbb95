#include "net/settings_file.h"

#include <algorithm>
#include <set>
#include <vector>

namespace net {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Tab, and CR before a line feed, are the only control bytes a text file holds.
bool isControlByte(std::string_view text, std::size_t at) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c == '\t' || c == '\n')
        return false;
    if (c == '\r')
        return at + 1 < text.size() && text[at + 1] != '\n';
    return c < 0x20 || c == 0x7f;
}

struct Line {
    enum class Kind { Blank, Comment, Section, Setting, Bad };
    Kind kind = Kind::Bad;
    std::string_view name{}; ///< the section's or the setting's
    std::string_view value{};
};

Line classify(std::string_view raw) {
    const std::string_view line = trimmed(raw);
    if (line.empty())
        return {Line::Kind::Blank};
    if (line.front() == ';' || line.front() == '#')
        return {Line::Kind::Comment};
    if (line.front() == '[') {
        if (line.size() < 2 || line.back() != ']')
            return {Line::Kind::Bad};
        return {Line::Kind::Section, line.substr(1, line.size() - 2)};
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return {Line::Kind::Bad};
    const std::string_view name = trimmed(line.substr(0, equals));
    if (name.empty() || std::ranges::any_of(name, isBlank))
        return {Line::Kind::Bad};
    std::string_view value = trimmed(line.substr(equals + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    return {Line::Kind::Setting, name, value};
}

// One line of a text: its content without the line end, and the whole of it with the line end.
struct TextLine {
    std::string_view content;
    std::string_view whole;
    Line parsed;
    bool topLevel = false; ///< outside any section, or under [General]
};

std::vector<TextLine> linesOf(std::string_view text) {
    std::vector<TextLine> lines;
    bool topLevel = true;
    while (!text.empty()) {
        const std::size_t feed = text.find('\n');
        const std::size_t end = feed == std::string_view::npos ? text.size() : feed + 1;
        TextLine line{.content = text.substr(0, end), .whole = text.substr(0, end), .parsed = {}};
        if (line.content.ends_with('\n'))
            line.content.remove_suffix(1);
        if (line.content.ends_with('\r'))
            line.content.remove_suffix(1);
        line.parsed = classify(line.content);
        // QSettings, which wrote and read these files before, keeps top-level names under [General].
        if (line.parsed.kind == Line::Kind::Section)
            topLevel = line.parsed.name == "General";
        line.topLevel = topLevel;
        lines.push_back(line);
        text.remove_prefix(end);
    }
    return lines;
}

std::size_t lineNumberAt(std::string_view text, std::size_t at) {
    return 1 + static_cast<std::size_t>(
                   std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

bool isTopLevelSetting(const TextLine& line) {
    return line.topLevel && line.parsed.kind == Line::Kind::Setting;
}

// The text's own line end, from its first line; LF for a text of one line.
std::string_view lineEndOf(std::string_view text) {
    const std::size_t firstFeed = text.find('\n');
    return firstFeed != std::string_view::npos && firstFeed > 0 && text[firstFeed - 1] == '\r'
               ? std::string_view("\r\n")
               : std::string_view("\n");
}

// The line before which new names go: after the last setting outside any section, else before the first
// section.
std::size_t newSettingsPlace(const std::vector<TextLine>& lines) {
    std::size_t insertBefore = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].parsed.kind == Line::Kind::Section && !lines[i].topLevel) {
            insertBefore = i;
            break;
        }
    }
    for (std::size_t i = insertBefore; i-- > 0;) {
        if (isTopLevelSetting(lines[i]))
            return i + 1;
    }
    return insertBefore;
}

// A NAME=value line for each name `changes` sets that no line outside a section holds yet.
std::string newSettingLines(const std::vector<TextLine>& lines, const SettingsChanges& changes,
                            std::string_view lineEnd) {
    std::string inserted;
    for (const auto& [name, value] : changes) {
        const bool present = std::ranges::any_of(
            lines, [&](const TextLine& line) { return isTopLevelSetting(line) && line.parsed.name == name; });
        if (value && !present)
            inserted.append(name).append("=").append(*value).append(lineEnd);
    }
    return inserted;
}

// Appends the new names' lines, first ending the line before them where it has no end of its own. What
// is written so far decides, not the lines read: when every line before went with a removed name,
// there is no line to end, and a line end would stand alone as a new blank first line.
void appendNewSettings(std::string& result, std::string_view inserted, std::string_view lineEnd) {
    if (inserted.empty())
        return;
    if (result.ends_with('\r')) // a last line that ends in a lone CR: complete its CR LF
        result.append("\n");
    else if (!result.empty() && !result.ends_with('\n'))
        result.append(lineEnd);
    result.append(inserted);
}

// Appends `line` as the changes leave it: a name's first line outside any section takes its new value,
// keeping its line end; its further lines, and the lines of a removed name, go; other lines stay.
void appendUpdatedLine(std::string& result, const TextLine& line, const SettingsChanges& changes,
                       std::set<std::string_view, std::less<>>& written) {
    const auto change = isTopLevelSetting(line) ? changes.find(line.parsed.name) : changes.end();
    if (change == changes.end()) {
        result.append(line.whole);
        return;
    }
    if (!change->second || !written.insert(change->first).second)
        return; // removed, or set already by an earlier line of the same name
    result.append(change->first).append("=").append(*change->second);
    result.append(line.whole.substr(line.content.size()));
}

} // namespace

std::expected<SettingsValues, SettingsFileFault> parseSettingsText(std::string_view text) {
    if (text.starts_with(kByteOrderMark))
        text.remove_prefix(kByteOrderMark.size());
    for (std::size_t at = 0; at < text.size(); ++at)
        if (isControlByte(text, at))
            return std::unexpected(
                SettingsFileFault{SettingsFileFault::Kind::NotText, lineNumberAt(text, at)});

    SettingsValues values;
    std::size_t number = 0;
    for (const TextLine& line : linesOf(text)) {
        ++number;
        if (line.parsed.kind == Line::Kind::Bad)
            return std::unexpected(SettingsFileFault{SettingsFileFault::Kind::BadLine, number});
        if (line.parsed.kind == Line::Kind::Setting && line.topLevel)
            values.insert_or_assign(std::string(line.parsed.name), std::string(line.parsed.value));
    }
    return values;
}

std::string updatedSettingsText(std::string_view text, const SettingsChanges& changes) {
    const bool marked = text.starts_with(kByteOrderMark);
    if (marked)
        text.remove_prefix(kByteOrderMark.size());
    const std::string_view lineEnd = lineEndOf(text);
    const std::vector<TextLine> lines = linesOf(text);
    const std::string inserted = newSettingLines(lines, changes, lineEnd);
    const std::size_t insertBefore = newSettingsPlace(lines);

    std::string result;
    result.reserve(text.size() + inserted.size());
    std::set<std::string_view, std::less<>> written;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i == insertBefore)
            appendNewSettings(result, inserted, lineEnd);
        appendUpdatedLine(result, lines[i], changes, written);
    }
    if (insertBefore == lines.size())
        appendNewSettings(result, inserted, lineEnd);
    // The reader skips one mark: a first name that starts with one of its own keeps it behind another.
    if (marked || result.starts_with(kByteOrderMark))
        result.insert(0, kByteOrderMark);
    return result;
}

} // namespace net
