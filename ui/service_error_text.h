#pragma once

// The user's words for the outside services: a setting that cannot be used, and a request that brought
// no answer to use. Both the windows and the command line show these. No value of a setting is ever
// repeated, so a token never reaches the screen.

#include "net/endpoints.h"
#include "net/service_answer.h"

#include <string>
#include <string_view>

namespace ui {

/// What an endpoint is, as the user knows it ("AI服务的地址", "淘宝商品链接的主机", ...).
std::string endpointName(net::Endpoint which);

/// Why the endpoint's setting cannot be used, naming the variable or the settings file to mend.
std::string endpointErrorText(const net::EndpointError& error);

/// Why `service` ("AI服务", "快递查询接口1", ...) gave no answer to use; "" for a request that was
/// stopped on purpose (nothing to tell).
std::string serviceErrorText(std::string_view service, const net::ServiceError& error);

} // namespace ui
