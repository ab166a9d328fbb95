#include "net/service_answer.h"

namespace net {

std::expected<std::string, ServiceError> successBody(WebAnswer answer) {
    if (!answer.body) {
        // A failure the client could not name is still a failure: never mistake it for an error status.
        WebError& failure = answer.body.error();
        const WebFailure kind = failure.kind == WebFailure::None ? WebFailure::Other : failure.kind;
        return std::unexpected(ServiceError{kind, 0, std::move(failure.redirectTarget)});
    }
    if (answer.status < 200 || answer.status > 299)
        return std::unexpected(ServiceError{WebFailure::None, answer.status});
    return std::move(*answer.body);
}

} // namespace net
