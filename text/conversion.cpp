/*
 * Tool-facing text helpers built on the search and charset layers. Character positions from
 * callers become byte offsets before any search, and findText accepts only matches on character
 * boundaries. Failures of every kind come back as an empty string rather than an error.
 */
#include "text/conversion.h"

#include "text/blanks.h"
#include "text/charset.h"
#include "text/search.h"
#include "text/utf8.h"

namespace text {
namespace {

std::string withQuotes(std::string_view marker) {
    return replaceAll(marker, "#引号", "\"");
}

/// The part of a header line before (or after) its first ":", trimmed; "" without a ":".
std::string headerPart(std::string_view line, bool name) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return {};
    // Only the first colon splits the line, so "Host: a:80" gives the name "Host" and the value
    // "a:80".
    return std::string(trimBlanks(name ? line.substr(0, colon) : line.substr(colon + 1)));
}

} // namespace

std::string ConvertCharset(std::string_view bytes, std::string_view source, std::string_view target) {
    if (bytes.empty())
        return {};
    // value_or turns an unknown character set (nullopt) into "", so callers cannot tell it from an
    // empty conversion.
    return convertCharset(bytes, source.empty() ? "UTF-8" : source, target.empty() ? "GBK" : target)
        .value_or(std::string());
}

std::vector<std::string> SplitText(std::string_view text, std::string_view separator) {
    std::vector<std::string> pieces;
    if (text.empty())
        return pieces;
    if (separator.empty())
        return {std::string(text)};
    std::size_t start = 0;
    // Each search resumes after the previous separator, so separators never overlap: "a,,b" split
    // at "," gives "a", "", "b".
    for (std::size_t at = findText(text, separator, 0, false); at != std::string_view::npos;
         at = findText(text, separator, start, false)) {
        pieces.emplace_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    // A separator at the very end leaves start equal to the size, so "a,b," gives only "a" and
    // "b".
    if (start < text.size())
        pieces.emplace_back(text.substr(start));
    return pieces;
}

std::string TextBetween(std::string_view text, std::string_view startMarker, std::string_view endMarker,
                        int startPosition, bool caseSensitive) {
    const std::string start = withQuotes(startMarker);
    const std::string end = withQuotes(endMarker);
    const std::size_t from = byteOffsetOfCharacter(text, startPosition);
    // A start position that cannot be mapped to a byte offset gives npos and so an empty result.
    if (from == std::string_view::npos)
        return {};
    // findText takes an ignore-case flag, hence the negation here; TextBefore passes its own flag
    // straight through.
    const std::size_t startAt = findText(text, start, from, !caseSensitive);
    if (startAt == std::string_view::npos)
        return {};
    // The end marker is sought only after the whole start marker, so the two cannot overlap: "[a]"
    // with "[" and "]" finds "[" at 0, begin 1, "]" at 2, giving "a".
    const std::size_t begin = startAt + start.size();
    const std::size_t endAt = findText(text, end, begin, !caseSensitive);
    if (endAt == std::string_view::npos)
        return {};
    return std::string(text.substr(begin, endAt - begin));
}

std::string TextBefore(std::string_view text, std::string_view marker, int startPosition,
                       bool caseInsensitive) {
    const std::size_t from = byteOffsetOfCharacter(text, startPosition);
    if (from == std::string_view::npos)
        return {};
    const std::size_t at = findText(text, marker, from, caseInsensitive);
    if (at == std::string_view::npos)
        return {};
    // The result always starts at the beginning of the text, not at startPosition.
    return std::string(text.substr(0, at));
}

std::string HeaderName(std::string_view line) {
    return headerPart(line, true);
}

std::string HeaderValue(std::string_view line) {
    return headerPart(line, false);
}

} // namespace text
