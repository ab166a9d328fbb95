#include "tools/tracking/event_search.h"

#include "text/ascii.h"

#include <algorithm>
#include <cstddef>

namespace tracking {
namespace {

constexpr std::string_view kEventStart1 = "time\":\"";
constexpr std::string_view kEventEnd1 = "\"}";
constexpr std::string_view kEventEnd2 = "时间：";
// An interface-2 event starts with "-" and its date, "20dd-dd-dd".
constexpr std::string_view kDateForm = "20dd-dd-dd";
constexpr std::size_t kStopCheckBytes = std::size_t{64} << 10;
constexpr std::size_t kNone = std::string_view::npos;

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

// The answer as a search looks into it. Every look goes through here, so that the bytes it covers are
// counted where the caller asked for it.
class Scan {
public:
    Scan(std::string_view answer, std::size_t* bytesLookedAt) : m_answer(answer), m_looked(bytesLookedAt) {}

    std::size_t size() const { return m_answer.size(); }
    std::string_view text(std::size_t from, std::size_t to) const { return m_answer.substr(from, to - from); }

    // The first `wanted` at or after `from`, before `before`.
    std::size_t find(std::string_view wanted, std::size_t from, std::size_t before = kNone) {
        const std::string_view range = m_answer.substr(0, before);
        const std::size_t found = range.find(wanted, from);
        count(from, found == kNone ? range.size() : found + wanted.size());
        return found;
    }

    // Whether `word` stands at `at`, in any case.
    bool isWordAt(std::size_t at, std::string_view word) {
        count(at, at + word.size());
        return text::equalsIgnoringAsciiCase(m_answer.substr(at, word.size()), word);
    }

    // Whether a date "20dd-dd-dd" starts at `at`; it is looked at up to its first wrong byte.
    bool isDateAt(std::size_t at) {
        const std::string_view rest = m_answer.substr(at);
        std::size_t i = 0;
        while (i < kDateForm.size() && i < rest.size() &&
               (kDateForm[i] == 'd' ? isDigit(rest[i]) : rest[i] == kDateForm[i]))
            ++i;
        const bool isDate = i == kDateForm.size();
        count(at, at + std::min(isDate ? i : i + 1, rest.size()));
        return isDate;
    }

private:
    void count(std::size_t from, std::size_t to) {
        if (m_looked && to > from)
            *m_looked += to - from;
    }

    std::string_view m_answer;
    std::size_t* m_looked;
};

// The first start of interface 1's pattern at or after `from`: "time" in any case, then "\":\"".
std::size_t findEventStart1(Scan& scan, std::size_t from) {
    constexpr std::string_view kWord = kEventStart1.substr(0, 4);
    constexpr std::string_view kRest = kEventStart1.substr(4);
    for (std::size_t rest = scan.find(kRest, from + kWord.size()); rest != kNone;
         rest = scan.find(kRest, rest + 1))
        if (scan.isWordAt(rest - kWord.size(), kWord))
            return rest - kWord.size();
    return kNone;
}

// The first "-" followed by a date at or after `from`. Other digit runs after a dash (a phone number
// such as 0571-5555) start no event.
std::size_t findEventStart2(Scan& scan, std::size_t from) {
    for (std::size_t dash = scan.find("-", from); dash != kNone; dash = scan.find("-", dash + 1)) {
        if (scan.size() - dash <= kDateForm.size())
            return kNone;
        if (scan.isDateAt(dash + 1))
            return dash;
    }
    return kNone;
}

} // namespace

std::optional<std::vector<std::string_view>> findEvents1(std::string_view answer, const SearchStop& stop,
                                                         std::size_t* bytesLookedAt) {
    Scan scan(answer, bytesLookedAt);
    std::vector<std::string_view> events;
    StopCheck check(stop);
    // The first end at or after `endSearchedFrom` is `end`: a later start before it finds the same one
    // without looking again.
    std::size_t endSearchedFrom = 0;
    std::size_t end = scan.find(kEventEnd1, 0);
    for (std::size_t from = 0;;) {
        if (check.stoppedAt(from))
            return std::nullopt;
        const std::size_t start = findEventStart1(scan, from);
        if (start == kNone)
            return events;
        const std::size_t text = start + kEventStart1.size();
        if (end < text || endSearchedFrom > text) {
            end = scan.find(kEventEnd1, text);
            endSearchedFrom = text;
        }
        // No end after this start means no end after any later one: the search is over.
        if (end == kNone)
            return events;
        // The event may not cross a line feed; one is looked for only up to the end.
        const std::size_t lineFeed = scan.find("\n", text, end);
        if (lineFeed == kNone) {
            events.push_back(scan.text(text, end));
            from = end + kEventEnd1.size();
        } else {
            // No later start on this line can reach an end either: the next line is where one may.
            from = lineFeed + 1;
        }
    }
}

std::optional<std::vector<std::string_view>> findEvents2(std::string_view answer, const SearchStop& stop,
                                                         std::size_t* bytesLookedAt) {
    Scan scan(answer, bytesLookedAt);
    std::vector<std::string_view> events;
    StopCheck check(stop);
    for (std::size_t from = 0;;) {
        if (check.stoppedAt(from))
            return std::nullopt;
        const std::size_t dash = findEventStart2(scan, from);
        if (dash == kNone)
            return events;
        // No end after this date means no end after any later one: the search is over.
        const std::size_t end = scan.find(kEventEnd2, dash + 1 + kDateForm.size());
        if (end == kNone)
            return events;
        events.push_back(scan.text(dash + 1, end));
        from = end + kEventEnd2.size();
    }
}

} // namespace tracking
