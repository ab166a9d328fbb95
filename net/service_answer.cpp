#include "net/service_answer.h"

namespace net {

std::expected<std::string, ServiceError> successBody(WebAnswer answer) {
    if (answer.failed)
        // A failure the client could not name is still a failure: never mistake it for an error status.
        return std::unexpected(
            ServiceError{answer.failure == WebFailure::None ? WebFailure::Other : answer.failure, 0});
    if (answer.status < 200 || answer.status > 299)
        return std::unexpected(ServiceError{WebFailure::None, answer.status});
    return std::move(answer.body);
}

} // namespace net
