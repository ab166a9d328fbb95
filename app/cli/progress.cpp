/*
 * Draws the percentage in place with a carriage return, and ends the line only when something was
 * drawn.
 */
#include "app/cli/progress.h"

#include <ostream>

namespace cli {

void ProgressLine::update(std::uint64_t done, std::uint64_t total) {
    if (!m_enabled || total == 0)
        return;
    // Integer percent, redrawn only when it changes: done 1 of 3 shows 33; done at or past total
    // shows 100.
    const int percent = static_cast<int>(done >= total ? 100 : done * 100 / total);
    if (percent == m_shownPercent)
        return;
    m_shownPercent = percent;
    m_err << '\r' << m_label << ' ' << percent << '%' << std::flush;
}

void ProgressLine::breakLine() {
    if (m_enabled && m_shownPercent >= 0)
        m_err << '\n' << std::flush;
    m_shownPercent = -1;
}

ProgressLine::~ProgressLine() {
    if (m_enabled && m_shownPercent >= 0)
        m_err << '\n' << std::flush;
}

} // namespace cli
