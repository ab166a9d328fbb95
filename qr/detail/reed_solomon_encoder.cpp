#include "qr/detail/reed_solomon_encoder.h"

#include <algorithm>
#include <utility>

namespace qr::detail {

namespace {
constexpr int kLargestEcPerBlock = 30; // the most EC codewords any block of the version table has
}

ReedSolomonEncoder::ReedSolomonEncoder(const GF256& field) : m_field(&field), m_generators{GFP::one(field)} {
    for (int i = 0; i < kZeroLog; ++i)
        m_power[i] = static_cast<std::uint8_t>(field.exp(i % 255));
}

std::expected<ReedSolomonEncoder, ErrorReport> ReedSolomonEncoder::make(const GF256& field) {
    if (field.identity() != qrField().identity())
        return fault(kClassName, "RS编码器", "GF标识不相同");
    return ReedSolomonEncoder(field);
}

GFP ReedSolomonEncoder::nextGenerator(const GF256& field, const GFP& previous, int degree) {
    // g(d) = g(d - 1) * (x + a^(d - 1)); both come from one field, so the product cannot fail.
    std::vector<int> product(previous.coefficients().size() + 1, 0);
    const int root = field.exp(degree - 1);
    for (std::size_t i = 0; i < previous.coefficients().size(); ++i) {
        product[i] ^= previous.coefficients()[i];
        product[i + 1] ^= field.multiply(previous.coefficients()[i], root);
    }
    return *GFP::make(field, std::move(product));
}

const GFP& ReedSolomonEncoder::generatorOfDegree(int degree) {
    for (int next = cachedDegrees(); next <= degree; ++next) {
        m_generators.push_back(nextGenerator(*m_field, m_generators.back(), next));
    }
    return m_generators[std::max(degree, 0)];
}

std::expected<void, ErrorReport> ReedSolomonEncoder::encode(std::span<int> codewords, int ecCount) {
    if (ecCount > 0)
        generatorOfDegree(ecCount);
    return std::as_const(*this).encode(codewords, ecCount);
}

std::expected<void, ErrorReport> ReedSolomonEncoder::encode(std::span<int> codewords, int ecCount) const {
    if (ecCount <= 0)
        return fault(kClassName, "编码", "没有容错字节");
    const int dataCount = static_cast<int>(codewords.size()) - ecCount;
    if (dataCount <= 0)
        return fault(kClassName, "编码", "未提供数据字节");
    if (ecCount < cachedDegrees())
        return encodeWith(m_generators[ecCount], codewords, ecCount);
    GFP generator = m_generators.back();
    for (int degree = cachedDegrees(); degree <= ecCount; ++degree)
        generator = nextGenerator(*m_field, generator, degree);
    return encodeWith(generator, codewords, ecCount);
}

std::expected<void, ErrorReport> ReedSolomonEncoder::encodeWith(const GFP& generator,
                                                                std::span<int> codewords, int ecCount) const {
    // Long division by the monic generator, kept as a shift register of the running remainder:
    // the same remainder the polynomial division gives, without a polynomial per step. Each step shifts
    // the register and adds the generator times the step's factor in one pass.
    const std::vector<int>& g = generator.coefficients(); // g[0] == 1, then g[1] ... g[ecCount]
    std::vector<int> logG(static_cast<std::size_t>(ecCount));
    for (int j = 0; j < ecCount; ++j)
        logG[j] = g[j + 1] == 0 ? kZeroLog : m_field->logOfNonZero(g[j + 1]);
    const int dataCount = static_cast<int>(codewords.size()) - ecCount;
    std::vector<int> remainder(static_cast<std::size_t>(ecCount) + 1, 0);
    for (int i = 0; i < dataCount; ++i) {
        const int factor = (codewords[i] & 255) ^ remainder.front();
        const int logFactor = factor == 0 ? kZeroLog : m_field->logOfNonZero(factor);
        for (int j = 0; j < ecCount; ++j)
            remainder[j] = remainder[j + 1] ^ m_power[logG[j] + logFactor];
    }
    std::copy(remainder.begin(), remainder.end() - 1, codewords.begin() + dataCount);
    return {};
}

const ReedSolomonEncoder& sharedReedSolomonEncoder() {
    static const ReedSolomonEncoder encoder = [] {
        ReedSolomonEncoder built = *ReedSolomonEncoder::make(qrField());
        built.generatorOfDegree(kLargestEcPerBlock);
        return built;
    }();
    return encoder;
}

} // namespace qr::detail
