#include "text/url.h"

namespace text {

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
