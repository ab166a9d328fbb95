#include "tools/tracking/event_search.h"

#include "text/ascii.h"

#include <cstddef>

namespace tracking {
namespace {

constexpr std::string_view kEventStart1 = "time\":\"";
constexpr std::string_view kEventEnd1 = "\"}";
constexpr std::string_view kEventEnd2 = "时间：";
// An interface-2 event starts with "-" and its date, "20dd-dd-dd".
constexpr std::string_view kDateForm = "20dd-dd-dd";
constexpr std::size_t kStopCheckBytes = std::size_t{64} << 10;

// Asks `stop` whenever the search has moved on by another stretch of the answer.
class StopCheck {
public:
    explicit StopCheck(const SearchStop& stop) : m_stop(stop) {}
    bool stoppedAt(std::size_t position) {
        if (!m_stop || position < m_next)
            return false;
        m_next = position + kStopCheckBytes;
        return m_stop();
    }

private:
    const SearchStop& m_stop;
    std::size_t m_next = 0;
};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The first start of interface 1's pattern at or after `from`: "time" in any case, then "\":\"".
std::size_t findEventStart1(std::string_view answer, std::size_t from) {
    constexpr std::string_view kWord = kEventStart1.substr(0, 4);
    constexpr std::string_view kRest = kEventStart1.substr(4);
    for (std::size_t rest = answer.find(kRest, from + kWord.size()); rest != std::string_view::npos;
         rest = answer.find(kRest, rest + 1))
        if (text::equalsIgnoringAsciiCase(answer.substr(rest - kWord.size(), kWord.size()), kWord))
            return rest - kWord.size();
    return std::string_view::npos;
}

bool isDate(std::string_view text) {
    if (text.size() < kDateForm.size())
        return false;
    for (std::size_t i = 0; i < kDateForm.size(); ++i) {
        const char wanted = kDateForm[i];
        if (wanted == 'd' ? !isDigit(text[i]) : text[i] != wanted)
            return false;
    }
    return true;
}

// The first "-" followed by a date at or after `from`. Other digit runs after a dash (a phone number
// such as 0571-5555) start no event.
std::size_t findEventStart2(std::string_view answer, std::size_t from) {
    for (std::size_t dash = answer.find('-', from); dash != std::string_view::npos;
         dash = answer.find('-', dash + 1)) {
        if (answer.size() - dash <= kDateForm.size())
            return std::string_view::npos;
        if (isDate(answer.substr(dash + 1)))
            return dash;
    }
    return std::string_view::npos;
}

} // namespace

std::optional<std::vector<std::string_view>> findEvents1(std::string_view answer, const SearchStop& stop) {
    std::vector<std::string_view> events;
    StopCheck check(stop);
    // The first end at or after `endSearchedFrom` is `end`: a later start before it finds the same one
    // without looking again.
    std::size_t endSearchedFrom = 0;
    std::size_t end = answer.find(kEventEnd1);
    for (std::size_t from = 0;;) {
        if (check.stoppedAt(from))
            return std::nullopt;
        const std::size_t start = findEventStart1(answer, from);
        if (start == std::string_view::npos)
            return events;
        const std::size_t text = start + kEventStart1.size();
        if (end < text || endSearchedFrom > text) {
            end = answer.find(kEventEnd1, text);
            endSearchedFrom = text;
        }
        // No end after this start means no end after any later one: the search is over.
        if (end == std::string_view::npos)
            return events;
        // The event may not cross a line feed; one is looked for only up to the end.
        const std::size_t lineFeed = answer.substr(0, end).find('\n', text);
        if (lineFeed == std::string_view::npos) {
            events.push_back(answer.substr(text, end - text));
            from = end + kEventEnd1.size();
        } else {
            // No later start on this line can reach an end either: the next line is where one may.
            from = lineFeed + 1;
        }
    }
}

std::optional<std::vector<std::string_view>> findEvents2(std::string_view answer, const SearchStop& stop) {
    std::vector<std::string_view> events;
    StopCheck check(stop);
    for (std::size_t from = 0;;) {
        if (check.stoppedAt(from))
            return std::nullopt;
        const std::size_t dash = findEventStart2(answer, from);
        if (dash == std::string_view::npos)
            return events;
        // No end after this date means no end after any later one: the search is over.
        const std::size_t end = answer.find(kEventEnd2, dash + 1 + kDateForm.size());
        if (end == std::string_view::npos)
            return events;
        events.push_back(answer.substr(dash + 1, end - dash - 1));
        from = end + kEventEnd2.size();
    }
}

} // namespace tracking
