#pragma once

// The user's words for the outside services: a setting that cannot be used, and a request that brought
// no answer to use. Both the windows and the command line show these. No value of a setting is ever
// repeated, so a token never reaches the screen.

#include "net/endpoints.h"
#include "net/service_answer.h"
#include "net/services.h"
#include "net/settings_store.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace net {

/// What an endpoint is, as the user knows it ("AI服务的地址", "淘宝商品链接的主机", ...).
std::string endpointName(Endpoint which);

/// A service as the user knows it ("AI服务", "快递查询接口1", ...).
std::string serviceName(Service service);

/// Why new settings were not saved to the settings file `file`.
std::string settingsSaveErrorText(const SettingsSaveError& error, const std::filesystem::path& file);

/// What is wrong with a settings file's text, naming the line ("第 3 行既不是…").
std::string settingsFileFaultText(const SettingsFileFault& fault);

/// Why the endpoint's setting cannot be used, naming the variable or the settings file to mend.
std::string endpointErrorText(const EndpointError& error);

/// Why `service` ("AI服务", "快递查询接口1", ...) gave no answer to use; "" for a request that was
/// stopped on purpose (nothing to tell).
std::string serviceErrorText(std::string_view service, const ServiceError& error);

/// Whether serviceErrorText(error) asks the user to check a setting (an address or a token), so that
/// the message may offer the settings.
bool blamesSetting(const ServiceError& error);

/// What a value of `kind` looks like ("应为主机名…"), for a value that is not well-formed.
std::string_view expectedForm(EndpointKind kind);

} // namespace net
