#pragma once

#include "qr/qr_module.h"

#include <expected>
#include <string>
#include <string_view>

// The module's faults travel as values: every check that finds one returns its report as the error of
// a std::expected, and each caller hands it up unchanged until the public entry returns it. Nothing is
// thrown.
namespace qr::detail {

/// The report a check raises: the reporting class, its method and the message.
inline ErrorReport makeReport(std::string_view className, std::string_view methodName,
                              std::string_view message) {
    return ErrorReport{std::string(className), std::string(methodName), std::string(message)};
}

/// The same report as the error of a std::expected, for `return fault(...)`.
inline std::unexpected<ErrorReport> fault(std::string_view className, std::string_view methodName,
                                          std::string_view message) {
    return std::unexpected(makeReport(className, methodName, message));
}

/// The fault raised where no better report is known: "无" in all three texts.
inline std::unexpected<ErrorReport> blankFault() {
    return fault("无", "无", "无");
}

} // namespace qr::detail
