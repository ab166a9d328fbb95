#include "qr/detail/symbol_template.h"

#include "qr/detail/ec_level.h"
#include "qr/detail/matrix_builder.h"
#include "qr/detail/qr_code.h"

#include <array>
#include <mutex>
#include <optional>

namespace qr::detail {

namespace {

constexpr int kVersions = 40;

// Columns x - 1 and x of a row as two bits: bit 1 is column x, bit 0 column x - 1.
unsigned pairAt(const BitRows::Row& row, int x) {
    const int low = x - 1;
    const std::size_t word = static_cast<std::size_t>(low) >> 6;
    const int shift = low & 63;
    std::uint64_t bits = row[word] >> shift;
    if (shift == 63)
        bits |= row[word + 1] << 1;
    return static_cast<unsigned>(bits & 3u);
}

// insertDataBits' walk over the data modules: column pairs from the right, up and down in turn, the right
// column of a pair before the left one, column 6 (the timing pattern) skipped; cut into stretches of rows
// that give the data the same modules of their pair.
std::vector<SymbolTemplate::Run> walkOf(const BitRows& data) {
    const int n = data.side;
    std::vector<SymbolTemplate::Run> walk;
    bool upward = true;
    for (int x = n - 1; x > 0; x -= 2) {
        if (x == 6)
            x = 5;
        SymbolTemplate::Run run;
        for (int step = 0; step <= n; ++step) {
            const int y = upward ? n - 1 - step : step;
            const unsigned modules = step < n ? pairAt(data.rows[static_cast<std::size_t>(y)], x) : 0;
            if (run.rows > 0 && modules == run.modules && run.rows < 255) {
                ++run.rows;
                continue;
            }
            if (run.rows > 0)
                walk.push_back(run);
            run = SymbolTemplate::Run{static_cast<std::uint8_t>(y),
                                      static_cast<std::int8_t>(upward ? -1 : 1),
                                      static_cast<std::uint8_t>(modules == 0 ? 0 : 1),
                                      static_cast<std::uint8_t>(modules),
                                      static_cast<std::uint8_t>((x - 1) >> 6),
                                      static_cast<std::uint8_t>((x - 1) & 63)};
        }
        upward = !upward;
    }
    return walk;
}

// The steps buildSymbol takes before the data, on an empty matrix; the format information is placed
// only to keep its modules from the data and is then taken out again, since it depends on the level and
// the mask.
std::expected<void, ErrorReport> build(int version, SymbolTemplate& built) {
    const auto entry = QrCode::versionByNumber(version);
    if (!entry)
        return std::unexpected(entry.error());
    const int n = entry->dimension();
    ByteMatrix matrix(n, n);
    MatrixBuilder::resetToEmpty(matrix);
    const MatrixBuilder builder;
    if (auto placed = builder.insertFunctionPatterns(version, matrix); !placed)
        return placed;
    if (auto placed = builder.insertFormatInfo(kLevelL, 0, matrix); !placed)
        return placed;
    if (auto placed = builder.insertVersionInfo(version, matrix); !placed)
        return placed;
    const auto formatModules = builder.formatInfoModules(kLevelL, 0, n);
    if (!formatModules)
        return std::unexpected(formatModules.error());

    built.fixed = packRows(matrix);
    for (std::size_t i = 0; i < formatModules->size(); ++i) {
        const MatrixBuilder::Module& module = (*formatModules)[i];
        built.fixed.clear(module.x, module.y);
        built.formatModules[i] = {static_cast<std::uint8_t>(module.x), static_cast<std::uint8_t>(module.y)};
    }
    built.data.side = n;
    built.dataModules = 0;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            if (MatrixBuilder::isEmptyValue(matrix.get(x, y))) {
                built.data.set(x, y);
                ++built.dataModules;
            }
        }
    }
    built.walk = walkOf(built.data);
    return {};
}

struct Templates {
    std::array<std::once_flag, kVersions> once;
    std::array<SymbolTemplate, kVersions> templates;
    std::array<std::optional<ErrorReport>, kVersions> faults;
};

} // namespace

std::expected<const SymbolTemplate*, ErrorReport> symbolTemplate(int version) {
    if (version < 1 || version > kVersions) {
        const auto entry = QrCode::versionByNumber(version); // its report names the number
        return std::unexpected(entry.error());
    }
    static Templates all;
    const auto index = static_cast<std::size_t>(version - 1);
    std::call_once(all.once[index], [&] {
        if (auto built = build(version, all.templates[index]); !built)
            all.faults[index] = built.error();
    });
    if (all.faults[index])
        return std::unexpected(*all.faults[index]);
    return &all.templates[index];
}

} // namespace qr::detail
