#include "tools/links/marketplace.h"

#include "net/endpoints.h"

#include <optional>

namespace links {

std::string LinkTemplate::linkFor(std::string_view id) const {
    std::string link;
    appendLink(link, id);
    return link;
}

void LinkTemplate::appendLink(std::string& out, std::string_view id) const {
    // One reservation covers prefix, ID and suffix, so the three appends below never reallocate.
    out.reserve(out.size() + prefix.size() + id.size() + suffix.size());
    out += prefix;
    out += id;
    out += suffix;
}

namespace {

struct MarketplaceLinks {
    net::Endpoint host;
    std::string_view pathAndQuery; ///< before the ID
    std::string_view suffix;       ///< after the ID
};

std::optional<MarketplaceLinks> linksOf(Marketplace marketplace) {
    switch (marketplace) {
    case Marketplace::Douyin:
        return MarketplaceLinks{net::Endpoint::DouyinProductHost,
                                "/views/product/detail?id=", "&origin_type=604"};
    case Marketplace::Taobao:
        return MarketplaceLinks{net::Endpoint::TaobaoItemHost, "/item.htm?id=", ""};
    case Marketplace::Pinduoduo:
        return MarketplaceLinks{net::Endpoint::PinduoduoMobileHost, "/goods.html?goods_id=", ""};
    case Marketplace::Jd:
    case Marketplace::Alibaba1688:
        break;
    }
    return std::nullopt;
}

} // namespace

bool hasProductLinks(Marketplace marketplace) {
    return linksOf(marketplace).has_value();
}

std::expected<LinkTemplate, net::EndpointError> linkTemplateFor(Marketplace marketplace) {
    // For JD or 1688 value() throws std::bad_optional_access.
    const MarketplaceLinks links = linksOf(marketplace).value(); // callers ask hasProductLinks() first
    const auto host = net::endpoint(links.host);
    if (!host)
        return std::unexpected(host.error());
    return LinkTemplate{"https://" + *host + std::string(links.pathAndQuery), std::string(links.suffix)};
}

} // namespace links
