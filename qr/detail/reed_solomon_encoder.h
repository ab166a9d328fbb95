#pragma once

#include "qr/detail/gf256.h"
#include "qr/detail/report.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace qr::detail {

/// Reed-Solomon error-correction codewords over the QR field: the remainder of data(x) * x^n
/// divided by g(x) = (x - a^0)(x - a^1)...(x - a^(n-1)).
class ReedSolomonEncoder {
public:
    static constexpr std::string_view kClassName = "RS编码器类";

    /// An encoder for the given field, which must be the QR field.
    static std::expected<ReedSolomonEncoder, ErrorReport> make(const GF256& field);

    /// g(x) of degree n, extending the cache of generators as needed.
    const GFP& generatorOfDegree(int degree);
    /// Fills the last ecCount entries of `codewords` with the EC codewords of the entries before them.
    std::expected<void, ErrorReport> encode(std::span<int> codewords, int ecCount);
    /// The same for callers that share one encoder: generators up to the cached degree are only read.
    std::expected<void, ErrorReport> encode(std::span<int> codewords, int ecCount) const;
    /// The EC codewords of `data`, as many as `ec` holds, for callers that keep codewords as bytes.
    std::expected<void, ErrorReport> encode(std::span<const std::uint8_t> data,
                                            std::span<std::uint8_t> ec) const;
    int cachedDegrees() const { return static_cast<int>(m_generators.size()); }

private:
    /// g(x) times every field element: row f holds the n coefficients after the leading 1 of f * g(x), eight
    /// to a word with the first in the lowest byte. Dividing then costs one row per data codeword.
    struct Products {
        int words = 0;
        std::vector<std::uint64_t> rows; // 256 rows of `words` words
    };

    explicit ReedSolomonEncoder(const GF256& field);
    static GFP nextGenerator(const GF256& field, const GFP& previous, int degree);
    Products productsOf(const GFP& generator) const;
    static void divide(std::span<const std::uint8_t> data, const Products& products,
                       std::span<std::uint8_t> ec);

    const GF256* m_field;
    std::vector<GFP> m_generators;
    std::vector<Products> m_products; // of each cached generator
};

/// The encoder over the module-wide field with every generator a QR symbol uses already built.
const ReedSolomonEncoder& sharedReedSolomonEncoder();

} // namespace qr::detail
