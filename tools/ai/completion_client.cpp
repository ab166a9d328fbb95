/*
 * Connects the assistant's requests to the network layer: configuredService fills a ServiceConfig
 * from four endpoint settings, and fetchCompletion copies a CompletionRequest into
 * WebRequestOptions as a POST capped at kMaxAnswerBytes and returns the body of a successful
 * answer or the service error.
 */
#include "tools/ai/completion_client.h"

namespace ai {

std::expected<ServiceConfig, net::EndpointError> configuredService() {
    ServiceConfig config;
    // readEndpoints writes each value through its pointer into config; on failure the partly
    // filled config is dropped and only the error is returned.
    const auto read = net::readEndpoints({
        {net::Endpoint::AiServiceHost, &config.serviceHost},
        {net::Endpoint::AiWebFrontEndHost, &config.frontEndHost},
        {net::Endpoint::AiAccessToken, &config.accessToken},
        {net::Endpoint::AiRefreshToken, &config.refreshToken},
    });
    if (!read)
        return std::unexpected(read.error());
    return config;
}

std::expected<std::string, net::ServiceError> fetchCompletion(const CompletionRequest& request,
                                                              std::function<bool()> stopRequested) {
    net::WebRequestOptions options;
    options.url = request.url;
    options.method = net::HttpMethod::Post;
    options.body = request.body;
    options.headers = request.headers;
    options.cookies = request.cookies;
    options.timeout = request.timeoutSeconds;
    options.maxBodyBytes = kMaxAnswerBytes;
    options.stopRequested = std::move(stopRequested);
    return net::successBody(net::WebRequest(options));
}

} // namespace ai
