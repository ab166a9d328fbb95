#include "tools/links/share_link.h"

#include "text/ascii.h"
#include "text/url.h"

#include <vector>

namespace links {
namespace {

// Where a scheme that ends just before `end` starts, or npos.
std::size_t schemeEndingAt(std::string_view text, std::size_t end) {
    for (const std::string_view scheme : {std::string_view("http://"), std::string_view("https://")})
        if (end >= scheme.size() &&
            text::equalsIgnoringAsciiCase(text.substr(end - scheme.size(), scheme.size()), scheme))
            return end - scheme.size();
    return std::string_view::npos;
}

// The run of link characters that ends where the text seen so far ends, and what the trim asks of it,
// kept up to date one character at a time: the whole trim is one pass over the paste, however many
// markers and links it holds.
class LinkRun {
public:
    /// Takes in the character at `at`, all before it taken in already.
    void take(std::string_view text, std::size_t at) {
        const std::size_t end = at + 1;
        // Anything a link cannot hold as it is (blanks, Chinese text and punctuation, quotes, angle
        // brackets) is taken to be the words around it.
        if (!text::isUrlCharacter(text[at])) {
            m_start = end;
            m_scheme = std::string_view::npos;
            m_pageMarkers.clear();
            m_firstPageMarker = 0;
            return;
        }
        // Share texts glue a link to a preceding code such as "$ab12$": the link starts at the last
        // scheme of the run.
        if (const std::size_t scheme = schemeEndingAt(text, end);
            scheme != std::string_view::npos && scheme >= m_start)
            m_scheme = scheme;
        if (end - m_start >= kShareLinkPageMarker.size() &&
            text.substr(end - kShareLinkPageMarker.size(), kShareLinkPageMarker.size()) ==
                kShareLinkPageMarker)
            m_pageMarkers.push_back(end - kShareLinkPageMarker.size());
    }

    /// The link that ends where the text seen so far ends, when it holds "html?" (not at its start) with
    /// a query after the last one; "" otherwise.
    std::string_view link(std::string_view text, std::size_t end) {
        const std::size_t start = m_scheme != std::string_view::npos ? m_scheme : m_start;
        // The link only ever starts later within a run, so a marker left behind stays behind.
        while (m_firstPageMarker < m_pageMarkers.size() && m_pageMarkers[m_firstPageMarker] < start)
            ++m_firstPageMarker;
        if (m_firstPageMarker == m_pageMarkers.size())
            return {};
        const bool markerAtStart = m_pageMarkers[m_firstPageMarker] == start;
        const bool queryAfterLast = m_pageMarkers.back() + kShareLinkPageMarker.size() < end;
        if (markerAtStart || !queryAfterLast)
            return {};
        return text.substr(start, end - start);
    }

private:
    std::size_t m_start = 0;                       // where the run starts
    std::size_t m_scheme = std::string_view::npos; // where its last scheme starts
    std::vector<std::size_t> m_pageMarkers;        // where each "html?" of the run starts
    std::size_t m_firstPageMarker = 0;             // the first of them not before the link
};

} // namespace

std::string trimShareLink(std::string_view text) {
    LinkRun run;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text.substr(at, kShareLinkEndMarker.size()) == kShareLinkEndMarker)
            if (const std::string_view link = run.link(text, at); !link.empty())
                return std::string(link);
        run.take(text, at);
    }
    return {};
}

} // namespace links
