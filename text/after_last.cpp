/*
 * Finds the last occurrence of a marker in UTF-8 text that lies on character boundaries, and
 * returns what follows it. Candidates come from rfind on a possibly case-folded pair.
 */
#include "text/after_last.h"

#include "text/searched_pair.h"

namespace text {

std::size_t findLastText(std::string_view text, std::string_view marker, bool ignoreCase) {
    if (marker.empty() || marker.size() > text.size())
        return std::string_view::npos;
    const detail::SearchedPair searched(text, marker, ignoreCase);
    // A candidate that fails the boundary check makes rfind restart one byte before it. At 0 the
    // loop stops, since at - 1 would wrap around.
    for (std::size_t at = searched.text.rfind(searched.marker); at != std::string_view::npos;
         at = at == 0 ? std::string_view::npos : searched.text.rfind(searched.marker, at - 1))
        if (detail::isWholeMatch(searched.text, at, marker.size()))
            return at;
    return std::string_view::npos;
}

std::string TextAfterLast(std::string_view text, std::string_view marker, bool caseInsensitive) {
    const std::size_t at = findLastText(text, marker, caseInsensitive);
    if (at == std::string_view::npos)
        return {};
    return std::string(text.substr(at + marker.size()));
}

} // namespace text
