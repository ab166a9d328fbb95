#pragma once

// Many products' channel pictures in one go, for front ends that take a list of IDs (the command line):
// each product's ten pictures are made and saved on a small pool of threads, and a product that fails
// is told of as it happens while the others go on.

#include "net/endpoints.h"
#include "platform/job_failure.h"
#include "qr/qr_module.h"
#include "tools/channel_qr/channel_pictures.h"
#include "tools/channel_qr/channels.h"

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace channel_qr {

/// A channel link that no code can hold, with the QR module's report on it.
struct UnencodableLink {
    ChannelLink link;
    qr::ErrorReport report;
};

/// Why a product has no saved pictures: a channel host's setting cannot be used, a link no code holds,
/// the save failed, or the work threw (memory ran short, say).
using ProductFailure = std::variant<net::EndpointError, UnencodableLink, SaveError, platform::JobFailure>;

/// Hears of each product of a batch as it ends (by its index in the list), one call at a time.
using ProductDone = std::function<void(std::size_t index, const std::expected<void, ProductFailure>& result)>;

/// Saves the pictures of every product in `productIds`: a lone product's straight into `output` (the set
/// replaces the folder), several each into the folder output/ID, so each ID must be usable as a folder
/// name. Every core takes the products in turn, one at a time each; the files are the same in any order
/// of completion. Returns the indices of the products that failed, in list order (a product whose
/// `productDone` threw counts as failed).
std::vector<std::size_t> saveProducts(std::span<const std::string> productIds,
                                      const std::filesystem::path& output, const ProductDone& productDone);

} // namespace channel_qr
