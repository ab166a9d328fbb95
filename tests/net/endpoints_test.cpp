/*
 * Checks how net::endpoint picks each Endpoint's value. A non-empty environment variable wins over
 * a settings file installed through SettingsFileGuard, and the file wins over net::builtInValue.
 * EnvironmentGuard and SettingsFileGuard set the state every lookup reads, so each test builds its
 * guards before it calls net::endpoint. Failures are compared as whole EndpointError values: kind,
 * endpoint, source, file path and, for a malformed file, the line fault. The last two tests check
 * the well-formedness rules of each EndpointKind, on the built-in values and on a table of good
 * and bad values.
 */
#include "net/endpoints.h"

#include "environment_guard.h"
#include "settings_file_guard.h"

#include <gtest/gtest.h>

namespace {

using net::Endpoint;
using net::EndpointError;
using net::EndpointKind;
using net::SettingsFile;
using net::SettingSource;

// Wraps the given pairs as a file that was read without trouble. Every error that comes from such
// a file therefore carries this same path, which ValuesThatCannotBeUsedAreErrorsNamingTheirSource
// repeats in its expectations.
SettingsFile readFile(net::SettingsValues values) {
    return {SettingsFile::State::Read, "/home/店主/.config/varrow-toolbox/服务设置.ini", std::move(values)};
}

TEST(Endpoints, EnvironmentThenSettingsFileThenBuiltInDefault) {
    // std::nullopt starts the test with the variable unset, so the first lookup falls through to
    // the built-in value.
    EnvironmentGuard variable{"VARROW_AI_SERVICE_HOST", std::nullopt};
    EXPECT_EQ(net::endpoint(Endpoint::AiServiceHost).value(), net::builtInValue(Endpoint::AiServiceHost));

    // From here the file supplies the host, but only for the key it lists.
    SettingsFileGuard file{readFile({{"VARROW_AI_SERVICE_HOST", "https://ai.file.test:8443"}})};
    EXPECT_EQ(net::endpoint(Endpoint::AiServiceHost).value(), "https://ai.file.test:8443");
    // Keys the file does not have keep their defaults.
    EXPECT_EQ(net::endpoint(Endpoint::AiAccessToken).value(), net::builtInValue(Endpoint::AiAccessToken));

    // A non-empty variable overrides the file's value for the same key.
    variable.set("http://127.0.0.1:8080");
    EXPECT_EQ(net::endpoint(Endpoint::AiServiceHost).value(), "http://127.0.0.1:8080");
    // An empty variable counts as unset, as in a shell.
    variable.set("");
    // The file is still installed, so the cleared variable falls back to the file's value and not
    // to the built-in one.
    EXPECT_EQ(net::endpoint(Endpoint::AiServiceHost).value(), "https://ai.file.test:8443");
}

// Each unusable file value yields an error with source SettingsFile and the file's path. A host
// with a path is Malformed for a link host. An empty token is NotSet rather than Malformed. The
// refresh token's value is Malformed.
TEST(Endpoints, ValuesThatCannotBeUsedAreErrorsNamingTheirSource) {
    EnvironmentGuard host{"VARROW_TAOBAO_ITEM_HOST", std::nullopt};
    EnvironmentGuard token{"VARROW_AI_ACCESS_TOKEN", std::nullopt};
    EnvironmentGuard refresh{"VARROW_AI_REFRESH_TOKEN", std::nullopt};
    const std::string path = "/home/店主/.config/varrow-toolbox/服务设置.ini";
    SettingsFileGuard file{readFile({{"VARROW_TAOBAO_ITEM_HOST", "item.taobao.com/x"},
                                     {"VARROW_AI_ACCESS_TOKEN", ""},
                                     {"VARROW_AI_REFRESH_TOKEN", "@Variant(\\0\\0)"}})};

    EXPECT_EQ(net::endpoint(Endpoint::TaobaoItemHost).error(),
              (EndpointError{EndpointError::Kind::Malformed, Endpoint::TaobaoItemHost,
                             SettingSource::SettingsFile, path}));
    EXPECT_EQ(net::endpoint(Endpoint::AiAccessToken).error(),
              (EndpointError{EndpointError::Kind::NotSet, Endpoint::AiAccessToken,
                             SettingSource::SettingsFile, path}));
    EXPECT_EQ(net::endpoint(Endpoint::AiRefreshToken).error(),
              (EndpointError{EndpointError::Kind::Malformed, Endpoint::AiRefreshToken,
                             SettingSource::SettingsFile, path}));

    // Once the variable is set, even to a bad value, it replaces the file's value. The error then
    // names Environment and carries no file path.
    host.set("item taobao com");
    EXPECT_EQ(net::endpoint(Endpoint::TaobaoItemHost).error(),
              (EndpointError{EndpointError::Kind::Malformed, Endpoint::TaobaoItemHost,
                             SettingSource::Environment}));
}

TEST(Endpoints, AFileThatCannotBeReadOrParsedIsNeverHalfUsed) {
    EnvironmentGuard site{"VARROW_TRACKING_SITE_HOST", std::nullopt};
    EnvironmentGuard api{"VARROW_TRACKING_API_HOST", "http://127.0.0.1:9"};
    const net::SettingsFileFault fault{net::SettingsFileFault::Kind::BadLine, 7};
    // In both states the file lists a site host, yet the lookup must fail instead of returning
    // "kd.test". The same fault is passed each time, but only the Malformed state is expected to
    // carry it into the error.
    for (const auto state : {SettingsFile::State::Unreadable, SettingsFile::State::Malformed}) {
        SettingsFileGuard file{
            SettingsFile{state, "/tmp/服务设置.ini", {{"VARROW_TRACKING_SITE_HOST", "kd.test"}}, fault}};
        const auto value = net::endpoint(Endpoint::TrackingSiteHost);
        ASSERT_FALSE(value.has_value());
        EXPECT_EQ(value.error().kind, state == SettingsFile::State::Unreadable
                                          ? EndpointError::Kind::FileUnreadable
                                          : EndpointError::Kind::FileMalformed);
        EXPECT_EQ(value.error().settingsFile, "/tmp/服务设置.ini");
        if (state == SettingsFile::State::Malformed) {
            EXPECT_EQ(value.error().fileFault, fault) << "the message names the line";
        }
        // The environment still decides where it speaks.
        EXPECT_EQ(net::endpoint(Endpoint::TrackingApiHost).value(), "http://127.0.0.1:9");
    }
}

TEST(Endpoints, EveryBuiltInValueIsWellFormed) {
    // The loop covers the values from 0 up to TrackingApiHost, so it relies on the enum being
    // contiguous and ending there. An endpoint placed after TrackingApiHost would not be checked.
    for (int i = 0; i <= static_cast<int>(Endpoint::TrackingApiHost); ++i) {
        const auto which = static_cast<Endpoint>(i);
        EXPECT_TRUE(net::isWellFormed(net::endpointKind(which), net::builtInValue(which)))
            << net::environmentVariable(which);
    }
}

TEST(Endpoints, WellFormedValuesOfEachKind) {
    struct Case {
        EndpointKind kind;
        std::string value;
        bool wellFormed;
    };
    // A ServiceAddress may be a bare host, or an http/https address with the scheme in any case,
    // an IPv6 literal in brackets and a port from 1 to 65535. A LinkHost is a host with an
    // optional port, with no scheme, no path and no leading dot. A Token rejects blanks,
    // semicolons, line ends, non-ASCII text and a length of 8193.
    const Case cases[] = {
        {EndpointKind::ServiceAddress, "ai-api.varrow.cn", true},
        {EndpointKind::ServiceAddress, "http://127.0.0.1:8080", true},
        {EndpointKind::ServiceAddress, "HTTPS://example.test/api/", true},
        {EndpointKind::ServiceAddress, "http://[::1]:8080", true},
        {EndpointKind::ServiceAddress, "ftp://example.test", false},
        {EndpointKind::ServiceAddress, "http://", false},
        {EndpointKind::ServiceAddress, "http://example.test:0", false},
        {EndpointKind::ServiceAddress, "http://example.test:65536", false},
        {EndpointKind::ServiceAddress, "http://example.test:80x", false},
        {EndpointKind::ServiceAddress, "example.test/a b", false},
        {EndpointKind::ServiceAddress, "例子.中国", false},
        {EndpointKind::ServiceAddress, "", false},
        {EndpointKind::LinkHost, "item.taobao.com", true},
        {EndpointKind::LinkHost, "localhost:8080", true},
        {EndpointKind::LinkHost, "https://item.taobao.com", false},
        {EndpointKind::LinkHost, "item.taobao.com/path", false},
        {EndpointKind::LinkHost, ".taobao.com", false},
        {EndpointKind::Token, "eyJ0.eyJ1-_x.c2ln", true},
        {EndpointKind::Token, "two words", false},
        {EndpointKind::Token, "a;b", false},
        {EndpointKind::Token, "a\r\nCookie: b", false},
        {EndpointKind::Token, "令牌", false},
        {EndpointKind::Token, std::string(8193, 'a'), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(net::isWellFormed(c.kind, c.value), c.wellFormed) << c.value;
}

} // namespace
