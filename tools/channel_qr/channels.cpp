/*
 * Builds the ten channel links for one product ID. channelLinks reads five host settings through
 * net::readEndpoints and fails with that error if any cannot be used. It then fills each address
 * template by joining fixed pieces with a host, the configuration values and the ID, and pairs
 * each link with the caption and level of kChannels at the same index. productIdFrom trims the
 * typed text, and it belongs before channelLinks, which inserts the ID verbatim.
 */
#include "tools/channel_qr/channels.h"

#include "net/endpoints.h"
#include "text/blanks.h"

namespace channel_qr {
namespace {

// Fixed configuration values of the channel pages: they identify the entry pages, not the user.
constexpr std::string_view kGuessYouLikeKey = "tovel.mirsak.19960318472641";
constexpr std::string_view kGoodFindsKey = "tovel.mirsak.19960318475936";
constexpr std::string_view kCoinsFromToken = "Tq7wZrPe4KdYv2HsUa9GmXo3LcBfN";

// Concatenates the pieces in order with no separator; an empty list yields an empty string.
std::string join(std::initializer_list<std::string_view> pieces) {
    std::string text;
    for (const std::string_view piece : pieces)
        text += piece;
    return text;
}

} // namespace

std::expected<ChannelLinks, net::EndpointError> channelLinks(std::string_view id) {
    using net::Endpoint;
    // readEndpoints writes each host through its pointer; none is used until the read has
    // succeeded.
    std::string h5Host, kuHost, marketHost, tmallHost, assetHost;
    const auto read = net::readEndpoints({
        {Endpoint::TaobaoH5Host, &h5Host},
        {Endpoint::TaobaoKuHost, &kuHost},
        {Endpoint::TaobaoMarketPagesHost, &marketHost},
        {Endpoint::TmallPagesHost, &tmallHost},
        {Endpoint::StaticAssetHost, &assetHost},
    });
    if (!read)
        return std::unexpected(read.error());
    // Schemes differ by channel: the second link and the last use plain http and the rest use
    // https, so the market host gets both prefixes.
    const std::string h5 = "https://" + h5Host;
    const std::string ku = "http://" + kuHost;
    const std::string market = "https://" + marketHost;
    const std::string plainMarket = "http://" + marketHost;
    const std::string tmall = "https://" + tmallHost;
    const std::string assets = "https://" + assetHost;

    // Long addresses are split into adjacent literals only to fit the line; each split is one piece.
    // NOLINTBEGIN(bugprone-suspicious-missing-comma)
    const std::array<std::string, kChannelCount> links{
        join({h5, "/awp/core/detail.htm?locate=guessitem-item&spm=a2141.1.guessitem.guessitem-152&key=",
              kGuessYouLikeKey, "&scm=1007.12286.76309.110&id=", id}),
        join({ku, "/bus?itemid=", id}),
        join({market,
              "/app/tbsearchwireless-pages/knowledge4detail/p/knowledge_detail?wh_weex=true"
              "&wx_navbar_transparent=true&id=3237671005010&_template=daily&promotion=false&scene_id="
              "&launch_id=544&item_ids=",
              id, "&rm"}),
        join({market, "/markets/qbb/index/phone?itemId=", id}),
        join({market,
              "/app/find-like/find-like/pages/index?wh_weex=true&wx_navbar_transparent=true"
              "&source=tbfootprint&appid=2016&nid=",
              id, "&data_prefetch=true&spm=a1z41.zuji3.1.0"}),
        join({tmall, "/wow/a/act/tmall/dailygroup/796/wupr?wh_pid=daily-216002&deliveryld=6022&fromToken=",
              kCoinsFromToken,
              "&implld=other_0_0_6022_0&sceneld=367&hd_from_id=100005&spm=a217e.xzrwy.1.1&item_id=", id}),
        // The template address is passed as it is, not percent-encoded; the page reads it that way.
        join({market, "/app/asr-pages/muise-cloudtheme-recommend?_mus_tpl=", assets,
              "/asr-pages/muise-cloudtheme-recommend/0.0.17/muise-cloudtheme-recommend.mus.wlm"
              "&biz=GWBK&p2seasoning=muise&spmA=icloud&spmB=gwmuise&id=1876134005001&item_id=,",
              id, "&scm=1007.10088.223771.0&spm=a2141.1.guessitemtab_1.114"}),
        join({market,
              "/app/detail-project/minidetail/pages/index?wx_navbar_hidden=true&wh_weex=true&useTpp=true"
              "&scm=1007.10088.194999.0&spm=a2141.1.guessitemtab_1.5&itemId=",
              id}),
        join({h5, "/awp/core/detail.htm?key=", kGoodFindsKey, "&id=", id,
              "&scm=2003.19.1.0&spm=a2141.7631543.1.1"
              "&track_params=%7B%22jpFeedId%22%3A%221005782866892%22%7D"}),
        join({plainMarket, "/app/mtb/questions-and-answers/pages/list/index.html?refId=", id}),
    };
    // NOLINTEND(bugprone-suspicious-missing-comma)

    ChannelLinks result;
    // Link i is paired with kChannels[i], so the template order above must follow the channel
    // order of the picture boxes.
    for (std::size_t i = 0; i < kChannelCount; ++i)
        result[i] = ChannelLink{kChannels[i].caption, kChannels[i].level, links[i]};
    return result;
}

// Only the surrounding blanks go: "  123 " becomes "123", while inner spaces stay.
std::string productIdFrom(std::string_view text) {
    return std::string(text::trimBlanks(text));
}

} // namespace channel_qr
