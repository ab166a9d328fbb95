#pragma once

#include <filesystem>

namespace platform {

/// The user's documents folder, named as Qt's QStandardPaths::DocumentsLocation names it, so that the
/// command line (which has no Qt) and the windows agree. It may not exist yet.
std::filesystem::path documentsDirectory();

} // namespace platform
