/*
 * Turns endpoint, settings-file, save and service failures into the user's Chinese messages.
 * endpointErrorText and serviceErrorText pick a wording from the error's kind and add the
 * endpoint's or service's name. For a bad setting they also say where to mend it (whereSet) and,
 * for a malformed value, the expected form. blamesSetting tells callers which service errors point
 * at a setting. Messages name keys, paths and statuses but never an endpoint's value, and a
 * redirect target appears only through shownAddress.
 */
#include "net/service_messages.h"

#include "platform/file_messages.h"
#include "text/ascii.h"

#include <algorithm>

namespace net {

std::string_view expectedForm(EndpointKind kind) {
    switch (kind) {
    case EndpointKind::ServiceAddress:
        return "应为主机名，或以 http:// 或 https:// 开头的地址，例如 www.example.com 或 "
               "https://www.example.com:8443";
    case EndpointKind::LinkHost:
        return "应为主机名（可带端口），不带 https:// 也不带路径，例如 item.taobao.com";
    case EndpointKind::Token:
        return "令牌应为一串字母、数字和符号，不能有空格、中文、引号、逗号、分号或反斜杠";
    }
    // Reached only for a kind outside the enumeration, since every case returns; the caller then
    // gets an empty hint.
    return {};
}

namespace {

// "设置文件“…”中的 KEY" or "环境变量 KEY": where the user mends the value.
std::string whereSet(const EndpointError& error) {
    // The same key names both the environment variable and the settings-file entry. Any source
    // other than Environment, BuiltIn included, is worded as the settings file, using
    // error.settingsFile as given.
    const std::string key(environmentVariable(error.which));
    if (error.source == SettingSource::Environment)
        return "环境变量 " + key;
    return "设置文件“" + error.settingsFile + "”中的 " + key;
}

// 401 and 403 point at the token, 404 at the address, 429 asks to wait, and 500–599 blame the
// service. Any other status, such as 400 or a 3xx, gets only a plain retry; blamesSetting must
// stay in step with this.
std::string statusHint(int status) {
    if (status == 401 || status == 403)
        return "访问令牌可能无效或已过期。";
    if (status == 404)
        return "服务上没有这个地址，请检查设置的地址。";
    if (status == 429)
        return "请求太频繁，请稍后再试。";
    if (status >= 500 && status <= 599)
        return "服务暂时出了问题，请稍后再试。";
    return "请稍后再试。";
}

// A server's address is shown as far as it helps, with nothing in it that could break the message.
std::string shownAddress(std::string_view address) {
    // Example: a 250-byte address is cut at 200. If byte 200 is a UTF-8 continuation byte
    // (10xxxxxx), the cut steps back to that character's lead byte, so the character is dropped
    // whole, and "…" marks the cut.
    std::size_t cut = std::min<std::size_t>(address.size(), 200);
    while (cut > 0 && cut < address.size() && (static_cast<unsigned char>(address[cut]) & 0xC0) == 0x80)
        --cut; // never in the middle of a character
    std::string shown;
    for (const char c : address.substr(0, cut))
        shown += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
    return cut < address.size() ? shown + "…" : shown;
}

std::string refusedRedirectText(const std::string& service, std::string_view target) {
    const std::string asked = service + "要求转到“" + shownAddress(target) + "”，";
    // Any target starting with "http:", in any letter case, is worded as a downgrade; anything
    // else, such as another scheme or a relative path, is worded as not an http(s) address.
    if (text::startsWithIgnoringAsciiCase(target, "http:"))
        return asked + "这会从加密的 https 降为不加密的 http，所以没有前往。";
    return asked + "这不是 http:// 或 https:// 地址，所以没有前往。";
}

} // namespace

// True exactly for the failures whose serviceErrorText asks the user to check the address or
// token: statuses 401, 403 and 404, Unreachable and BadAddress. Certificate, TimedOut and the rest
// stay false.
bool blamesSetting(const ServiceError& error) {
    switch (error.failure) {
    case WebFailure::None:
        return error.status == 401 || error.status == 403 || error.status == 404;
    case WebFailure::Unreachable:
    case WebFailure::BadAddress:
        return true;
    default:
        return false;
    }
}

std::string settingsFileFaultText(const SettingsFileFault& fault) {
    // fault.line is the 1-based number parseSettingsText reports. NotText names the line holding a
    // control byte; any other kind is worded as a line that is neither comment, section nor
    // setting.
    const std::string line = "第 " + std::to_string(fault.line) + " 行";
    if (fault.kind == SettingsFileFault::Kind::NotText)
        return "它不是文本文件（" + line + "有控制字符）";
    return line + "既不是以分号或 # 开头的注释、[节名]，也不是“名称=值”";
}

std::string serviceName(Service service) {
    switch (service) {
    case Service::AiService:
        return "AI服务";
    case Service::TrackingSite:
        return "快递查询接口1";
    case Service::NetworkTime:
        return "网络时间页面";
    case Service::TrackingApi:
        return "快递查询接口2";
    }
    return {};
}

// Every wording says nothing was saved. BadValue names the setting but never its value.
std::string settingsSaveErrorText(const SettingsSaveError& error, const std::filesystem::path& file) {
    const std::string shown = platform::shownPath(file);
    using Kind = SettingsSaveError::Kind;
    switch (error.kind) {
    case Kind::FileUnreadable:
        return "设置没有保存：无法读取设置文件“" + shown +
               "”，不知道里面写了什么，所以不覆盖它。请确认它是可以读取的普通文本文件，或删除它后再保存。";
    case Kind::FileMalformed:
        return "设置没有保存：设置文件“" + shown + "”的格式有误（" + settingsFileFaultText(error.fault) +
               "），为了不覆盖您写的内容，没有改动它。请先改正或删除它。";
    case Kind::BadValue:
        return "设置没有保存：" + error.name +
               " 的值含有换行、控制字符或首尾的空格，写进文件后读出来会不一样。";
    case Kind::CannotWrite:
        return "设置没有保存。" + platform::fileErrorText(error.fileError, file);
    }
    return {};
}

std::string endpointName(Endpoint which) {
    switch (which) {
    case Endpoint::DouyinProductHost:
        return "抖店商品链接的主机";
    case Endpoint::TaobaoItemHost:
        return "淘宝商品链接的主机";
    case Endpoint::PinduoduoMobileHost:
        return "拼多多商品链接的主机";
    case Endpoint::TaobaoH5Host:
        return "淘系渠道手机网页的主机";
    case Endpoint::TaobaoKuHost:
        return "淘系渠道链接的主机";
    case Endpoint::TaobaoMarketPagesHost:
        return "淘系渠道活动页的主机";
    case Endpoint::TmallPagesHost:
        return "天猫渠道页的主机";
    case Endpoint::StaticAssetHost:
        return "渠道页静态资源的主机";
    case Endpoint::AiServiceHost:
        return "AI服务的地址";
    case Endpoint::AiWebFrontEndHost:
        return "AI服务网页的主机";
    case Endpoint::AiAccessToken:
        return "AI服务的访问令牌";
    case Endpoint::AiRefreshToken:
        return "AI服务的刷新令牌";
    case Endpoint::TrackingSiteHost:
        return "快递查询接口1的地址";
    case Endpoint::NetworkTimeHost:
        return "网络时间页面的地址";
    case Endpoint::TrackingApiHost:
        return "快递查询接口2的地址";
    }
    return {};
}

std::string endpointErrorText(const EndpointError& error) {
    const std::string name = endpointName(error.which);
    using Kind = EndpointError::Kind;
    switch (error.kind) {
    // NotSet and Malformed point at the variable or file entry to mend. The two file kinds use
    // error.settingsFile directly, because no environment variable was set.
    case Kind::NotSet:
        return name + "没有设置：" + whereSet(error) + " 是空的。请填写它，或删去这一行以使用内置的值。";
    case Kind::Malformed:
        return name + "设置得不对（" + whereSet(error) + "）：" +
               std::string(expectedForm(endpointKind(error.which))) + "。";
    case Kind::FileUnreadable:
        return "无法读取设置文件“" + error.settingsFile + "”，因此不知道" + name +
               "。请确认它是可以读取的普通文本文件，或删除它以使用内置的值。";
    case Kind::FileMalformed:
        return "设置文件“" + error.settingsFile + "”的格式有误：" + settingsFileFaultText(error.fileFault) +
               "，因此不知道" + name + "。请改正或删除它。";
    }
    return {};
}

std::string serviceErrorText(std::string_view service, const ServiceError& error) {
    const std::string name(service);
    switch (error.failure) {
    case WebFailure::None:
        return name + "返回了错误（状态码 " + std::to_string(error.status) + "）：" +
               statusHint(error.status);
    case WebFailure::TimedOut:
        return name + "没有在规定的时间内回答，请稍后再试。";
    case WebFailure::Unreachable:
        return "无法连接" + name + "：找不到它的地址，或连接被拒绝。请检查网络和设置的地址。";
    case WebFailure::Certificate:
        return name + "的证书未通过验证，连接已被拒绝。";
    case WebFailure::BadAddress:
        return name + "的地址无效，请检查设置的地址。";
    case WebFailure::RefusedRedirect:
        return refusedRedirectText(name, error.redirectTarget);
    case WebFailure::TooLarge:
        return name + "的回答太大，无法读取。";
    case WebFailure::BadAnswer:
        return name + "的回答无法读取（不完整或格式不对）。";
    case WebFailure::Other:
        return "与" + name + "通信时出错，请稍后再试。";
    // A stopped request leaves the switch and yields the empty string, which callers take as
    // nothing to show.
    case WebFailure::Stopped:
        break;
    }
    return {};
}

} // namespace net
