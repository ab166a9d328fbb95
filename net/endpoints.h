#pragma once

#include "net/settings_file.h"

#include <expected>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace net {

/// Every outside host and fixed token the toolbox uses, in one place.
enum class Endpoint {
    // Marketplace product pages (links the user opens; never contacted by the program).
    DouyinProductHost,
    TaobaoItemHost,
    PinduoduoMobileHost,
    // Taobao and Tmall channel pages.
    TaobaoH5Host,
    TaobaoKuHost,
    TaobaoMarketPagesHost,
    TmallPagesHost,
    StaticAssetHost,
    // AI writing assistant: the completion service, its web front end and the two fixed tokens.
    AiServiceHost,
    AiWebFrontEndHost,
    AiAccessToken,
    AiRefreshToken,
    // Parcel tracking: interface 1 (tracking site), its network-time page, interface 2.
    TrackingSiteHost,
    NetworkTimeHost,
    TrackingApiHost,
};

/// What kind of value an endpoint holds, which decides what a well-formed value looks like.
enum class EndpointKind {
    ServiceAddress, ///< a service the program contacts: a host, or a base URL with scheme and port
    LinkHost,       ///< a host put into links after a fixed scheme: host and optional port only
    Token,          ///< a token sent in a cookie: visible ASCII without blanks, quotes, ',', ';' or '\'
};

/// The user's settings file as the program read it: the same keys as the environment variables, such as
/// "VARROW_AI_SERVICE_HOST".
struct SettingsFile {
    enum class State {
        Absent,     ///< there is no file: every value falls back to its built-in default
        Read,       ///< the file was read; `values` holds what it sets
        Unreadable, ///< the file exists but cannot be read (permissions, not a regular file, too large)
        Malformed,  ///< the file's text cannot be trusted (`fault` says where): none of its values is used
    };
    State state = State::Absent;
    std::string path{}; ///< where the file is, as the user finds it (UTF-8)
    SettingsValues values{};
    SettingsFileFault fault{}; ///< why it is Malformed
};

/// Installs the settings file the endpoints fall back to after the environment: at start-up, and again
/// when the user has saved new settings. Returns the one installed before (tests put it back).
SettingsFile setSettingsFile(SettingsFile file);

/// The settings file installed now.
SettingsFile settingsFile();

/// Where a value was taken from.
enum class SettingSource { Environment, SettingsFile, BuiltIn };

/// Why an endpoint's value cannot be used.
struct EndpointError {
    enum class Kind {
        NotSet,         ///< the settings file sets it to nothing
        Malformed,      ///< the value is not well-formed for its kind
        FileUnreadable, ///< no environment variable, and the settings file cannot be read
        FileMalformed,  ///< no environment variable, and the settings file's text cannot be trusted
    };
    Kind kind = Kind::Malformed;
    Endpoint which = Endpoint::AiServiceHost;
    SettingSource source = SettingSource::BuiltIn;
    std::string settingsFile{};    ///< the settings file's path, when the value (or the failure) is its
    SettingsFileFault fileFault{}; ///< where the settings file goes wrong, for FileMalformed

    bool operator==(const EndpointError&) const = default;
};

/// The endpoint's value: its environment variable when set and not empty, else the settings file's
/// value when the file has the key, else the built-in default; an error when that value is not usable.
std::expected<std::string, EndpointError> endpoint(Endpoint which);

/// Sets each string to its endpoint's value, in order; the error of the first that cannot be used.
std::expected<void, EndpointError>
readEndpoints(std::initializer_list<std::pair<Endpoint, std::string*>> targets);

/// The environment variable (and settings key) that overrides the endpoint, such as
/// "VARROW_TAOBAO_ITEM_HOST".
std::string_view environmentVariable(Endpoint which);

/// The environment variable's value when it is set and not empty: it then overrides the settings file.
std::optional<std::string> environmentValue(Endpoint which);

/// Every endpoint, in the order of the enumeration (products, channels, AI, tracking).
std::span<const Endpoint> allEndpoints();

/// The value the program uses when nothing overrides it.
std::string_view builtInValue(Endpoint which);

EndpointKind endpointKind(Endpoint which);

/// Whether `value` is well-formed for an endpoint of `kind`.
bool isWellFormed(EndpointKind kind, std::string_view value);

} // namespace net
