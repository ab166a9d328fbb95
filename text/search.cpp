/*
 * Substring search and replacement over UTF-8 that reject hits cutting through a character. Case
 * is ignored by searching SearchedPair's folded copies, whose byte offsets equal the caller's.
 */
#include "text/search.h"

#include "text/searched_pair.h"

namespace text {

std::size_t findText(std::string_view text, std::string_view marker, std::size_t from, bool ignoreCase) {
    if (marker.empty() || from > text.size())
        return std::string_view::npos;
    const detail::SearchedPair searched(text, marker, ignoreCase);
    // A hit that splits a multi-byte character is skipped and the search retries one byte later,
    // so a later whole match is still found.
    for (std::size_t at = searched.text.find(searched.marker, from); at != std::string_view::npos;
         at = searched.text.find(searched.marker, at + 1))
        if (detail::isWholeMatch(searched.text, at, marker.size()))
            return at;
    return std::string_view::npos;
}

bool containsIgnoringCase(std::string_view haystack, std::string_view needle) {
    return findText(haystack, needle, 0, true) != std::string_view::npos;
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to, bool ignoreCase) {
    if (from.empty())
        return std::string(text);
    // Folded once for the whole text, not once per search.
    const detail::SearchedPair searched(text, from, ignoreCase);
    std::string result;
    std::size_t done = 0;
    // The pair is already folded, so it is searched case-sensitively. Each search resumes past the
    // last replacement: "aaa" with "aa" replaced by "x" gives "xa".
    for (std::size_t at = findText(searched.text, searched.marker, 0, false); at != std::string_view::npos;
         at = findText(searched.text, searched.marker, done, false)) {
        result.append(text.substr(done, at - done));
        result.append(to);
        done = at + from.size();
    }
    result.append(text.substr(done));
    return result;
}

} // namespace text
