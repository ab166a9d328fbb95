/*
 * Builds and sends one probe request per service to tell whether its endpoint values answer.
 * checkRequest picks the request: a short encyclopedia completion for the AI service, a company or
 * interface query for a fixed number for the tracking services, and a time request for network
 * time. checkService adds the deadline and stop callback, sends the request, and returns the
 * status with whether the body arrived whole, or the service error.
 */
#include "app/shell/service_check.h"

#include "tools/ai/completion.h"
#include "tools/ai/completion_client.h"
#include "tools/tracking/tracking.h"

namespace {

// A number no parcel has: the tracking services answer it like any other.
constexpr std::string_view kCheckNumber = "1234567890";
// A question the AI service answers in a line.
constexpr std::string_view kCheckQuestion = "你好";

// Copies the completion request's URL, body, headers and cookies into a POST, with the body capped
// at the AI answer limit.
net::WebRequestOptions aiRequest(const EndpointValues& values) {
    const ai::ServiceConfig config{.serviceHost = values.at(net::Endpoint::AiServiceHost),
                                   .frontEndHost = values.at(net::Endpoint::AiWebFrontEndHost),
                                   .accessToken = values.at(net::Endpoint::AiAccessToken),
                                   .refreshToken = values.at(net::Endpoint::AiRefreshToken)};
    const ai::CompletionRequest request =
        ai::completionRequest(ai::Generator::Encyclopedia, kCheckQuestion, config);
    net::WebRequestOptions options;
    options.url = request.url;
    options.method = net::HttpMethod::Post;
    options.body = request.body;
    options.headers = request.headers;
    options.cookies = request.cookies;
    options.maxBodyBytes = ai::kMaxAnswerBytes;
    return options;
}

// Inclusive on both ends: 204 counts, 300 does not.
bool isSuccess(int status) {
    return status >= 200 && status <= 299;
}

} // namespace

net::WebRequestOptions checkRequest(net::Service service, const EndpointValues& values) {
    switch (service) {
    case net::Service::AiService:
        return aiRequest(values);
    case net::Service::TrackingSite:
        return tracking::companyRequest(values.at(net::Endpoint::TrackingSiteHost), kCheckNumber);
    case net::Service::NetworkTime:
        return tracking::timeRequest(values.at(net::Endpoint::NetworkTimeHost));
    case net::Service::TrackingApi:
        return tracking::interface2Request(values.at(net::Endpoint::TrackingApiHost), kCheckNumber);
    }
    // A value outside the four listed services gives default options.
    return {};
}

std::expected<CheckAnswer, net::ServiceError> checkService(net::Service service, const EndpointValues& values,
                                                           std::chrono::milliseconds deadline,
                                                           std::function<bool()> stopRequested) {
    net::WebRequestOptions options = checkRequest(service, values);
    options.overallTimeout = deadline;
    options.stopRequested = std::move(stopRequested);
    const net::WebAnswer answer = net::WebRequest(options);
    if (!answer.body) {
        const net::WebFailure failure = answer.body.error().kind;
        // A 2xx status whose body was cut by the deadline or the size cap still counts as reached:
        // 200 with TimedOut gives {200, false}, not an error.
        if (isSuccess(answer.status) &&
            (failure == net::WebFailure::TimedOut || failure == net::WebFailure::TooLarge))
            return CheckAnswer{answer.status, false};
    }
    // Every other answer goes through successBody: its error becomes the result, and only a body
    // it accepts gives true.
    const auto body = net::successBody(answer);
    if (!body)
        return std::unexpected(body.error());
    return CheckAnswer{answer.status, true};
}
