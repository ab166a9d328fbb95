#pragma once

#include "net/endpoints.h"
#include "net/service_answer.h"
#include "tools/ai/completion.h"

#include <cstddef>
#include <expected>
#include <functional>
#include <string>

namespace ai {

/// The largest answer taken from the service. A real answer is a few pages; anything longer fails the
/// request, so one reply can neither fill the memory nor stall the output box.
inline constexpr std::size_t kMaxAnswerBytes = std::size_t{1} << 20;

/// The service's address, front end and tokens from net/endpoints.h, or the first of them that cannot be
/// used.
std::expected<ServiceConfig, net::EndpointError> configuredService();

/// Sends the request (blocking; run it on a worker) and returns the answer's body (UTF-8 from the
/// service), or why there is none: a failed exchange, an error status, an answer over kMaxAnswerBytes.
/// `stopRequested`, when set, is asked now and then; once it says yes the exchange is abandoned
/// (failure Stopped: the window that asked is gone).
std::expected<std::string, net::ServiceError> fetchCompletion(const CompletionRequest& request,
                                                              std::function<bool()> stopRequested = {});

} // namespace ai
