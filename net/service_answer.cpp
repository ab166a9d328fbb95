#include "net/service_answer.h"

namespace net {

std::expected<std::string, ServiceError> successBody(WebAnswer answer) {
    if (!answer.body) {
        // A failure the client could not name is still a failure: never mistake it for an error status.
        const WebFailure kind = answer.body.error().kind;
        return std::unexpected(ServiceError{kind == WebFailure::None ? WebFailure::Other : kind, 0});
    }
    if (answer.status < 200 || answer.status > 299)
        return std::unexpected(ServiceError{WebFailure::None, answer.status});
    return std::move(*answer.body);
}

} // namespace net
