// libFuzzer target over the ID-file reader. The input is the file's bytes, except that a first byte 0x01
// (which no text file starts with) stands for a line of one character less than a cell holds, left open,
// so the bytes may carry it past. Besides never crashing, the text parsed and the file imported give the
// IDs a plain decode-and-split gives, or refuse a line that is longer than a cell or holds a control
// character, as that split shows. (Chunk edges are the unit tests' business: a file big enough to have
// them makes each run a hundred times slower.)
#include "platform/utf8_path.h"
#include "text/charset.h"
#include "text/utf8.h"
#include "tools/links/id_import.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using links::IdEncoding;
using links::ImportError;
using links::ImportFailure;

constexpr IdEncoding kEncodings[] = {IdEncoding::Utf8, IdEncoding::Gbk, IdEncoding::Utf16};
void check(bool condition) {
    if (!condition)
        std::abort();
}

std::string placed(std::string_view input) {
    if (!input.starts_with('\x01'))
        return std::string(input);
    return std::string(links::kMaxIdCharacters - 1, 'x').append(input.substr(1));
}

// The text the bytes hold if written in `encoding` as their marks allow; nullopt when the marks or the
// bytes rule that encoding out.
std::optional<std::string> decoded(std::string_view bytes, IdEncoding encoding) {
    const bool utf16Le = bytes.starts_with("\xFF\xFE");
    if (utf16Le || bytes.starts_with("\xFE\xFF")) {
        if (encoding != IdEncoding::Utf16)
            return std::nullopt;
        return text::convertCharset(bytes.substr(2), utf16Le ? "UTF-16LE" : "UTF-16BE", "UTF-8");
    }
    const bool marked = bytes.starts_with("\xEF\xBB\xBF");
    const std::string_view content = bytes.substr(marked ? 3 : 0);
    switch (encoding) {
    case IdEncoding::Utf16:
        return std::nullopt;
    case IdEncoding::Utf8:
        if (marked)
            return text::repairUtf8(content);
        if (!text::isValidUtf8(content))
            return std::nullopt;
        return std::string(content);
    case IdEncoding::Gbk:
        if (marked)
            return std::nullopt;
        return text::convertCharset(content, "GBK", "UTF-8");
    }
    return std::nullopt;
}

// Lines end at LF; a CR before it belongs to the line end; a last line that is empty or a lone CR is none.
std::vector<std::string_view> split(std::string_view text) {
    std::vector<std::string_view> ids;
    while (!text.empty()) {
        const std::size_t feed = text.find('\n');
        std::string_view line = text.substr(0, feed);
        text = feed == std::string_view::npos ? std::string_view() : text.substr(feed + 1);
        if (feed == std::string_view::npos && line == "\r")
            break;
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        ids.push_back(line);
    }
    return ids;
}

bool longerThanACell(std::string_view id) {
    const auto characters =
        std::ranges::count_if(id, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
    return static_cast<std::size_t>(characters) > links::kMaxIdCharacters;
}

template <class Rows> std::vector<std::string_view> idsOf(const Rows& rows) {
    std::vector<std::string_view> ids;
    rows.forEach([&](std::string_view id) { ids.push_back(id); });
    return ids;
}

// What no text file holds: a control character other than tab, CR and LF.
bool holdsControl(std::string_view id) {
    return std::ranges::any_of(id, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && byte != '\t' && byte != '\r') || byte == 0x7F;
    });
}

// The parsed IDs are the split's, or the refusal names a line of it that is longer than a cell or holds
// a control character (any such line may be the one named: a line whose bytes alone show it is found
// first).
bool agrees(const std::expected<std::vector<std::string_view>, ImportError>& ids,
            const std::vector<std::string_view>& expected) {
    if (ids)
        return *ids == expected && std::ranges::none_of(expected, longerThanACell) &&
               std::ranges::none_of(expected, holdsControl);
    const std::size_t row = ids.error().row;
    if (row < 1 || row > expected.size())
        return false;
    switch (ids.error().failure) {
    case ImportFailure::LineTooLong:
        return longerThanACell(expected[row - 1]);
    case ImportFailure::NotText:
        return holdsControl(expected[row - 1]);
    default:
        return false;
    }
}

// A file of the fuzzer's own, removed when the process ends.
class ScratchFile {
public:
    ScratchFile() {
        std::random_device random;
        m_path = std::filesystem::temp_directory_path() /
                 platform::pathFromUtf8("varrow-id-fuzz-" + std::to_string(random()) + ".txt");
    }
    ~ScratchFile() {
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    }
    const std::filesystem::path& holding(std::string_view bytes) const {
        std::ofstream(m_path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::ssize(bytes));
        return m_path;
    }

private:
    std::filesystem::path m_path;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes = placed(std::string_view(reinterpret_cast<const char*>(data), size));

    IdEncoding encoding{};
    const auto parsed = links::parseIdText(bytes, {}, &encoding);
    std::expected<std::vector<std::string_view>, ImportError> parsedIds = std::unexpected(ImportError{});
    if (parsed) {
        parsedIds = idsOf(links::IdRows(*parsed));
        const std::optional<std::string> text = decoded(bytes, encoding);
        check(text.has_value() && agrees(parsedIds, split(*text)));
    } else {
        // A refused text tells no encoding: the refusal must hold for one the bytes may be in.
        parsedIds = std::unexpected(parsed.error());
        check(std::ranges::any_of(kEncodings, [&](IdEncoding candidate) {
            const std::optional<std::string> text = decoded(bytes, candidate);
            return text && agrees(parsedIds, split(*text));
        }));
    }

    static const ScratchFile file;
    const std::size_t blockRows = 1 + size % 7;
    std::vector<std::string_view> blocks;
    const auto onBlock = [&](const links::IdBlock& block) {
        check(block.count >= 1 && block.count <= blockRows &&
              block.first + block.count <= block.source->size());
        for (std::size_t row = block.first; row < block.first + block.count; ++row)
            blocks.push_back(block.source->id(row));
    };
    const auto imported = links::importIdFile(file.holding(bytes), {}, onBlock, blockRows);
    check(imported.has_value() == parsed.has_value());
    if (imported) {
        check(idsOf(*imported) == *parsedIds);
        check(blocks == *parsedIds);
    } else {
        check(imported.error().failure == parsed.error().failure &&
              imported.error().row == parsed.error().row);
        check(blocks.empty());
    }
    return 0;
}
