#include "tools/calculators/number_text.h"

#include "text/blanks.h"

#include <algorithm>

#include <charconv>
#include <cmath>
#include <limits>

namespace calculators {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

struct Scanned {
    double value = 0.0;
    std::size_t end = 0; ///< where the number ends; 0 when the text does not start with one
};

// The digits of a number, with an optional fraction: how many there are, and where the first significant
// one stands relative to the decimal point (10^decimalPlace).
struct Digits {
    std::size_t count = 0;
    long long decimalPlace = 0;
    bool significant = false; ///< false when every digit is 0
};

// Reads the digits at `i` and moves `i` past them (and past a lone decimal point).
Digits scanDigits(std::string_view s, std::size_t& i) {
    Digits digits;
    for (; i < s.size() && isDigit(s[i]); ++i, ++digits.count) {
        if (!digits.significant && s[i] != '0') {
            digits.significant = true;
            digits.decimalPlace = -1; // counted up to the integer part's length below
        }
        if (digits.significant)
            ++digits.decimalPlace;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        for (long long place = -1; i < s.size() && isDigit(s[i]); ++i, ++digits.count, --place) {
            if (!digits.significant && s[i] != '0') {
                digits.significant = true;
                digits.decimalPlace = place;
            }
        }
    }
    return digits;
}

// The exponent ("e-5") at `i`, and `i` moved past it; 0, and `i` left, where no digit follows the e and
// its sign. A huge exponent is capped: the number is an infinity or 0 either way.
long long scanExponent(std::string_view s, std::size_t& i) {
    if (i >= s.size() || (s[i] != 'e' && s[i] != 'E'))
        return 0;
    std::size_t j = i + 1;
    bool negative = false;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) {
        negative = s[j] == '-';
        ++j;
    }
    if (j >= s.size() || !isDigit(s[j]))
        return 0;
    long long exponent = 0;
    for (; j < s.size() && isDigit(s[j]); ++j)
        exponent = std::min(exponent * 10 + (s[j] - '0'), 1'000'000'000LL);
    i = j;
    return negative ? -exponent : exponent;
}

// The value of `spelled` (digits, fraction and exponent, no sign), whose first significant digit stands
// at 10^magnitudePlace; nullopt where it does not read as a whole.
std::optional<double> magnitudeOf(std::string_view spelled, long long magnitudePlace) {
    double magnitude = 0.0;
    const auto [end, error] = std::from_chars(spelled.data(), spelled.data() + spelled.size(), magnitude);
    // Beyond double's range: as large a number as there is, or as small.
    if (error == std::errc::result_out_of_range)
        return magnitudePlace >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
    if (error != std::errc{} || end != spelled.data() + spelled.size())
        return std::nullopt;
    return magnitude;
}

// The number at the start of `s` (full-width forms already folded), read as far as it fits.
Scanned scanNumber(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && isBlank(s[i]))
        ++i;
    const bool negative = i < s.size() && s[i] == '-';
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    const std::size_t start = i;
    const Digits digits = scanDigits(s, i);
    if (digits.count == 0)
        return {};
    const long long exponent = scanExponent(s, i);
    if (!digits.significant)
        return {negative ? -0.0 : 0.0, i};
    const std::optional<double> magnitude =
        magnitudeOf(s.substr(start, i - start), digits.decimalPlace + exponent);
    if (!magnitude)
        return {0.0, i};
    return {negative ? -*magnitude : *magnitude, i};
}

// Takes the commas out of a leading number's digit groups ("1,299.00"). False when its integer part
// holds a comma anywhere but between well-formed groups of three ("12,5", "1,2345", "0,5"), which
// may as well be a decimal comma or a typing slip.
bool removeDigitGroupCommas(std::string& s) {
    std::size_t first = 0;
    if (first < s.size() && (s[first] == '+' || s[first] == '-'))
        ++first;
    std::size_t i = first;
    while (i < s.size() && isDigit(s[i]))
        ++i;
    if (i == s.size() || s[i] != ',')
        return true;
    if (i == first || i - first > 3 || s[first] == '0')
        return false;
    std::string plain = s.substr(0, i);
    while (i < s.size() && s[i] == ',') {
        const std::size_t group = i + 1;
        std::size_t end = group;
        while (end < s.size() && isDigit(s[end]))
            ++end;
        if (end - group != 3)
            return false;
        plain.append(s, group, 3);
        i = end;
    }
    plain.append(s, i);
    s = std::move(plain);
    return true;
}

} // namespace

double readNumber(std::string_view text) {
    return scanNumber(text::foldFullWidth(text)).value;
}

std::optional<double> readBoxNumber(std::string_view text, std::string_view unit) {
    std::string s = text::foldFullWidth(text::trimBlanks(text));
    if (!removeDigitGroupCommas(s))
        return std::nullopt;
    const Scanned number = scanNumber(s);
    if (number.end == 0)
        return std::nullopt;
    std::string_view rest = text::trimBlanks(std::string_view(s).substr(number.end));
    if (!unit.empty() && rest.starts_with(unit))
        rest = text::trimBlanks(rest.substr(unit.size()));
    if (!rest.empty())
        return std::nullopt;
    return number.value;
}

float readSingle(std::string_view text) {
    return static_cast<float>(readNumber(text));
}

std::int32_t readWhole(std::string_view text) {
    return wholeNumber(readNumber(text));
}

std::int32_t wholeNumber(double number) {
    const double value = std::trunc(number);
    constexpr double lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double highest = std::numeric_limits<std::int32_t>::max();
    if (std::isnan(value))
        return 0;
    if (value <= lowest)
        return std::numeric_limits<std::int32_t>::min();
    if (value >= highest)
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

double roundToCents(double value) {
    const bool negative = value < 0;
    const double scaled = std::fabs(value) * 100.0 + 1e-12;
    // Floor in double, not a cast to int: prices beyond 21 million yuan must not wrap around.
    double whole = std::floor(scaled);
    if (scaled - whole >= 0.5)
        whole += 1.0;
    const double result = whole / 100.0;
    return negative ? -result : result;
}

std::string formatNumber(float value) {
    if (value == 0.0f)
        return "0"; // also for -0, which only says the inputs were zero
    char buffer[64];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    if (error != std::errc{})
        return {};
    std::string text(buffer, end);
    // Exponents are written with a sign and three digits: e+06 becomes e+006.
    if (const std::size_t e = text.find('e'); e != std::string::npos) {
        const std::size_t firstDigit = e + 2;
        const std::size_t exponentDigits = text.size() - firstDigit;
        if (exponentDigits < 3)
            text.insert(firstDigit, 3 - exponentDigits, '0');
    }
    return text;
}

} // namespace calculators
