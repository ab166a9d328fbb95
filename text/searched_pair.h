#pragma once

// What the searches of text/search.h and text/after_last.h share, kept out of their public headers.

#include "text/ascii.h"
#include "text/utf8.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace text::detail {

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

inline bool isWholeMatch(std::string_view text, std::size_t at, std::size_t length) {
    return isCharacterBoundary(text, at) && isCharacterBoundary(text, at + length);
}

} // namespace text::detail
