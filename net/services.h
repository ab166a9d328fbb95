#pragma once

// The outside services the program sends requests to, each with the settings its requests use. The other
// endpoints are hosts that only go into links the user opens.

#include "net/endpoints.h"

#include <array>
#include <optional>
#include <span>

namespace net {

enum class Service {
    AiService,    ///< the AI writing assistant's completion service
    TrackingSite, ///< parcel tracking, interface 1
    NetworkTime,  ///< the network-time page interface 1 asks
    TrackingApi,  ///< parcel tracking, interface 2
};

inline constexpr std::array kServices{Service::AiService, Service::TrackingSite, Service::NetworkTime,
                                      Service::TrackingApi};

/// The settings the service's requests use, its address first.
std::span<const Endpoint> endpointsOf(Service service);

/// The service whose requests use `which`; nullopt for a host that only goes into links.
std::optional<Service> serviceUsing(Endpoint which);

} // namespace net
