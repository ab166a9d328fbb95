#pragma once

#include "net/web_request.h"

#include <expected>
#include <string>

namespace net {

/// Why a service's answer cannot be used: the exchange failed, or it ended with a status other than
/// success (`failure` is then None and `status` says which).
struct ServiceError {
    WebFailure failure = WebFailure::None;
    int status = 0;
    std::string redirectTarget{}; ///< for RefusedRedirect: where the server sent the request

    bool operator==(const ServiceError&) const = default;
};

/// The answer's body when the exchange succeeded with a 2xx status; otherwise why not, so that an error
/// page (401, 500, ...) is never taken for the service's answer.
std::expected<std::string, ServiceError> successBody(WebAnswer answer);

} // namespace net
