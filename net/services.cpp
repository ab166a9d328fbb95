/*
 * Links each Service to the endpoints its requests use, and back. endpointsOf returns static
 * arrays, so its spans stay valid for the whole run.
 */
#include "net/services.h"

#include <algorithm>

namespace net {

std::span<const Endpoint> endpointsOf(Service service) {
    static constexpr std::array kAi{Endpoint::AiServiceHost, Endpoint::AiWebFrontEndHost,
                                    Endpoint::AiAccessToken, Endpoint::AiRefreshToken};
    static constexpr std::array kSite{Endpoint::TrackingSiteHost};
    static constexpr std::array kTime{Endpoint::NetworkTimeHost};
    static constexpr std::array kApi{Endpoint::TrackingApiHost};
    switch (service) {
    case Service::AiService:
        return kAi;
    case Service::TrackingSite:
        return kSite;
    case Service::NetworkTime:
        return kTime;
    case Service::TrackingApi:
        return kApi;
    }
    return {};
}

// Searches kServices in order and returns the first service listing the endpoint; nullopt for
// hosts that only go into links.
std::optional<Service> serviceUsing(Endpoint which) {
    for (const Service service : kServices)
        if (const auto used = endpointsOf(service); std::ranges::find(used, which) != used.end())
            return service;
    return std::nullopt;
}

} // namespace net
