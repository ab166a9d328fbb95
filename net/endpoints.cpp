/*
 * Resolves each endpoint (a link host, a service address or a token) from a non-empty environment
 * variable first, then from the installed settings file, then from the built-in value in
 * kEndpoints. Values from the environment or the file are checked against the syntax of their kind
 * before they are returned. The settings file is held through a shared_ptr that is swapped under a
 * mutex, so a reader keeps a consistent snapshot while setSettingsFile replaces it. A file that
 * could not be read or parsed makes every endpoint not set in the environment fail, instead of
 * falling back to its built-in value.
 */
#include "net/endpoints.h"

#include "text/ascii.h"
#include "text/url.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace net {
namespace {

// The variable doubles as the key that endpoint looks up in the settings file.
struct EndpointInfo {
    Endpoint which;
    EndpointKind kind;
    std::string_view variable;
    std::string_view defaultValue;
};

constexpr EndpointKind kLink = EndpointKind::LinkHost;
constexpr EndpointKind kService = EndpointKind::ServiceAddress;
constexpr EndpointKind kToken = EndpointKind::Token;

// allEndpoints lists the endpoints in the order of this table.
constexpr std::array kEndpoints{
    EndpointInfo{Endpoint::DouyinProductHost, kLink, "VARROW_DOUYIN_PRODUCT_HOST", "haohuo.jinritemai.com"},
    EndpointInfo{Endpoint::TaobaoItemHost, kLink, "VARROW_TAOBAO_ITEM_HOST", "item.taobao.com"},
    EndpointInfo{Endpoint::PinduoduoMobileHost, kLink, "VARROW_PINDUODUO_MOBILE_HOST",
                 "mobile.yangkeduo.com"},
    EndpointInfo{Endpoint::TaobaoH5Host, kLink, "VARROW_TAOBAO_H5_HOST", "h5.m.taobao.com"},
    EndpointInfo{Endpoint::TaobaoKuHost, kLink, "VARROW_TAOBAO_KU_HOST", "uland.taobao.com"},
    EndpointInfo{Endpoint::TaobaoMarketPagesHost, kLink, "VARROW_TAOBAO_MARKET_PAGES_HOST",
                 "market.m.taobao.com"},
    EndpointInfo{Endpoint::TmallPagesHost, kLink, "VARROW_TMALL_PAGES_HOST", "pages.tmall.com"},
    EndpointInfo{Endpoint::StaticAssetHost, kLink, "VARROW_STATIC_ASSET_HOST", "g.alicdn.com"},
    // A service the program contacts may also be given as a base URL, such as "http://127.0.0.1:8080".
    EndpointInfo{Endpoint::AiServiceHost, kService, "VARROW_AI_SERVICE_HOST", "ai-api.varrow.cn"},
    EndpointInfo{Endpoint::AiWebFrontEndHost, kLink, "VARROW_AI_WEB_HOST", "ai.varrow.cn"},
    // Placeholder tokens; a real deployment sets its own in the settings file or the environment.
    EndpointInfo{Endpoint::AiAccessToken, kToken, "VARROW_AI_ACCESS_TOKEN",
                 "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJzdWIiOiJ2YXJyb3ctdG9vbGJveCIsInR5cCI6ImFjY2VzcyJ9."
                 "dmFycm93LXRvb2xib3gtYWNjZXNz"},
    EndpointInfo{
        Endpoint::AiRefreshToken, kToken, "VARROW_AI_REFRESH_TOKEN",
        "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJzdWIiOiJ2YXJyb3ctdG9vbGJveCIsInR5cCI6InJlZnJlc2gifQ."
        "dmFycm93LXRvb2xib3gtcmVmcmVzaA"},
    EndpointInfo{Endpoint::TrackingSiteHost, kService, "VARROW_TRACKING_SITE_HOST", "www.kuaidi.varrow.cn"},
    EndpointInfo{Endpoint::NetworkTimeHost, kService, "VARROW_NETWORK_TIME_HOST", "time.varrow.cn"},
    EndpointInfo{Endpoint::TrackingApiHost, kService, "VARROW_TRACKING_API_HOST", "wl.varrow.cn"},
};

// A linear scan of the table; an enumerator with no row aborts the process.
const EndpointInfo& infoFor(Endpoint which) {
    for (const EndpointInfo& info : kEndpoints)
        if (info.which == which)
            return info;
    std::abort(); // every enumerator has a row
}

// Longer values are no address or token anyone means; refusing them keeps every request header sane.
constexpr std::size_t kMaxValueBytes = 8192;

bool isAsciiLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isPort(std::string_view digits) {
    unsigned port = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    // from_chars rejects signs and empty input, and the end check rejects trailing characters. The
    // length limit turns away zero-padded forms such as "0000080". For example, "8080" and "080"
    // pass, while "0" and "65536" fail.
    return error == std::errc{} && end == digits.data() + digits.size() && digits.size() <= 5 && port >= 1 &&
           port <= 65535;
}

// A host name or IPv4 address, or an IPv6 address in brackets, with an optional ":port".
bool isHostAndPort(std::string_view authority) {
    std::string_view host = authority;
    std::string_view port;
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        // close == 1 is the empty pair "[]".
        if (close == std::string_view::npos || close == 1)
            return false;
        const std::string_view address = authority.substr(1, close - 1);
        if (!std::ranges::all_of(address, [](char c) {
                return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') ||
                       c == ':' || c == '.';
            }))
            return false;
        const std::string_view rest = authority.substr(close + 1);
        if (rest.empty())
            return true;
        // After the bracket, nothing or ":port" may follow.
        return rest.starts_with(':') && isPort(rest.substr(1));
    }
    // The first colon splits host from port, so "a:b:c" fails because "b:c" is no port.
    if (const std::size_t colon = authority.find(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
        if (!isPort(port))
            return false;
    }
    // The host may hold ASCII letters, digits, '-', '.' and '_', and may not begin with '.' or
    // '-'.
    return !host.empty() && !host.starts_with('.') && !host.starts_with('-') &&
           std::ranges::all_of(
               host, [](char c) { return isAsciiLetterOrDigit(c) || c == '-' || c == '.' || c == '_'; });
}

bool isServiceAddress(std::string_view value) {
    std::string_view rest = value;
    if (const std::size_t scheme = value.find("://"); scheme != std::string_view::npos) {
        if (!text::startsWithIgnoringAsciiCase(value, "http://") &&
            !text::startsWithIgnoringAsciiCase(value, "https://"))
            return false;
        rest = value.substr(scheme + 3);
    }
    const std::size_t slash = rest.find('/');
    // With no slash, npos takes the whole rest as the authority.
    const std::string_view authority = rest.substr(0, slash);
    // The path after the host goes into every request as it is.
    return isHostAndPort(authority) &&
           (slash == std::string_view::npos || std::ranges::all_of(rest.substr(slash), text::isUrlCharacter));
}

// What a cookie value may hold (RFC 6265 cookie-octet).
bool isToken(std::string_view value) {
    return !value.empty() && std::ranges::all_of(value, [](char c) {
        // Comparing with ' ' and 0x7f excludes control characters, the space, DEL and bytes above
        // 0x7f, whether char is signed or not.
        return c > ' ' && c < 0x7f && c != '"' && c != ',' && c != ';' && c != '\\';
    });
}

// Saving new settings installs them while workers may be reading endpoints.
struct InstalledSettingsFile {
    std::mutex mutex;
    // Starts with a default SettingsFile, so currentSettingsFile never returns null.
    std::shared_ptr<const SettingsFile> file = std::make_shared<const SettingsFile>();
};

InstalledSettingsFile& installed() {
    // A function-local static is initialized once, on first use, even when several threads reach
    // it together.
    static InstalledSettingsFile instance;
    return instance;
}

std::shared_ptr<const SettingsFile> currentSettingsFile() {
    // The lock covers only the pointer copy; the file itself is const, and the returned pointer
    // keeps it alive after the lock is released.
    const std::lock_guard lock(installed().mutex);
    return installed().file;
}

} // namespace

SettingsFile setSettingsFile(SettingsFile file) {
    // The replacement is built before locking, so the lock is held only while the old contents are
    // copied and the pointer is swapped.
    auto replacement = std::make_shared<const SettingsFile>(std::move(file));
    const std::lock_guard lock(installed().mutex);
    // Readers still holding the old pointer keep that file alive until they drop it.
    SettingsFile previous = *installed().file;
    installed().file = std::move(replacement);
    return previous;
}

SettingsFile settingsFile() {
    return *currentSettingsFile();
}

bool isWellFormed(EndpointKind kind, std::string_view value) {
    // Empty values and values over kMaxValueBytes fail for every kind, before any syntax check.
    if (value.empty() || value.size() > kMaxValueBytes)
        return false;
    switch (kind) {
    case EndpointKind::ServiceAddress:
        return isServiceAddress(value);
    case EndpointKind::LinkHost:
        return isHostAndPort(value);
    case EndpointKind::Token:
        return isToken(value);
    }
    // Reached only with a value outside the listed kinds.
    return false;
}

std::expected<std::string, EndpointError> endpoint(Endpoint which) {
    const EndpointInfo& info = infoFor(which);
    // Turns a value that fails its syntax check into a Malformed error that names its source; the
    // file path stays empty for the environment.
    const auto checked = [&](std::string value, SettingSource source,
                             const std::string& file = {}) -> std::expected<std::string, EndpointError> {
        if (!isWellFormed(info.kind, value))
            return std::unexpected(EndpointError{EndpointError::Kind::Malformed, which, source, file});
        return value;
    };

    // The environment wins over the file and the built-in value; an empty variable counts as
    // unset.
    if (auto value = environmentValue(which))
        return checked(std::move(*value), SettingSource::Environment);

    // Holding the pointer for the whole lookup keeps the file alive even if setSettingsFile
    // replaces it meanwhile.
    const std::shared_ptr<const SettingsFile> held = currentSettingsFile();
    const SettingsFile& file = *held;
    switch (file.state) {
    case SettingsFile::State::Absent:
        break;
    case SettingsFile::State::Unreadable:
        return std::unexpected(EndpointError{EndpointError::Kind::FileUnreadable, which,
                                             SettingSource::SettingsFile, file.path});
    case SettingsFile::State::Malformed:
        return std::unexpected(EndpointError{EndpointError::Kind::FileMalformed, which,
                                             SettingSource::SettingsFile, file.path, file.fault});
    case SettingsFile::State::Read:
        if (const auto found = file.values.find(info.variable); found != file.values.end()) {
            // A key that is present but empty is an error rather than a request for the built-in
            // value.
            if (found->second.empty())
                return std::unexpected(EndpointError{EndpointError::Kind::NotSet, which,
                                                     SettingSource::SettingsFile, file.path});
            return checked(found->second, SettingSource::SettingsFile, file.path);
        }
        break;
    }
    // The built-in values are returned without a syntax check.
    return std::string(info.defaultValue);
}

std::expected<void, EndpointError>
readEndpoints(std::initializer_list<std::pair<Endpoint, std::string*>> targets) {
    // Stops at the first failure: earlier targets are already written, and later ones are left as
    // they were.
    for (const auto& [which, target] : targets) {
        auto value = endpoint(which);
        if (!value)
            return std::unexpected(std::move(value.error()));
        *target = std::move(*value);
    }
    return {};
}

std::optional<std::string> environmentValue(Endpoint which) {
    const std::string variable(infoFor(which).variable);
    if (const char* value = std::getenv(variable.c_str()); value && *value)
        return value;
    return std::nullopt;
}

std::span<const Endpoint> allEndpoints() {
    // Built once from kEndpoints, in its order.
    static constexpr auto kAll = [] {
        std::array<Endpoint, kEndpoints.size()> all{};
        for (std::size_t i = 0; i < kEndpoints.size(); ++i)
            all[i] = kEndpoints[i].which;
        return all;
    }();
    return kAll;
}

std::string_view environmentVariable(Endpoint which) {
    return infoFor(which).variable;
}

std::string_view builtInValue(Endpoint which) {
    return infoFor(which).defaultValue;
}

EndpointKind endpointKind(Endpoint which) {
    return infoFor(which).kind;
}

} // namespace net
