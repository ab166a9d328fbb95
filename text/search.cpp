#include "text/search.h"

#include "text/ascii.h"
#include "text/utf8.h"

namespace text {
namespace {

// The text and marker a search compares: ASCII-folded copies when case is ignored, else the caller's
// own. Folding keeps byte positions, so what is found indexes the caller's text.
class SearchedPair {
public:
    SearchedPair(std::string_view text, std::string_view marker, bool ignoreCase)
        : m_loweredText(ignoreCase ? asciiLower(text) : std::string()),
          m_loweredMarker(ignoreCase ? asciiLower(marker) : std::string()),
          text(ignoreCase ? std::string_view(m_loweredText) : text),
          marker(ignoreCase ? std::string_view(m_loweredMarker) : marker) {}
    SearchedPair(const SearchedPair&) = delete; // the views point into this object
    SearchedPair& operator=(const SearchedPair&) = delete;

private:
    std::string m_loweredText;
    std::string m_loweredMarker;

public:
    const std::string_view text;
    const std::string_view marker;
};

bool isWholeMatch(std::string_view text, std::size_t at, std::size_t length) {
    return isCharacterBoundary(text, at) && isCharacterBoundary(text, at + length);
}

} // namespace

std::size_t findText(std::string_view text, std::string_view marker, std::size_t from, bool ignoreCase) {
    if (marker.empty() || from > text.size())
        return std::string_view::npos;
    const SearchedPair searched(text, marker, ignoreCase);
    for (std::size_t at = searched.text.find(searched.marker, from); at != std::string_view::npos;
         at = searched.text.find(searched.marker, at + 1))
        if (isWholeMatch(searched.text, at, marker.size()))
            return at;
    return std::string_view::npos;
}

std::size_t findLastText(std::string_view text, std::string_view marker, bool ignoreCase) {
    if (marker.empty() || marker.size() > text.size())
        return std::string_view::npos;
    const SearchedPair searched(text, marker, ignoreCase);
    for (std::size_t at = searched.text.rfind(searched.marker); at != std::string_view::npos;
         at = at == 0 ? std::string_view::npos : searched.text.rfind(searched.marker, at - 1))
        if (isWholeMatch(searched.text, at, marker.size()))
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
    const SearchedPair searched(text, from, ignoreCase);
    std::string result;
    std::size_t done = 0;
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
