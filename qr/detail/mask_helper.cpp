/*
 * Scores a candidate symbol against the four mask penalty rules by reading a ByteMatrix's cell
 * array directly, row-major at y * width + x, with 1 for dark. dataMaskBit checks the mask number
 * before handing it to the constexpr maskBit. Each penalty function only reads the matrix and
 * stands alone; the caller adds up the four results.
 */
#include "qr/detail/mask_helper.h"

#include "qr/detail/qr_code.h"

#include <cstdint>
#include <cstdlib>

namespace qr::detail {

std::expected<bool, ErrorReport> MaskHelper::dataMaskBit(int mask, int x, int y) {
    if (!QrCode::maskInRange(mask))
        return fault(kClassName, "取数据掩码位", "掩图无效。");
    return maskBit(mask, x, y);
}

int MaskHelper::penaltyRuns(const ByteMatrix& matrix) {
    return penaltyRunsOneWay(matrix, true) + penaltyRunsOneWay(matrix, false);
}

// One routine serves both directions by swapping strides. Horizontally, lines start width apart
// and cells step by 1; vertically, lines start 1 apart and cells step by width. A run scores 3
// when it reaches five cells and 1 for each cell after that, so a run of 7 costs 3 + 1 + 1 = 5.
int MaskHelper::penaltyRunsOneWay(const ByteMatrix& matrix, bool horizontal) {
    const std::uint8_t* cells = matrix.data().data();
    const int width = matrix.width();
    const int outerLimit = horizontal ? matrix.height() : width;
    const int innerLimit = horizontal ? width : matrix.height();
    const std::ptrdiff_t outerStep = horizontal ? width : 1;
    const std::ptrdiff_t innerStep = horizontal ? 1 : width;
    int penalty = 0;
    for (int i = 0; i < outerLimit; ++i) {
        const std::uint8_t* line = cells + i * outerStep;
        int run = 0;
        // -1 matches no cell value, so the first cell of every line starts a run of 1.
        int previous = -1;
        for (int j = 0; j < innerLimit; ++j) {
            const int bit = line[j * innerStep];
            if (bit == previous) {
                ++run;
                if (run == 5) {
                    penalty += 3;
                } else if (run > 5) {
                    ++penalty;
                }
            } else {
                run = 1;
                previous = bit;
            }
        }
        // A run never continues into the next line.
        previous = -1;
    }
    return penalty;
}

// Each cell that is the top-left corner of a one-colour 2 x 2 block adds 3. Both loops stop one
// short so that next and x + 1 stay inside the matrix. A 3 x 3 dark area holds four overlapping
// blocks, which score 12.
int MaskHelper::penaltyBlocks(const ByteMatrix& matrix) {
    const std::uint8_t* cells = matrix.data().data();
    const int width = matrix.width();
    int penalty = 0;
    for (int y = 0; y + 1 < matrix.height(); ++y) {
        const std::uint8_t* row = cells + static_cast<std::ptrdiff_t>(y) * width;
        const std::uint8_t* next = row + width;
        for (int x = 0; x + 1 < width; ++x) {
            const std::uint8_t value = row[x];
            if (value == row[x + 1] && value == next[x] && value == next[x + 1])
                penalty += 3;
        }
    }
    return penalty;
}

namespace {

// 1 0 1 1 1 0 1 starting at `start`, stepping by `step`, with four light cells after or before it
// that lie inside the line of `length` cells (position is the pattern's index within the line).
bool finderLikeAt(const std::uint8_t* start, std::ptrdiff_t step, int position, int length) {
    // The pattern needs cells position to position + 6 inside the line, so this returns before
    // reading past it. The four trailing light cells need position + 10 < length, and the leading
    // ones need position - 4 >= 0. A step of width walks down a column.
    if (position + 6 >= length)
        return false;
    if (!(start[0] == 1 && start[step] == 0 && start[2 * step] == 1 && start[3 * step] == 1 &&
          start[4 * step] == 1 && start[5 * step] == 0 && start[6 * step] == 1)) {
        return false;
    }
    if (position + 10 < length && start[7 * step] == 0 && start[8 * step] == 0 && start[9 * step] == 0 &&
        start[10 * step] == 0) {
        return true;
    }
    return position - 4 >= 0 && start[-step] == 0 && start[-2 * step] == 0 && start[-3 * step] == 0 &&
           start[-4 * step] == 0;
}

} // namespace

int MaskHelper::penaltyFinderLike(const ByteMatrix& matrix) {
    const std::uint8_t* cells = matrix.data().data();
    const int width = matrix.width();
    const int height = matrix.height();
    int penalty = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* cell = cells + static_cast<std::ptrdiff_t>(y) * width + x;
            if (finderLikeAt(cell, 1, x, width))
                penalty += 40;
            if (finderLikeAt(cell, width, y, height))
                penalty += 40;
        }
    }
    return penalty;
}

// The distance of the dark share from one half, in 5 % steps, is |dark/total - 1/2| / 0.05 = |2
// dark - total| * 10 / total. For a 21 x 21 symbol with 260 dark cells: 79 * 10 / 441 = 1 step,
// which gives a penalty of 10.
int MaskHelper::penaltyBalance(const ByteMatrix& matrix) {
    long long dark = 0;
    for (std::uint8_t cell : matrix.data())
        dark += cell == 1 ? 1 : 0;
    const long long total = static_cast<long long>(matrix.width()) * matrix.height();
    if (total == 0)
        return 0;
    // Whole steps of 5 percentage points away from 50 %, in integers so no rounding can move a step.
    const long long steps = std::llabs(2 * dark - total) * 10 / total;
    return static_cast<int>(10 * steps);
}

} // namespace qr::detail
