#include "qr/detail/mask_scorer.h"

#include <array>
#include <cstdlib>

namespace qr::detail {

namespace {

// A line of W words: the rows of symbols up to 64 W modules a side.
template <std::size_t W> using Line = std::array<std::uint64_t, W>;

template <std::size_t W> [[gnu::always_inline]] inline Line<W> load(const BitRows::Row& row) {
    Line<W> line;
    for (std::size_t i = 0; i < W; ++i)
        line[i] = row[i];
    return line;
}

// Bit x of the result is bit x + k of the line (0 < k < 64).
template <std::size_t W> [[gnu::always_inline]] inline Line<W> down(const Line<W>& line, int k) {
    Line<W> out;
    for (std::size_t i = 0; i + 1 < W; ++i)
        out[i] = (line[i] >> k) | (line[i + 1] << (64 - k));
    out[W - 1] = line[W - 1] >> k;
    return out;
}

// Bit x of the result is bit x - k of the line (0 < k < 64), zero below k.
template <std::size_t W> [[gnu::always_inline]] inline Line<W> up(const Line<W>& line, int k) {
    Line<W> out;
    out[0] = line[0] << k;
    for (std::size_t i = 1; i < W; ++i)
        out[i] = (line[i] << k) | (line[i - 1] >> (64 - k));
    return out;
}

template <std::size_t W> [[gnu::always_inline]] inline Line<W> operator&(const Line<W>& a, const Line<W>& b) {
    Line<W> out;
    for (std::size_t i = 0; i < W; ++i)
        out[i] = a[i] & b[i];
    return out;
}
template <std::size_t W> [[gnu::always_inline]] inline Line<W> operator|(const Line<W>& a, const Line<W>& b) {
    Line<W> out;
    for (std::size_t i = 0; i < W; ++i)
        out[i] = a[i] | b[i];
    return out;
}
// Bits of a that are not in b.
template <std::size_t W> [[gnu::always_inline]] inline Line<W> without(const Line<W>& a, const Line<W>& b) {
    Line<W> out;
    for (std::size_t i = 0; i < W; ++i)
        out[i] = a[i] & ~b[i];
    return out;
}
// Bits inside the line where a and b agree.
template <std::size_t W>
[[gnu::always_inline]] inline Line<W> agree(const Line<W>& a, const Line<W>& b, const Line<W>& inside) {
    Line<W> out;
    for (std::size_t i = 0; i < W; ++i)
        out[i] = ~(a[i] ^ b[i]) & inside[i];
    return out;
}

// Bits 0 ... count - 1.
template <std::size_t W> Line<W> lowBits(int count) {
    Line<W> out{};
    for (std::size_t i = 0; i < W; ++i) {
        const int bits = count - 64 * static_cast<int>(i);
        if (bits >= 64) {
            out[i] = ~0ULL;
        } else if (bits > 0) {
            out[i] = (1ULL << bits) - 1;
        }
    }
    return out;
}

// Set bits counted with shifts and adds: every x86-64 processor runs it.
struct PortableCount {
    [[gnu::always_inline]] static int of(std::uint64_t word) {
        word = word - ((word >> 1) & 0x5555555555555555ULL);
        word = (word & 0x3333333333333333ULL) + ((word >> 2) & 0x3333333333333333ULL);
        word = (word + (word >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
        return static_cast<int>((word * 0x0101010101010101ULL) >> 56);
    }
};

// The processor's instruction, in code compiled for it (see scoreCountingByInstruction).
struct InstructionCount {
    [[gnu::always_inline]] static int of(std::uint64_t word) { return __builtin_popcountll(word); }
};

template <class Count, std::size_t W> [[gnu::always_inline]] inline int count(const Line<W>& line) {
    int total = 0;
    for (std::size_t i = 0; i < W; ++i)
        total += Count::of(line[i]);
    return total;
}

// The line-wise facts of every row that the vertical rules combine across rows.
template <std::size_t W> struct Columns {
    std::array<Line<W>, BitRows::kLargestSide> sameBelow; // the module equals the one below it
    std::array<Line<W>, BitRows::kLargestSide> light;     // the module is light
    std::array<Line<W>, BitRows::kLargestSide> lightFour; // it and the three below it are light
};

// Long, but one pass on purpose: the rules share each row while it is loaded and add up in one loop.
// Split into a pass per rule, scoring would read every row of the candidate once per rule.
template <class Count, std::size_t W> [[gnu::always_inline]] inline Penalties score(const BitRows& symbol) {
    const int n = symbol.side;
    const Line<W> inside = lowBits<W>(n);
    const Line<W> insideLessOne = lowBits<W>(n - 1);

    Columns<W> columns;
    for (int y = 0; y < n; ++y) {
        const Line<W> row = load<W>(symbol.rows[y]);
        columns.light[y] = without(inside, row);
        if (y + 1 < n)
            columns.sameBelow[y] = agree(row, load<W>(symbol.rows[y + 1]), inside);
    }
    for (int y = 0; y + 3 < n; ++y) {
        columns.lightFour[y] =
            columns.light[y] & columns.light[y + 1] & columns.light[y + 2] & columns.light[y + 3];
    }

    // A run of L >= 5 equal modules costs L - 2: one per window of five equal modules in it, and two more
    // for its first window.
    int windows = 0;
    int firstWindows = 0;
    int blocks = 0;
    int finderLike = 0;
    int dark = 0;
    Line<W> windowsAbove{};
    for (int y = 0; y < n; ++y) {
        const Line<W> row = load<W>(symbol.rows[y]);
        dark += count<Count>(row);

        // Rule 1 along the row.
        const Line<W> sameRight = agree(row, down(row, 1), insideLessOne);
        const Line<W> sameTwo = sameRight & down(sameRight, 1);
        const Line<W> rowWindows = sameTwo & down(sameTwo, 2);
        windows += count<Count>(rowWindows);
        firstWindows += count<Count>(without(rowWindows, up(rowWindows, 1)));

        // Rule 3 along the row: 1 0 1 1 1 0 1 with four light modules inside the row after or before it.
        const Line<W>& light = columns.light[y];
        const Line<W> darkThree = row & down(row, 1) & down(row, 2);
        const Line<W> pattern = row & down(light, 1) & down(darkThree, 2) & down(light, 5) & down(row, 6);
        const Line<W> lightTwo = light & down(light, 1);
        const Line<W> lightFour = lightTwo & down(lightTwo, 2);
        finderLike += count<Count>(pattern & (down(lightFour, 7) | up(lightFour, 4)));

        if (y + 1 < n) {
            // Rule 2: the module equals its right, lower and lower-right neighbours.
            const Line<W>& sameBelow = columns.sameBelow[y];
            blocks += count<Count>(sameRight & sameBelow & down(sameBelow, 1));
        }
        if (y + 4 < n) {
            // Rule 1 down the columns: a window of five is four equal pairs in consecutive rows.
            const Line<W> columnWindows = columns.sameBelow[y] & columns.sameBelow[y + 1] &
                                          columns.sameBelow[y + 2] & columns.sameBelow[y + 3];
            windows += count<Count>(columnWindows);
            firstWindows += count<Count>(without(columnWindows, windowsAbove));
            windowsAbove = columnWindows;
        }
        if (y + 6 < n) {
            // Rule 3 down the columns.
            const Line<W> columnPattern = row & columns.light[y + 1] & load<W>(symbol.rows[y + 2]) &
                                          load<W>(symbol.rows[y + 3]) & load<W>(symbol.rows[y + 4]) &
                                          columns.light[y + 5] & load<W>(symbol.rows[y + 6]);
            Line<W> lightAround{};
            if (y + 10 < n)
                lightAround = columns.lightFour[y + 7];
            if (y >= 4)
                lightAround = lightAround | columns.lightFour[y - 4];
            finderLike += count<Count>(columnPattern & lightAround);
        }
    }

    Penalties penalties;
    penalties.runs = windows + 2 * firstWindows;
    penalties.blocks = 3 * blocks;
    penalties.finderLike = 40 * finderLike;
    const long long total = static_cast<long long>(n) * n;
    // Whole steps of 5 percentage points away from 50 %, as MaskHelper::penaltyBalance counts them.
    penalties.balance = total == 0 ? 0 : static_cast<int>(10 * (std::llabs(2LL * dark - total) * 10 / total));
    return penalties;
}

// The fewest words that hold a line of the symbol.
template <class Count> [[gnu::always_inline]] inline Penalties scoreByWidth(const BitRows& symbol) {
    if (symbol.side <= 64)
        return score<Count, 1>(symbol);
    if (symbol.side <= 128)
        return score<Count, 2>(symbol);
    return score<Count, 3>(symbol);
}

[[gnu::flatten]] Penalties scoreCountingPortably(const BitRows& symbol) {
    return scoreByWidth<PortableCount>(symbol);
}

#if defined(__x86_64__) || defined(__i386__)
#define VARROW_QR_COUNT_INSTRUCTION 1
// The same code compiled for processors with POPCNT: everything is inlined here, so the count becomes the
// instruction. The module itself is built for the baseline x86-64 and picks this at run time.
[[gnu::flatten, gnu::target("popcnt")]] Penalties scoreCountingByInstruction(const BitRows& symbol) {
    return scoreByWidth<InstructionCount>(symbol);
}

bool processorCounts() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("popcnt") != 0;
}
#endif

} // namespace

std::span<const BitCounting> availableBitCountings() {
    static constexpr std::array<BitCounting, 2> kBoth{BitCounting::Portable, BitCounting::Instruction};
#ifdef VARROW_QR_COUNT_INSTRUCTION
    static const bool instruction = processorCounts();
    return std::span(kBoth).first(instruction ? 2 : 1);
#else
    return std::span(kBoth).first(1);
#endif
}

BitCounting fastestBitCounting() {
    return availableBitCountings().back();
}

Penalties scorePenalties(const BitRows& symbol, BitCounting counting) {
#ifdef VARROW_QR_COUNT_INSTRUCTION
    if (counting == BitCounting::Instruction && availableBitCountings().size() == 2)
        return scoreCountingByInstruction(symbol);
#else
    (void)counting;
#endif
    return scoreCountingPortably(symbol);
}

} // namespace qr::detail
