#pragma once

// What the calculators say when they give no result (UTF-8).

#include "tools/calculators/price_calculators.h"

#include <string>

namespace calculators {

struct ProblemMessage {
    std::string caption;
    std::string text;
};

/// The warning for `problem`, naming the box it is about and, for a discount, how the scale goes.
ProblemMessage problemMessage(const Problem& problem);

} // namespace calculators
