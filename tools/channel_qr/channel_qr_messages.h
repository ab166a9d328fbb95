#pragma once

// What the channel-QR page and the command line say about saving the pictures, in the user's words
// (UTF-8).

#include "tools/channel_qr/channel_pictures.h"

#include <string>

namespace channel_qr {

/// A failed save of channel pictures (empty for a stopped one).
std::string pictureSaveErrorText(const SaveError& error);

} // namespace channel_qr
