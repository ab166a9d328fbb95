/*
 * Checks bytes a URL may carry unescaped and builds base URLs by adding a missing scheme.
 */
#include "text/url.h"

namespace text {

bool isUrlCharacter(char c) {
    constexpr std::string_view kMustBeEscaped = "\"<>\\^`{|}";
    const auto byte = static_cast<unsigned char>(c);
    return byte > 0x20 && byte < 0x7F && kMustBeEscaped.find(c) == std::string_view::npos;
}

std::string baseUrl(std::string_view hostOrUrl, std::string_view defaultScheme) {
    std::string url;
    if (hostOrUrl.find("://") == std::string_view::npos) {
        url = defaultScheme;
        url += "://";
    }
    url += hostOrUrl;
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    return url;
}

} // namespace text
