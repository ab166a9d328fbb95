/*
 * Builds each name from a per-thread generator seeded once, written as 16 zero-padded hex digits.
 */
#include "platform/hidden_names.h"

#include <cstdio>
#include <random>

namespace platform::hidden {

std::string freshName() {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(generator()));
    return std::string(kPrefix) + digits;
}

} // namespace platform::hidden
