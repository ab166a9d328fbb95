/*
 * Checks the Chinese texts shown for failures. serviceErrorText covers a service's ServiceError,
 * blamesSetting decides whether a message offers the settings, endpointErrorText covers an
 * EndpointError, and settingsSaveErrorText covers a refused save. The expected texts are whole
 * strings, so any change in wording means updating these tables. One test also requires every
 * endpoint and service name to be non-empty and free of ASCII letters other than "AI".
 */
#include "net/service_messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace {

using net::Endpoint;
using net::EndpointError;
using net::ServiceError;
using net::SettingSource;
using net::WebFailure;

// Erases every occurrence of allowed from a copy of text, then looks for any ASCII letter left.
// For example, "AI服务" with "AI" leaves "服务" and gives false, while "API服务" contains no "AI" and
// gives true. The empty check is needed because find("") always matches at 0 and erasing nothing
// would loop forever.
bool hasAsciiLetterOutside(const std::string& text, const std::string& allowed) {
    std::string rest = text;
    for (std::size_t at; !allowed.empty() && (at = rest.find(allowed)) != std::string::npos;)
        rest.erase(at, allowed.size());
    return std::ranges::any_of(rest, [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

TEST(ServiceErrorText, EveryWayARequestFailsIsSaidInChinese) {
    struct Case {
        ServiceError error;
        std::string text;
    };
    const Case cases[] = {
        {ServiceError{WebFailure::None, 401},
         "快递查询接口2返回了错误（状态码 401）：访问令牌可能无效或已过期。"},
        {ServiceError{WebFailure::None, 403},
         "快递查询接口2返回了错误（状态码 403）：访问令牌可能无效或已过期。"},
        {ServiceError{WebFailure::None, 404},
         "快递查询接口2返回了错误（状态码 404）：服务上没有这个地址，请检查设置的地址。"},
        {ServiceError{WebFailure::None, 429},
         "快递查询接口2返回了错误（状态码 429）：请求太频繁，请稍后再试。"},
        {ServiceError{WebFailure::None, 503},
         "快递查询接口2返回了错误（状态码 503）：服务暂时出了问题，请稍后再试。"},
        {ServiceError{WebFailure::None, 302}, "快递查询接口2返回了错误（状态码 302）：请稍后再试。"},
        {ServiceError{WebFailure::TimedOut, 0}, "快递查询接口2没有在规定的时间内回答，请稍后再试。"},
        {ServiceError{WebFailure::Unreachable, 0},
         "无法连接快递查询接口2：找不到它的地址，或连接被拒绝。请检查网络和设置的地址。"},
        {ServiceError{WebFailure::Certificate, 0}, "快递查询接口2的证书未通过验证，连接已被拒绝。"},
        {ServiceError{WebFailure::BadAddress, 0}, "快递查询接口2的地址无效，请检查设置的地址。"},
        {ServiceError{WebFailure::TooLarge, 0}, "快递查询接口2的回答太大，无法读取。"},
        {ServiceError{WebFailure::BadAnswer, 0}, "快递查询接口2的回答无法读取（不完整或格式不对）。"},
        {ServiceError{WebFailure::Other, 0}, "与快递查询接口2通信时出错，请稍后再试。"},
        // Stopped on purpose (the window closed, a newer query): nothing to tell.
        {ServiceError{WebFailure::Stopped, 0}, ""},
        // A redirect the client refused: what the server asked for, which is no setting's fault.
        {ServiceError{WebFailure::RefusedRedirect, 0, "ftp://files.test/单号.txt"},
         "快递查询接口2要求转到“ftp://files.test/单号.txt”，这不是 http:// 或 https:// 地址，所以没有前往。"},
        {ServiceError{WebFailure::RefusedRedirect, 0, "HTTP://plain.test/"},
         "快递查询接口2要求转到“HTTP://plain.test/”，这会从加密的 https 降为不加密的 http，所以没有前往。"},
        {ServiceError{WebFailure::RefusedRedirect, 0, "gopher://a\x1b[2J\tb/" + std::string(300, 'x')},
         "快递查询接口2要求转到“gopher://a?[2J?b/" + std::string(183, 'x') +
             "…”，这不是 http:// 或 https:// 地址，所以没有前往。"},
    };
    // The streamed failure number only labels a mismatch.
    for (const Case& c : cases)
        EXPECT_EQ(net::serviceErrorText("快递查询接口2", c.error), c.text)
            << static_cast<int>(c.error.failure);
}

// Only Unreachable, BadAddress and statuses 401, 403 and 404 may come from a wrong address or
// token. Server errors, throttling, timeouts, certificates, refused redirects and Stopped do not.
TEST(ServiceErrorText, OnlyFailuresThatMayBeASettingsFaultOfferTheSettings) {
    struct Case {
        ServiceError error;
        bool blamesSetting;
    };
    const Case cases[] = {
        {ServiceError{WebFailure::Unreachable, 0}, true},
        {ServiceError{WebFailure::BadAddress, 0}, true},
        {ServiceError{WebFailure::None, 401}, true},
        {ServiceError{WebFailure::None, 403}, true},
        {ServiceError{WebFailure::None, 404}, true},
        {ServiceError{WebFailure::None, 500}, false},
        {ServiceError{WebFailure::None, 429}, false},
        {ServiceError{WebFailure::TimedOut, 0}, false},
        {ServiceError{WebFailure::Certificate, 0}, false},
        {ServiceError{WebFailure::RefusedRedirect, 0, "ftp://x/"}, false},
        {ServiceError{WebFailure::Stopped, 0}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(net::blamesSetting(c.error), c.blamesSetting)
            << static_cast<int>(c.error.failure) << " " << c.error.status;
        // A message that offers the settings also tells the user to check them.
        if (c.blamesSetting) {
            // A blamed failure's text must mention either the set address or the token. A new
            // failure that blamesSetting accepts therefore needs wording that contains one of
            // them.
            const std::string text = net::serviceErrorText("AI服务", c.error);
            EXPECT_TRUE(text.find("设置的地址") != std::string::npos ||
                        text.find("令牌") != std::string::npos)
                << text;
        }
    }
}

// Each text names the endpoint in Chinese and says where the value came from: the quoted file
// path, or the environment variable without a path. It then gives the variable and, for a
// malformed value, the expected form with an example. A FileMalformed text carries the fault's
// line number and tells BadLine from NotText.
TEST(ServiceErrorText, ASettingThatCannotBeUsedNamesWhereToMendIt) {
    const std::string file = "/home/店主/.config/varrow-toolbox/服务设置.ini";
    struct Case {
        EndpointError error;
        const char* text;
    };
    const Case cases[] = {
        {{EndpointError::Kind::NotSet, Endpoint::AiAccessToken, SettingSource::SettingsFile, file},
         "AI服务的访问令牌没有设置：设置文件“/home/店主/.config/varrow-toolbox/服务设置.ini”中的 "
         "VARROW_AI_ACCESS_TOKEN 是空的。请填写它，或删去这一行以使用内置的值。"},
        {{EndpointError::Kind::Malformed, Endpoint::TaobaoItemHost, SettingSource::SettingsFile, file},
         "淘宝商品链接的主机设置得不对（设置文件“/home/店主/.config/varrow-toolbox/服务设置.ini”中的 "
         "VARROW_TAOBAO_ITEM_HOST）：应为主机名（可带端口），不带 https:// 也不带路径，例如 "
         "item.taobao.com。"},
        {{EndpointError::Kind::Malformed, Endpoint::AiServiceHost, SettingSource::Environment},
         "AI服务的地址设置得不对（环境变量 VARROW_AI_SERVICE_HOST）：应为主机名，或以 http:// 或 https:// "
         "开头的地址，例如 www.example.com 或 https://www.example.com:8443。"},
        {{EndpointError::Kind::FileUnreadable, Endpoint::TrackingSiteHost, SettingSource::SettingsFile, file},
         "无法读取设置文件“/home/店主/.config/varrow-toolbox/服务设置.ini”，因此不知道快递查询接口1的地址。"
         "请确认它是可以读取的普通文本文件，或删除它以使用内置的值。"},
        {{EndpointError::Kind::FileMalformed,
          Endpoint::TmallPagesHost,
          SettingSource::SettingsFile,
          file,
          {net::SettingsFileFault::Kind::BadLine, 3}},
         "设置文件“/home/店主/.config/varrow-toolbox/服务设置.ini”的格式有误：第 3 行既不是以分号或 # "
         "开头的注释、"
         "[节名]，也不是“名称=值”，因此不知道天猫渠道页的主机。请改正或删除它。"},
        {{EndpointError::Kind::FileMalformed,
          Endpoint::AiServiceHost,
          SettingSource::SettingsFile,
          file,
          {net::SettingsFileFault::Kind::NotText, 1}},
         "设置文件“/home/店主/.config/varrow-toolbox/服务设置.ini”的格式有误：它不是文本文件（第 1 "
         "行有控制字符），"
         "因此不知道AI服务的地址。请改正或删除它。"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(net::endpointErrorText(c.error), c.text);
}

TEST(ServiceErrorText, EveryEndpointAndServiceHasAChineseName) {
    // Both loops run over the lists the module itself exports, so a new endpoint or service is
    // checked without editing this test.
    for (const Endpoint which : net::allEndpoints()) {
        const std::string name = net::endpointName(which);
        EXPECT_FALSE(name.empty()) << static_cast<int>(which);
        EXPECT_FALSE(hasAsciiLetterOutside(name, "AI")) << name;
    }
    for (const net::Service service : net::kServices) {
        const std::string name = net::serviceName(service);
        EXPECT_FALSE(name.empty()) << static_cast<int>(service);
        EXPECT_FALSE(hasAsciiLetterOutside(name, "AI")) << name;
    }
}

// The path is passed apart from the error, and each case sets only the fields its kind uses. The
// other fields keep their defaults through the designated initialisers. CannotWrite with a
// ReadOnly file error gets the read-only wording.
TEST(ServiceErrorText, ASaveThatWasRefusedSaysWhyAndThatNothingChanged) {
    using Kind = net::SettingsSaveError::Kind;
    // Built from a u8 literal, so the Chinese name never passes through the narrow encoding before
    // it is shown in the message.
    const std::filesystem::path file =
        std::filesystem::path(u8"/home/店主/.config/varrow-toolbox/服务设置.ini");
    struct Case {
        net::SettingsSaveError error;
        const char* text;
    };
    const Case cases[] = {
        {{.kind = Kind::FileUnreadable},
         "设置没有保存：无法读取设置文件“/home/店主/.config/varrow-toolbox/"
         "服务设置.ini”，不知道里面写了什么，"
         "所以不覆盖它。请确认它是可以读取的普通文本文件，或删除它后再保存。"},
        {{.kind = Kind::FileMalformed, .fault = {net::SettingsFileFault::Kind::BadLine, 4}},
         "设置没有保存：设置文件“/home/店主/.config/varrow-toolbox/服务设置.ini”的格式有误（第 4 "
         "行既不是以分号或 # 开头的注释、[节名]，也不是“名称="
         "值”），为了不覆盖您写的内容，没有改动它。请先改正或删除它。"},
        {{.kind = Kind::BadValue, .name = "VARROW_AI_ACCESS_TOKEN"},
         "设置没有保存：VARROW_AI_ACCESS_TOKEN "
         "的值含有换行、控制字符或首尾的空格，写进文件后读出来会不一样。"},
        {{.kind = Kind::CannotWrite, .fileError = {platform::FileError::Kind::ReadOnly, EACCES}},
         "设置没有保存。文件“/home/店主/.config/varrow-toolbox/服务设置.ini”是只读的，没有替换它。"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(net::settingsSaveErrorText(c.error, file), c.text);
}

} // namespace
