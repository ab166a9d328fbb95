/*
 * Lays out a whole symbol in a ByteMatrix: finder patterns and separators, the dark module,
 * alignment and timing patterns, format and version information, and then the data bits in zigzag
 * order, masked on the way in. buildSymbol resets the matrix to empty and runs these steps in a
 * fixed order, and later steps depend on what earlier ones left. The finder, separator and
 * alignment placers fault on a cell that is already taken. Alignment centres that fall inside a
 * finder are skipped, timing fills only cells that are still empty, and the data placer writes
 * only into empty cells. The first failing step's ErrorReport is returned.
 */
#include "qr/detail/matrix_builder.h"

#include "qr/detail/mask_helper.h"
#include "qr/detail/qr_code.h"

#include <string>

namespace qr::detail {

namespace {

using std::to_string;

// Marks the unused slots in each row of centres. Version 1 has no alignment patterns, so its row
// is all kNone.
constexpr int kNone = -1;

constexpr std::array<std::array<int, 7>, 40> kCentres{{
    {kNone, kNone, kNone, kNone, kNone, kNone, kNone},
    {6, 18, kNone, kNone, kNone, kNone, kNone},
    {6, 22, kNone, kNone, kNone, kNone, kNone},
    {6, 26, kNone, kNone, kNone, kNone, kNone},
    {6, 30, kNone, kNone, kNone, kNone, kNone},
    {6, 34, kNone, kNone, kNone, kNone, kNone},
    {6, 22, 38, kNone, kNone, kNone, kNone},
    {6, 24, 42, kNone, kNone, kNone, kNone},
    {6, 26, 46, kNone, kNone, kNone, kNone},
    {6, 28, 50, kNone, kNone, kNone, kNone},
    {6, 30, 54, kNone, kNone, kNone, kNone},
    {6, 32, 58, kNone, kNone, kNone, kNone},
    {6, 34, 62, kNone, kNone, kNone, kNone},
    {6, 26, 46, 66, kNone, kNone, kNone},
    {6, 26, 48, 70, kNone, kNone, kNone},
    {6, 26, 50, 74, kNone, kNone, kNone},
    {6, 30, 54, 78, kNone, kNone, kNone},
    {6, 30, 56, 82, kNone, kNone, kNone},
    {6, 30, 58, 86, kNone, kNone, kNone},
    {6, 34, 62, 90, kNone, kNone, kNone},
    {6, 28, 50, 72, 94, kNone, kNone},
    {6, 26, 50, 74, 98, kNone, kNone},
    {6, 30, 54, 78, 102, kNone, kNone},
    {6, 28, 54, 80, 106, kNone, kNone},
    {6, 32, 58, 84, 110, kNone, kNone},
    {6, 30, 58, 86, 114, kNone, kNone},
    {6, 34, 62, 90, 118, kNone, kNone},
    {6, 26, 50, 74, 98, 122, kNone},
    {6, 30, 54, 78, 102, 126, kNone},
    {6, 26, 52, 78, 104, 130, kNone},
    {6, 30, 56, 82, 108, 134, kNone},
    {6, 34, 60, 86, 112, 138, kNone},
    {6, 30, 58, 86, 114, 142, kNone},
    {6, 34, 62, 90, 118, 146, kNone},
    {6, 30, 54, 78, 102, 126, 150},
    {6, 24, 50, 76, 102, 128, 154},
    {6, 28, 54, 80, 106, 132, 158},
    {6, 32, 58, 84, 110, 136, 162},
    {6, 26, 54, 82, 110, 138, 166},
    {6, 30, 58, 86, 114, 142, 170},
}};

// Every version from 2 on has v / 7 + 2 centres per side, from 6 to side - 7, evenly spaced after the first.
constexpr bool centresAreConsistent() {
    // The side is 17 + 4 * version, so the last centre must be side - 7. Version 36 has 36 / 7 + 2
    // = 7 centres, side 161 and last centre 154. Spacing is compared only from the third centre
    // on, so its first gap of 18 may differ from the others of 26.
    for (int version = 2; version <= 40; ++version) {
        const auto& row = kCentres[version - 1];
        const int count = version / 7 + 2;
        if (row[0] != 6 || row[count - 1] != 17 + 4 * version - 7)
            return false;
        for (int i = count; i < 7; ++i) {
            if (row[i] != kNone)
                return false;
        }
        for (int i = 2; i < count; ++i) {
            if (row[i] - row[i - 1] != row[count - 1] - row[count - 2] || row[i] % 2 != 0)
                return false;
        }
    }
    return true;
}
static_assert(centresAreConsistent(), "alignment centres disagree with the symbol geometry");

// The format words of every mask for each value of a level's two format bits.
constexpr auto kFormatWords = [] {
    // Built during compilation, so formatWord must be usable in a constant expression. The table
    // is indexed by format bits and then by mask, and checkedFormatWord reads it.
    std::array<std::array<std::uint32_t, 8>, 4> words{};
    for (int bits = 0; bits < 4; ++bits) {
        for (int mask = 0; mask < 8; ++mask)
            words[bits][mask] = MatrixBuilder::formatWord(EcLevel{0, bits, ""}, mask);
    }
    return words;
}();

std::string occupied(int i, int x0, int y0) {
    return "矩阵当前操作位数据不为空。i：" + to_string(i) + "；x：" + to_string(x0) + "；y：" + to_string(y0);
}

} // namespace

const std::array<std::array<int, 7>, 40> MatrixBuilder::kAlignmentCentreTable = kCentres;

// The matrix is re-initialised only when its size is wrong, but it is reset on every call. The
// placers detect clashes by emptiness, and insertDataBits fills exactly the cells that are still
// empty. Format and version information must therefore be placed before the data, so that the data
// skips those cells.
std::expected<void, ErrorReport> MatrixBuilder::buildSymbol(const BitVector& dataBits, const EcLevel& level,
                                                            int version, int mask, ByteMatrix& matrix) const {
    // Every placement below stays inside a matrix of the version's size; give it that size if it has another.
    const auto entry = QrCode::versionByNumber(version);
    if (!entry)
        return std::unexpected(entry.error());
    if (matrix.width() != entry->dimension() || matrix.height() != entry->dimension()) {
        matrix.init(entry->dimension(), entry->dimension());
    }
    resetToEmpty(matrix);
    if (auto placed = insertFunctionPatterns(version, matrix); !placed)
        return placed;
    if (auto placed = insertFormatInfo(level, mask, matrix); !placed)
        return placed;
    if (auto placed = insertVersionInfo(version, matrix); !placed)
        return placed;
    return insertDataBits(dataBits, mask, matrix);
}

std::expected<void, ErrorReport> MatrixBuilder::insertFunctionPatterns(int version,
                                                                       ByteMatrix& matrix) const {
    if (auto placed = insertFinderPatternsAndSeparators(matrix); !placed)
        return placed;
    if (auto placed = insertDarkModule(matrix); !placed)
        return placed;
    // Alignment patterns before timing patterns, so the timing skips alignment modules on row and column 6.
    if (auto placed = insertAlignmentPatterns(version, matrix); !placed)
        return placed;
    return insertTimingPatterns(matrix);
}

// The finders sit at the three corners, n - 7 from the far edges. They are placed before the
// separators, so a separator that touches a finder cell faults instead of overwriting it.
std::expected<void, ErrorReport> MatrixBuilder::insertFinderPatternsAndSeparators(ByteMatrix& matrix) const {
    const int n = matrix.width();
    constexpr int f = 7;
    constexpr int s = kHorizontalSeparatorLength;
    constexpr int t = kVerticalSeparatorLength;
    for (const auto& [x, y] : {std::pair{0, 0}, {n - f, 0}, {0, n - f}}) {
        if (auto placed = insertFinderPattern(x, y, matrix); !placed)
            return placed;
    }
    for (const auto& [x, y] : {std::pair{0, s - 1}, {n - s, s - 1}, {0, n - s}}) {
        if (auto placed = insertHorizontalSeparator(x, y, matrix); !placed)
            return placed;
    }
    for (const auto& [x, y] : {std::pair{t, 0}, {n - t - 1, 0}, {t, n - t}}) {
        if (auto placed = insertVerticalSeparator(x, y, matrix); !placed)
            return placed;
    }
    return {};
}

std::expected<void, ErrorReport> MatrixBuilder::insertFinderPattern(int x0, int y0,
                                                                    ByteMatrix& matrix) const {
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 7; ++x) {
            if (!isEmptyValue(matrix.get(x0 + x, y0 + y))) {
                return fault(kClassName, "插入位置探测图",
                             "方位检测标识异常，当前位置有空值。当前行索引：" + to_string(x0 + x + 1) +
                                 "；列索引：" + to_string(y0 + y + 1));
            }
            matrix.set(x0 + x, y0 + y, static_cast<std::uint8_t>(kFinderPattern[y][x]));
        }
    }
    return {};
}

std::expected<void, ErrorReport> MatrixBuilder::insertHorizontalSeparator(int x0, int y0,
                                                                          ByteMatrix& matrix) const {
    for (int i = 1; i <= kHorizontalSeparatorLength; ++i) {
        if (!isEmptyValue(matrix.get(x0 + i - 1, y0)))
            return fault(kClassName, "插入水平分割图", occupied(i, x0, y0));
        matrix.set(x0 + i - 1, y0, 0);
    }
    return {};
}

std::expected<void, ErrorReport> MatrixBuilder::insertVerticalSeparator(int x0, int y0,
                                                                        ByteMatrix& matrix) const {
    for (int i = 1; i <= kVerticalSeparatorLength; ++i) {
        if (!isEmptyValue(matrix.get(x0, y0 + i - 1)))
            return fault(kClassName, "插入垂直分割图", occupied(i, x0, y0));
        matrix.set(x0, y0 + i - 1, 0);
    }
    return {};
}

std::expected<void, ErrorReport> MatrixBuilder::insertDarkModule(ByteMatrix& matrix) const {
    const int y = matrix.height() - 8;
    if (matrix.get(8, y) == 0)
        return fault(kClassName, "左下角插入黑点", "空值");
    matrix.set(8, y, 1);
    return {};
}

// Every pair of the version's centres is tried, including pairs of equal centres. Version 7, with
// centres {6, 22, 38}, gives nine pairs. (6, 6), (38, 6) and (6, 38) already lie inside finders
// and are skipped, which leaves six patterns. Versions outside 2-40 place nothing.
std::expected<void, ErrorReport> MatrixBuilder::insertAlignmentPatterns(int version,
                                                                        ByteMatrix& matrix) const {
    if (version < 2 || version > 40)
        return {};
    const auto& centres = kAlignmentCentreTable[version - 1];
    for (int y : centres) {
        for (int x : centres) {
            if (x == kNone || y == kNone)
                continue;
            // Centres inside the finder patterns are already taken and so skipped.
            if (!isEmptyValue(matrix.get(x, y)))
                continue;
            // A pattern is placed from its top-left corner, two cells up and left of its centre.
            if (auto placed = insertAlignmentPattern(x - 2, y - 2, matrix); !placed)
                return placed;
        }
    }
    return {};
}

std::expected<void, ErrorReport> MatrixBuilder::insertAlignmentPattern(int x0, int y0,
                                                                       ByteMatrix& matrix) const {
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            if (!isEmptyValue(matrix.get(x0 + x, y0 + y)))
                return fault(kClassName, "插入方位调整标识", "值为空");
            matrix.set(x0 + x, y0 + y, static_cast<std::uint8_t>(kAlignmentPattern[y][x]));
        }
    }
    return {};
}

// Row 6 and column 6 are filled from index 8 to n - 9, dark at even indices: i = 8 gives (8 + 1) %
// 2 = 1. Cells that alignment patterns already hold keep their value, and any value that is
// neither empty nor a module value faults.
std::expected<void, ErrorReport> MatrixBuilder::insertTimingPatterns(ByteMatrix& matrix) const {
    const int n = matrix.width();
    for (int i = 8; i < n - 8; ++i) {
        const auto bit = static_cast<std::uint8_t>((i + 1) % 2);
        for (auto [x, y] : {std::pair{i, 6}, std::pair{6, i}}) {
            const int value = matrix.get(x, y);
            if (!isCellValue(value))
                return fault(kClassName, "插入定位基线", "无效值");
            if (isEmptyValue(value))
                matrix.set(x, y, bit);
        }
    }
    return {};
}

// Five data bits, the level's two format bits above the three mask bits, are followed by ten BCH
// check bits, and the 15 bits are then XORed with kFormatMask. For example, format bits 1 with
// mask 5 give (1 << 3) | 5 = 13.
std::expected<void, ErrorReport> MatrixBuilder::formatInfoBits(const EcLevel& level, int mask,
                                                               BitVector& bits) const {
    if (!QrCode::maskInRange(mask))
        return fault(kClassName, "标记类型信息位", "掩图无效");
    const auto typeInfo = static_cast<std::uint32_t>((level.formatBits << 3) | mask);
    bits.appendBits(typeInfo, 5);
    bits.appendBits(bchRemainder(typeInfo, kFormatGenerator), 10);
    BitVector maskBits;
    maskBits.appendBits(kFormatMask, 15);
    BitVectorHolder holder;
    holder.setHeld(bits);
    auto masked = holder.xorIntoHeld(maskBits);
    if (!masked)
        return std::unexpected(masked.error());
    bits = std::move(*masked);
    if (bits.size() != 15)
        return fault(kClassName, "标记类型信息位", "位向量长度不对。");
    return {};
}

// Format bits 0-3 come from the precomputed table, and any other value is computed. Both come from
// formatWord, so they agree.
std::expected<std::uint32_t, ErrorReport> MatrixBuilder::checkedFormatWord(const EcLevel& level, int mask) {
    if (!QrCode::maskInRange(mask))
        return fault(kClassName, "标记类型信息位", "掩图无效");
    if (level.formatBits >= 0 && level.formatBits < 4)
        return kFormatWords[static_cast<std::size_t>(level.formatBits)][static_cast<std::size_t>(mask)];
    return formatWord(level, mask);
}

// Each of the 15 bits is placed twice: once at kFormatInfoCoordinates near the top-left finder,
// and once in a copy. In the copy, bits 0-7 run leftwards along row 8 from the right edge and bits
// 8-14 run down column 8 from row n - 7. For n = 21, bit 0 goes to (20, 8), bit 8 to (8, 14) and
// bit 14 to (8, 20).
std::expected<std::array<MatrixBuilder::Module, 30>, ErrorReport>
MatrixBuilder::formatInfoModules(const EcLevel& level, int mask, int n) const {
    // The word formatInfoBits builds, taken without a bit vector.
    const auto checked = checkedFormatWord(level, mask);
    if (!checked)
        return std::unexpected(checked.error());
    const std::uint32_t word = *checked;
    std::array<Module, 30> modules;
    for (int i = 0; i < 15; ++i) {
        const auto bit = static_cast<std::uint8_t>((word >> i) & 1u); // bit 0 of the word first
        modules[2 * i] = Module{kFormatInfoCoordinates[i][0], kFormatInfoCoordinates[i][1], bit};
        modules[2 * i + 1] = i < 8 ? Module{n - 1 - i, 8, bit} : Module{8, n - 7 + (i - 8), bit};
    }
    return modules;
}

// Writes without an emptiness check, since reset left these cells empty.
std::expected<void, ErrorReport> MatrixBuilder::insertFormatInfo(const EcLevel& level, int mask,
                                                                 ByteMatrix& matrix) const {
    const auto modules = formatInfoModules(level, mask, matrix.width());
    if (!modules)
        return std::unexpected(modules.error());
    for (const Module& module : *modules)
        matrix.set(module.x, module.y, module.value);
    return {};
}

// Six version bits are followed by their twelve BCH bits. bits must arrive empty, or the length
// check faults.
std::expected<void, ErrorReport> MatrixBuilder::versionInfoBits(int version, BitVector& bits) const {
    bits.appendBits(static_cast<std::uint32_t>(version), 6);
    bits.appendBits(bchRemainder(static_cast<std::uint32_t>(version), kVersionGenerator), 12);
    if (bits.size() != 18)
        return fault(kClassName, "标记版本信息位", "版本信息不为18位");
    return {};
}

// Only versions 7 and up carry version information. Bits are read from index 17 down to 0, three
// per column of the bottom-left block (columns 0-5, rows n - 11 to n - 9). Each bit is mirrored
// into the top-right block with x and y swapped.
std::expected<void, ErrorReport> MatrixBuilder::insertVersionInfo(int version, ByteMatrix& matrix) const {
    if (version < 7)
        return {};
    BitVector bits;
    if (auto built = versionInfoBits(version, bits); !built)
        return built;
    const int n = matrix.width();
    int k = 17;
    for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < 3; ++j) {
            const auto bit = static_cast<std::uint8_t>(bits.bitUnchecked(k));
            --k;
            matrix.set(i, n - 11 + j, bit);
            matrix.set(n - 11 + j, i, bit);
        }
    }
    return {};
}

// A mask of -1 places the bits unmasked. Columns are taken in pairs from the right edge, the right
// cell before the left in each row, moving up through the first pair and down through the next. A
// taken cell is skipped without using up a bit. Once the bits run out, the remaining empty cells
// get 0, masked like data.
std::expected<void, ErrorReport> MatrixBuilder::insertDataBits(const BitVector& dataBits, int mask,
                                                               ByteMatrix& matrix) const {
    if (mask != -1 && !QrCode::maskInRange(mask))
        return fault(MaskHelper::kClassName, "取数据掩码位", "掩图无效。");
    const int n = matrix.width();
    const int size = dataBits.size();
    int next = 0;
    int direction = -1;
    int x = n - 1;
    int y = n - 1;
    while (x > 0) {
        // n is odd, so for n = 21 the pairs are 20/19 down to 8/7. x then steps from 6 to 5,
        // giving 5/4, 3/2 and 1/0, and the loop ends at x = -1.
        if (x == 6)
            x = 5; // the column pair skips the vertical timing pattern
        while (y >= 0 && y < n) {
            for (int column = x; column >= x - 1; --column) {
                if (!isEmptyValue(matrix.get(column, y)))
                    continue;
                int bit = 0;
                if (next < size)
                    bit = dataBits.bitUnchecked(next++);
                if (mask != -1 && MaskHelper::maskBit(mask, column, y))
                    bit ^= 1;
                matrix.set(column, y, static_cast<std::uint8_t>(bit));
            }
            y += direction;
        }
        // The inner loop exits with y one row outside the matrix, at -1 or n. Reversing direction
        // and stepping once brings it back to the edge row for the next pair.
        direction = -direction;
        y += direction;
        x -= 2;
    }
    // A bit left over means the matrix had fewer free cells than the stream needs.
    if (next != size) {
        return fault(kClassName, "插入数据信息位",
                     "数据位未被全部填充，n：" + to_string(next) + "；位向量大小：" + to_string(size));
    }
    return {};
}

} // namespace qr::detail
