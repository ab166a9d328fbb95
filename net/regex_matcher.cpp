#include "net/regex_matcher.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>

namespace net {
namespace {

// Bounds on backtracking and on the memory it may take, so a pathological pattern gives up instead of
// stalling its thread or filling memory. They bound one attempt at a place; a search over outside text
// that must be linear (the tracking answers) does not use patterns at all.
constexpr uint32_t kMatchLimit = 5'000'000;
constexpr uint32_t kDepthLimit = 100'000;
constexpr uint32_t kHeapLimitKiB = 64 * 1024;

struct CodeDeleter {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataDeleter {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
struct MatchContextDeleter {
    void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};
using Code = std::unique_ptr<pcre2_code, CodeDeleter>;
using MatchData = std::unique_ptr<pcre2_match_data, MatchDataDeleter>;
using MatchContext = std::unique_ptr<pcre2_match_context, MatchContextDeleter>;

// The pattern compiled with the switches, or null when it does not compile.
Code compiled(std::string_view pattern, bool caseSensitive, bool multiLine) {
    // Script-style escapes (\uXXXX, \xXX); invalid UTF-8 in the subject simply never matches.
    uint32_t options = PCRE2_UTF | PCRE2_ALT_BSUX | PCRE2_MATCH_INVALID_UTF;
    if (!caseSensitive)
        options |= PCRE2_CASELESS;
    if (multiLine)
        options |= PCRE2_MULTILINE;
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    return Code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options,
                              &errorCode, &errorOffset, nullptr));
}

// A match context with the limits above, or null when there is no memory for one.
MatchContext limitedContext() {
    MatchContext context(pcre2_match_context_create(nullptr));
    if (!context)
        return context;
    pcre2_set_match_limit(context.get(), kMatchLimit);
    pcre2_set_depth_limit(context.get(), kDepthLimit);
    pcre2_set_heap_limit(context.get(), kHeapLimitKiB);
    return context;
}

// What a search runs with: the compiled pattern, room for its offsets, its limits and the subject.
struct Search {
    const pcre2_code* code;
    pcre2_match_data* data;
    pcre2_match_context* context;
    std::string_view subject;
};

// Finds the matches from the start of the subject (only the first unless `global`), handing each one's
// offsets (whole match, then groups) and pcre2_match's result to `found`. False when the search gave up.
template <class Found> bool searchAll(const Search& search, bool global, const Found& found) {
    const auto* text = reinterpret_cast<PCRE2_SPTR>(search.subject.data());
    const PCRE2_SIZE length = search.subject.size();
    PCRE2_SIZE start = 0;
    uint32_t matchOptions = 0;
    while (start <= length) {
        const int result =
            pcre2_match(search.code, text, length, start, matchOptions, search.data, search.context);
        if (result == PCRE2_ERROR_NOMATCH) {
            if (matchOptions == 0)
                return true;
            // After an empty match, move on by one character and try again normally.
            matchOptions = 0;
            ++start;
            while (start < length && (static_cast<unsigned char>(search.subject[start]) & 0xC0) == 0x80)
                ++start;
            continue;
        }
        if (result < 0)
            return false;
        const PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(search.data);
        found(offsets, result);
        if (!global)
            return true;
        start = offsets[1];
        // An empty match is tried again at the same place only if it can be non-empty there.
        matchOptions = offsets[0] == offsets[1] ? (PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED) : 0;
    }
    return true;
}

} // namespace

bool RegexMatcher::Create(std::string_view pattern, std::string_view subject, bool caseSensitive,
                          bool multiLine, bool global) {
    m_matches.clear();
    m_subject.assign(subject);

    const Code code = compiled(pattern, caseSensitive, multiLine);
    if (!code)
        return false;
    const MatchData data(pcre2_match_data_create_from_pattern(code.get(), nullptr));
    const MatchContext context = limitedContext();
    if (!data || !context)
        return false;
    uint32_t groupCount = 0;
    pcre2_pattern_info(code.get(), PCRE2_INFO_CAPTURECOUNT, &groupCount);

    const bool searched = searchAll(Search{code.get(), data.get(), context.get(), m_subject}, global,
                                    [&](const PCRE2_SIZE* offsets, int result) {
                                        Match match;
                                        match.text = m_subject.substr(offsets[0], offsets[1] - offsets[0]);
                                        for (uint32_t group = 1; group <= groupCount; ++group) {
                                            const PCRE2_SIZE from = offsets[2 * group];
                                            const PCRE2_SIZE to = offsets[2 * group + 1];
                                            if (static_cast<int>(group) < result && from != PCRE2_UNSET)
                                                match.groups.emplace_back(m_subject.substr(from, to - from));
                                            else
                                                match.groups.emplace_back(std::nullopt);
                                        }
                                        m_matches.push_back(std::move(match));
                                    });
    if (!searched)
        m_matches.clear();
    return searched;
}

int RegexMatcher::Count() const {
    return static_cast<int>(m_matches.size());
}

std::string RegexMatcher::SubMatch(int match, int group) const {
    if (match < 1 || match > Count())
        return {};
    const Match& found = m_matches[static_cast<std::size_t>(match - 1)];
    if (group < 1 || group > static_cast<int>(found.groups.size()))
        return {};
    return found.groups[static_cast<std::size_t>(group - 1)].value_or(std::string());
}

int RegexMatcher::SubMatchCount() const {
    return m_matches.empty() ? 0 : static_cast<int>(m_matches.front().groups.size());
}

std::string RegexMatcher::MatchText(int match) const {
    if (match < 1 || match > Count())
        return {};
    return m_matches[static_cast<std::size_t>(match - 1)].text;
}

} // namespace net
