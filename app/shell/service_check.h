#pragma once

// Testing one outside service with the values the settings window holds, before they are saved: the
// request its tool sends, once, with a harmless input. No Qt: it runs on a worker.

#include "net/endpoints.h"
#include "net/service_answer.h"
#include "net/services.h"
#include "net/web_request.h"

#include <chrono>
#include <expected>
#include <functional>
#include <map>
#include <string>

/// The value each endpoint of a service has for the test, by endpoint.
using EndpointValues = std::map<net::Endpoint, std::string>;

/// The one request that tests `service` with `values` (every endpoint of the service must be there).
net::WebRequestOptions checkRequest(net::Service service, const EndpointValues& values);

/// How a service answered a test.
struct CheckAnswer {
    int status = 0;       ///< a success status
    bool complete = true; ///< false: the answer began but did not end within the deadline or size
};

/// Sends checkRequest(service, values) and waits at most `deadline` for it (blocking; run it on a worker).
/// A success status counts even when the rest of the answer is still coming at the deadline: the
/// address and the tokens were accepted. `stopRequested`, when set, abandons the request.
std::expected<CheckAnswer, net::ServiceError> checkService(net::Service service, const EndpointValues& values,
                                                           std::chrono::milliseconds deadline,
                                                           std::function<bool()> stopRequested = {});
