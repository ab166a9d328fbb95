/*
 * Builds the exponent and logarithm tables of GF(2^8) from a primitive polynomial and does
 * polynomial arithmetic over that field, ending in long division. GF256 fills its exponent table
 * by repeated doubling and inverts it into the log table, which multiply and inverse then read.
 * GFP keeps coefficients highest degree first and passes every result through trimmed, so only the
 * zero polynomial starts with 0. Operations on two polynomials first compare field identities.
 * GFPP::divide chains makeMonomial, addOrSubtract and timesMonomial and forwards the first
 * ErrorReport any of them returns.
 */
#include "qr/detail/gf256.h"

#include <algorithm>

namespace qr::detail {

// Each step multiplies x by 2; once the product reaches 256, XOR with the primitive clears bit 8
// and reduces it. With 285: 128 doubles to 256, and 256 ^ 285 = 29, so exp[8] = 29.
GF256::GF256(int primitive) : m_identity("GF256:" + std::to_string(primitive)) {
    int x = 1;
    for (int i = 0; i < 256; ++i) {
        m_expTable[i] = x;
        x <<= 1;
        if (x >= 256)
            x ^= primitive;
    }
    // Only 255 powers are logged. For a primitive such as 285, exp[255] wraps back to 1 and would
    // overwrite log[1] = 0 with 255. log[0] keeps its initial 0 and is no real logarithm, which is
    // why log and inverse reject 0.
    for (int i = 0; i < 255; ++i)
        m_logTable[m_expTable[i]] = i;
}

std::expected<int, ErrorReport> GF256::log(int a) const {
    if (a < 1 || a > 255)
        return blankFault();
    return m_logTable[a];
}

std::expected<int, ErrorReport> GF256::inverse(int a) const {
    if (a < 1 || a > 255)
        return blankFault();
    // a^-1 = 2^(255 - log a), because 2^255 = 1. With 285, inverse(2) reads exp[254] = 142, and 2
    // * 142 = 284 ^ 285 = 1. For a = 1 it reads exp[255], the wrapped 1.
    return m_expTable[255 - m_logTable[a]];
}

const GF256& qrField() {
    static const GF256 field(GF256::kQrPrimitive);
    return field;
}

// Only a list of two or more coefficients that starts with 0 is trimmed: {0, 0, 5, 1} becomes {5,
// 1}, an all-zero list collapses to {0}, and a lone {0} passes as it is.
GFP GFP::trimmed(const GF256& field, std::vector<int> coefficients) {
    if (coefficients.size() >= 2 && coefficients.front() == 0) {
        const auto firstNonZero =
            std::find_if(coefficients.begin(), coefficients.end(), [](int c) { return c != 0; });
        if (firstNonZero == coefficients.end())
            return zero(field);
        coefficients.erase(coefficients.begin(), firstNonZero);
    }
    return GFP(field, std::move(coefficients));
}

std::expected<GFP, ErrorReport> GFP::make(const GF256& field, std::vector<int> coefficients) {
    if (coefficients.empty())
        return blankFault();
    return trimmed(field, std::move(coefficients));
}

// In characteristic 2, adding and subtracting are both XOR. The shorter list is aligned at the
// low-degree end through offset, so {1, 2, 3} + {4, 5} gives {1, 6, 6}. Trimming matters because
// equal leading terms cancel: {3, 1} + {3, 0} gives {0, 1}, which becomes {1}.
std::expected<GFP, ErrorReport> GFP::addOrSubtract(const GFP& other) const {
    if (m_field->identity() != other.m_field->identity())
        return fault(kClassName, "加或减", "GF256信息不相同");
    if (isZero())
        return other;
    if (other.isZero())
        return *this;
    const std::vector<int>& longer =
        m_coefficients.size() >= other.m_coefficients.size() ? m_coefficients : other.m_coefficients;
    const std::vector<int>& shorter =
        m_coefficients.size() >= other.m_coefficients.size() ? other.m_coefficients : m_coefficients;
    std::vector<int> sum = longer;
    const std::size_t offset = longer.size() - shorter.size();
    for (std::size_t i = 0; i < shorter.size(); ++i)
        sum[offset + i] ^= shorter[i];
    return trimmed(*m_field, std::move(sum));
}

std::expected<GFP, ErrorReport> GFP::multiply(const GFP& other) const {
    if (m_field->identity() != other.m_field->identity())
        return fault(kClassName, "加或减", "GF256信息不相同");
    if (isZero() || other.isZero())
        return zero(*m_field);
    std::vector<int> product(m_coefficients.size() + other.m_coefficients.size() - 1, 0);
    for (std::size_t i = 0; i < m_coefficients.size(); ++i) {
        for (std::size_t j = 0; j < other.m_coefficients.size(); ++j) {
            product[i + j] ^= m_field->multiply(m_coefficients[i], other.m_coefficients[j]);
        }
    }
    return trimmed(*m_field, std::move(product));
}

// Multiplying by x^d appends d zero coefficients at the low end. For example, {1, 2} times 3x^2 is
// {3, 6, 0, 0}. If this polynomial is zero, trimmed turns the padded zeros back into {0}.
std::expected<GFP, ErrorReport> GFP::timesMonomial(int degree, int coefficient) const {
    if (degree < 0)
        return fault(kClassName, "叠加单项式", "维度小于0");
    if (coefficient == 0)
        return zero(*m_field);
    std::vector<int> product(m_coefficients.size() + static_cast<std::size_t>(degree), 0);
    for (std::size_t i = 0; i < m_coefficients.size(); ++i)
        product[i] = m_field->multiply(m_coefficients[i], coefficient);
    return trimmed(*m_field, std::move(product));
}

std::expected<GFP, ErrorReport> GFP::makeMonomial(const GF256& field, int degree, int coefficient) {
    if (degree < 0)
        return fault(kClassName, "构造单项式", "度小于0");
    if (coefficient == 0)
        return zero(field);
    std::vector<int> coefficients(static_cast<std::size_t>(degree) + 1, 0);
    coefficients.front() = coefficient;
    return GFP(field, std::move(coefficients));
}

std::expected<GFPP::QuotientRemainder, ErrorReport> GFPP::divide(const GFP& dividend, const GFP& divisor) {
    if (dividend.field().identity() != divisor.field().identity())
        return fault(kClassName, "分离", "GF256不同");
    if (divisor.isZero())
        return fault(kClassName, "分离", "除数为0");
    const GF256& field = dividend.field();
    GFP quotient = GFP::zero(field);
    GFP remainder = dividend;
    const auto inverseLeading = field.inverse(divisor.coefficientOf(divisor.degree()));
    if (!inverseLeading)
        return std::unexpected(inverseLeading.error());
    // Each round cancels the remainder's leading term by subtracting scale * x^d times the
    // divisor. The isZero test is needed for a constant divisor: a zero remainder still has degree
    // 0 >= 0, and without the test the loop would never end.
    while (remainder.degree() >= divisor.degree() && !remainder.isZero()) {
        const int degreeDifference = remainder.degree() - divisor.degree();
        const int scale = field.multiply(remainder.coefficientOf(remainder.degree()), *inverseLeading);
        const auto term = GFP::makeMonomial(field, degreeDifference, scale);
        if (!term)
            return std::unexpected(term.error());
        auto nextQuotient = quotient.addOrSubtract(*term);
        if (!nextQuotient)
            return std::unexpected(nextQuotient.error());
        const auto subtrahend = divisor.timesMonomial(degreeDifference, scale);
        if (!subtrahend)
            return std::unexpected(subtrahend.error());
        auto nextRemainder = remainder.addOrSubtract(*subtrahend);
        if (!nextRemainder)
            return std::unexpected(nextRemainder.error());
        quotient = std::move(*nextQuotient);
        remainder = std::move(*nextRemainder);
    }
    return QuotientRemainder{std::move(quotient), std::move(remainder)};
}

} // namespace qr::detail
