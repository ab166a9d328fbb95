#pragma once

// The user's words beside the module's own reports (whose texts stay as they are).

#include "qr/qr_module.h"

#include <string>
#include <string_view>

namespace qr {

/// What stands beside a report that says a text is too long for any symbol: how much one symbol holds
/// at `level` in the mode `text` is packed in (digits, capitals and digits, or bytes) and how long `text`
/// is (`what` names it: "文字", "链接"); "" for other reports.
std::string tooLongExplanation(const ErrorReport& report, const std::string& what, std::string_view text,
                               std::string_view level);

} // namespace qr
