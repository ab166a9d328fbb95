#include "qr/detail/reed_solomon_encoder.h"

#include <algorithm>
#include <array>
#include <utility>

namespace qr::detail {

namespace {

constexpr int kLargestEcPerBlock = 30; // the most EC codewords any block of the version table has

// Long division by the monic generator as a shift register of the running remainder, its first
// coefficient in the lowest byte of word 0: each data codeword shifts the register by one coefficient
// and adds the generator times the step's factor, one precomputed row. A register of a fixed number of
// words is unrolled by the compiler.
template <std::size_t Extent>
void shiftThrough(std::span<const std::uint8_t> data, const std::uint64_t* rows,
                  std::span<std::uint64_t, Extent> reg) {
    const std::size_t words = reg.size();
    for (const std::uint8_t codeword : data) {
        const auto factor = static_cast<std::size_t>((codeword ^ reg[0]) & 0xFF);
        for (std::size_t w = 0; w + 1 < words; ++w)
            reg[w] = (reg[w] >> 8) | (reg[w + 1] << 56);
        reg[words - 1] >>= 8;
        const std::uint64_t* row = rows + factor * words;
        for (std::size_t w = 0; w < words; ++w)
            reg[w] ^= row[w];
    }
}

template <std::size_t Words>
void remainderInto(std::span<const std::uint8_t> data, const std::uint64_t* rows,
                   std::span<std::uint8_t> ec) {
    std::array<std::uint64_t, Words> reg{};
    shiftThrough(data, rows, std::span<std::uint64_t, Words>(reg));
    for (std::size_t j = 0; j < ec.size(); ++j)
        ec[j] = static_cast<std::uint8_t>(reg[j >> 3] >> (8 * (j & 7)));
}

} // namespace

ReedSolomonEncoder::ReedSolomonEncoder(const GF256& field)
    : m_field(&field), m_generators{GFP::one(field)}, m_products(1) {}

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

ReedSolomonEncoder::Products ReedSolomonEncoder::productsOf(const GFP& generator) const {
    const std::vector<int>& g = generator.coefficients(); // g[0] == 1, then g[1] ... g[n]
    const std::size_t n = g.size() - 1;
    Products products;
    products.words = static_cast<int>((n + 7) / 8);
    const auto words = static_cast<std::size_t>(products.words);
    products.rows.assign(256 * words, 0);
    // Multiplying by a field element is linear over XOR: the rows of the eight powers of two are computed,
    // every other row is the XOR of an earlier row and one of those.
    for (std::size_t bit = 1; bit < 256; bit <<= 1) {
        for (std::size_t j = 0; j < n; ++j) {
            const auto coefficient =
                static_cast<std::uint64_t>(m_field->multiply(g[j + 1], static_cast<int>(bit)));
            products.rows[bit * words + j / 8] |= coefficient << (8 * (j % 8));
        }
    }
    for (std::size_t f = 3; f < 256; ++f) {
        const std::size_t lowest = f & (~f + 1);
        if (lowest == f)
            continue;
        for (std::size_t w = 0; w < words; ++w)
            products.rows[f * words + w] =
                products.rows[(f ^ lowest) * words + w] ^ products.rows[lowest * words + w];
    }
    return products;
}

void ReedSolomonEncoder::divide(std::span<const std::uint8_t> data, const Products& products,
                                std::span<std::uint8_t> ec) {
    const std::uint64_t* rows = products.rows.data();
    switch (products.words) {
    case 1:
        return remainderInto<1>(data, rows, ec);
    case 2:
        return remainderInto<2>(data, rows, ec);
    case 3:
        return remainderInto<3>(data, rows, ec);
    case 4:
        return remainderInto<4>(data, rows, ec);
    default: {
        // More EC codewords than any QR block has: the same register, its length known only now.
        std::vector<std::uint64_t> reg(static_cast<std::size_t>(products.words), 0);
        shiftThrough(data, rows, std::span<std::uint64_t>(reg));
        for (std::size_t j = 0; j < ec.size(); ++j)
            ec[j] = static_cast<std::uint8_t>(reg[j >> 3] >> (8 * (j & 7)));
    }
    }
}

const GFP& ReedSolomonEncoder::generatorOfDegree(int degree) {
    for (int next = cachedDegrees(); next <= degree; ++next) {
        m_generators.push_back(nextGenerator(*m_field, m_generators.back(), next));
        m_products.push_back(productsOf(m_generators.back()));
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
    std::vector<std::uint8_t> bytes(codewords.size());
    std::transform(codewords.begin(), codewords.end(), bytes.begin(),
                   [](int codeword) { return static_cast<std::uint8_t>(codeword & 0xFF); });
    const std::span<std::uint8_t> data = std::span(bytes).first(static_cast<std::size_t>(dataCount));
    const std::span<std::uint8_t> ec = std::span(bytes).subspan(static_cast<std::size_t>(dataCount));
    if (auto encoded = encode(data, ec); !encoded)
        return encoded;
    std::copy(ec.begin(), ec.end(), codewords.begin() + dataCount);
    return {};
}

std::expected<void, ErrorReport> ReedSolomonEncoder::encode(std::span<const std::uint8_t> data,
                                                            std::span<std::uint8_t> ec) const {
    if (ec.empty())
        return fault(kClassName, "编码", "没有容错字节");
    if (data.empty())
        return fault(kClassName, "编码", "未提供数据字节");
    const auto degree = static_cast<int>(ec.size());
    if (degree < cachedDegrees()) {
        divide(data, m_products[static_cast<std::size_t>(degree)], ec);
        return {};
    }
    GFP generator = m_generators.back();
    for (int next = cachedDegrees(); next <= degree; ++next)
        generator = nextGenerator(*m_field, generator, next);
    divide(data, productsOf(generator), ec);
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
