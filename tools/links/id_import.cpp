#include "tools/links/id_import.h"

#include "platform/file_reader.h"
#include "platform/memory_advice.h"
#include "text/charset.h"
#include "text/utf8.h"
#include "tools/links/plain_line_scan.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace links {
namespace {

constexpr std::size_t kNotValid = std::numeric_limits<std::size_t>::max();
constexpr std::size_t kReadChunk = std::size_t{1} << 20;  // scanned while still in cache
constexpr std::size_t kCheckEvery = std::size_t{4} << 20; // bytes between progress reports and stop checks
constexpr std::size_t kDecodePiece = std::size_t{1} << 20;
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

// How many raw bytes a line may have before it is sure to hold more characters than a cell: a character
// takes at most four bytes in UTF-8 and UTF-16 and at most two in GBK (one more for a CR before the LF).
constexpr std::size_t kMaxUtf8LineBytes = 4 * kMaxIdCharacters + 1;
constexpr std::size_t kMaxGbkLineBytes = 2 * kMaxIdCharacters + 1;
constexpr std::size_t kMaxUtf16LineBytes = 4 * kMaxIdCharacters + 2;

std::unexpected<ImportError> failure(ImportFailure kind, int systemError = 0, std::size_t row = 0) {
    return std::unexpected(ImportError{kind, systemError, row});
}

// What the raw bytes of a file are, as far as their first bytes tell.
enum class RawForm { Unmarked, Utf8Marked, Utf16Le, Utf16Be };

// Checks the run of non-ASCII bytes starting at `pos`, starting no sequence at or after `stop` (every
// sequence that starts before it lies within `end`); returns where checking stopped (the next ASCII
// byte, or `stop`), or kNotValid. `longest` grows to the longest sequence seen.
std::size_t checkNonAsciiRun(const unsigned char* p, std::size_t pos, std::size_t stop, std::size_t end,
                             std::size_t& longest) {
    while (pos < stop && p[pos] >= 0x80) {
        const std::size_t length =
            text::utf8SequenceLength(std::string_view(reinterpret_cast<const char*>(p), end), pos);
        if (length == 0)
            return kNotValid;
        longest = std::max(longest, length);
        pos += length;
    }
    return pos;
}

// A byte (or UTF-16 unit) that no text file holds: a control character other than tab, CR and LF.
constexpr bool isControl(unsigned value) {
    return (value < 0x20 && value != '\t' && value != '\n' && value != '\r') || value == 0x7F;
}

// The line feeds, line lengths and control bytes of raw text that is not read as UTF-8 as it stands
// (GBK, UTF-16), and how large it becomes once decoded, in one pass that follows a file as it is read: a
// file whose lines or decoded text would exceed the limits is refused before any decoding. (The size
// counts three bytes for each character the raw bytes can hold, which only a converter's odd choice for
// a broken character can pass; decoding checks again.) Its lines are recorded again after decoding.
class RawLineCheck {
public:
    /// `unit` is 1 (GBK: no line feed or control byte inside a character) or 2 (UTF-16 of the given
    /// order).
    RawLineCheck(std::size_t start, std::size_t unit, bool bigEndian, std::size_t maxLineBytes,
                 const ImportLimits& limits)
        : m_unit(unit), m_bigEndian(bigEndian), m_maxLine(maxLineBytes), m_limits(limits), m_pos(start),
          m_lineStart(start) {}

    std::expected<void, ImportError> advance(const unsigned char* p, std::size_t available, bool complete) {
        if (m_unit == 1)
            scanBytes(p, available, complete);
        else
            scanUnits(p, available);
        if (m_control)
            return failure(ImportFailure::NotText, 0, m_lines + 1);
        if (m_tooLong || m_pos - m_lineStart > m_maxLine)
            return failure(ImportFailure::LineTooLong, 0, m_lines + 1);
        if (m_lines > m_limits.rows || m_decodedMost > m_limits.textBytes)
            return failure(ImportFailure::TooLarge);
        if (complete)
            m_end = available;
        return {};
    }

    bool settled() const { return m_end != kNotValid; }
    std::size_t end() const { return m_end; }

private:
    void endLine(std::size_t lineFeed) {
        if (lineFeed - m_lineStart > m_maxLine)
            m_tooLong = true;
        ++m_lines;
        m_lineStart = lineFeed + m_unit;
    }

    // A GBK character is a lead byte 81-FE and a trail byte 40-FE (not 7F); any other byte above 7F is
    // a character of its own (U+20AC for 80, U+FFFD otherwise). Each takes at most three bytes of UTF-8.
    static bool isGbkLead(unsigned char byte) { return byte > 0x80 && byte < 0xFF; }
    static bool isGbkTrail(unsigned char byte) { return byte >= 0x40 && byte != 0x7F && byte != 0xFF; }

    void scanBytes(const unsigned char* p, std::size_t available, bool complete) {
        while (m_pos < available && !m_control && !m_tooLong) {
            const unsigned char byte = p[m_pos];
            if (byte >= 0x80) {
                std::size_t length = 1;
                if (isGbkLead(byte)) {
                    if (m_pos + 1 == available && !complete)
                        return; // its trail byte comes with the next chunk
                    if (m_pos + 1 < available && isGbkTrail(p[m_pos + 1]))
                        length = 2;
                }
                m_decodedMost += 3;
                m_pos += length;
                continue;
            }
            if (byte == '\n')
                endLine(m_pos);
            else if (isControl(byte))
                m_control = true;
            ++m_decodedMost;
            ++m_pos;
        }
    }

    void scanUnits(const unsigned char* p, std::size_t available) {
        for (; !m_control && !m_tooLong && m_pos + 2 <= available; m_pos += 2) {
            const unsigned unit =
                m_bigEndian ? (p[m_pos] << 8 | p[m_pos + 1]) : (p[m_pos + 1] << 8 | p[m_pos]);
            if (unit == '\n')
                endLine(m_pos);
            else if (isControl(unit)) {
                m_control = true;
                break;
            }
            // A surrogate counts three of the four bytes its pair takes.
            m_decodedMost += unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
        }
    }

    std::size_t m_unit;
    bool m_bigEndian;
    std::size_t m_maxLine;
    ImportLimits m_limits;
    std::size_t m_pos;               // the first byte not scanned yet
    std::size_t m_lineStart;         // where the current line starts
    std::size_t m_lines = 0;         // line feeds so far
    std::uint64_t m_decodedMost = 0; // the most bytes the text scanned so far takes in UTF-8
    std::size_t m_end = kNotValid;
    bool m_tooLong = false;
    bool m_control = false;
};

// Checks UTF-8, refuses control bytes and records where the lines end, in one pass that can follow a
// file as it is read: each chunk is scanned while it is still in the processor's cache, which keeps
// a million-line import close to the cost of reading the file. Once the text turns out not to be UTF-8
// (or a UTF-16 mark says so from the start), RawLineCheck takes over; the lines are found again after
// decoding.
class Scanner {
public:
    Scanner(LineEnds& lineEnds, std::size_t start, const ImportLimits& limits,
            RawForm form = RawForm::Unmarked)
        : m_ends(lineEnds), m_start(start), m_next(start), m_checkedTo(start), m_checkedLineStart(start),
          m_form(form), m_limits(limits) {
        if (form == RawForm::Utf16Le || form == RawForm::Utf16Be)
            m_raw.emplace(start, 2, form == RawForm::Utf16Be, kMaxUtf16LineBytes, limits);
    }

    /// Scans data[.., available) as far as it can without later bytes; `complete` when the text ends
    /// at `available`.
    std::expected<void, ImportError> advance(const char* data, std::size_t available, bool complete) {
        if (settled())
            return {};
        const auto* p = reinterpret_cast<const unsigned char*>(data);
        if (!m_raw) {
            scan(p, available, complete);
            if (m_control)
                return failure(ImportFailure::NotText, 0, m_ends.count() + 1);
            if (auto checked = checkLines(); !checked)
                return checked;
            if (m_valid)
                return {};
            // Not UTF-8 after all: GBK (or declared UTF-8 with stray bytes), whose lines are checked
            // again from the start.
            m_raw.emplace(m_start, 1, false,
                          m_form == RawForm::Utf8Marked ? kMaxUtf8LineBytes : kMaxGbkLineBytes, m_limits);
        }
        return m_raw->advance(p, available, complete);
    }

    /// True once the end of complete data has been scanned.
    bool settled() const { return m_raw ? m_raw->settled() : m_end != kNotValid; }
    std::size_t end() const { return m_raw ? m_raw->end() : m_end; }
    bool validUtf8() const { return !m_raw && m_valid; }
    /// The most bytes a character of the text takes (valid UTF-8 only): 1 for plain ASCII.
    std::size_t longestCharacter() const { return m_longest; }
    /// Lines found so far.
    std::size_t lines() const { return m_ends.count(); }
    /// Whether a line may hold more characters than a cell: it has more bytes than that (UTF-8 only).
    bool mayHoldLongLines() const { return m_longLines; }

private:
    void scan(const unsigned char* p, std::size_t available, bool complete) {
        // Bytes near the end wait for the next chunk unless the text is complete: a character that
        // starts before `limit` is whole below `available`.
        const std::size_t limit = complete ? available : (available > 3 ? available - 3 : 0);
        std::size_t i = m_next;
#if defined(__SSE2__)
        while (i + 16 <= limit) {
            i = notePlainBlocks(p, i, limit, m_ends);
            for (const std::size_t stop = std::min(i + 64, limit); i + 16 <= stop; i += 16)
                if (!scanBlock(p, i, available, limit))
                    return;
        }
#endif
        if (!complete) {
            m_next = i;
            return;
        }
        for (; i < available; ++i) {
            const unsigned char byte = p[i];
            if (isControl(byte)) {
                m_control = true;
                return;
            }
            if (byte == '\n') {
                m_ends.add(static_cast<std::uint32_t>(i));
            } else if (byte >= 0x80 && i >= m_checkedTo) {
                m_checkedTo = checkNonAsciiRun(p, i, available, available, m_longest);
                if (m_checkedTo == kNotValid) {
                    m_valid = false;
                    return;
                }
            }
        }
        finish(p, available);
    }

#if defined(__SSE2__)
    // One bit for each of the 16 bytes that is a control byte (isControl).
    static unsigned controlBytes(__m128i bytes) {
        const auto is = [&](char value) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(value)); };
        const __m128i printable = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(0x1F)),
                                                _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x7F)));
        const __m128i high = _mm_cmplt_epi8(bytes, _mm_setzero_si128());
        const __m128i allowed = _mm_or_si128(_mm_or_si128(printable, high),
                                             _mm_or_si128(is('\n'), _mm_or_si128(is('\r'), is('\t'))));
        return ~static_cast<unsigned>(_mm_movemask_epi8(allowed)) & 0xFFFFu;
    }

    // Scans the 16 bytes at `i`, which may hold control and non-ASCII bytes; false when scanning ends.
    bool scanBlock(const unsigned char* p, std::size_t i, std::size_t available, std::size_t limit) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const unsigned controls = controlBytes(bytes);
        auto highs = static_cast<unsigned>(_mm_movemask_epi8(bytes));
        auto feeds = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))));
        if (controls) {
            const unsigned before = (1u << __builtin_ctz(controls)) - 1;
            highs &= before;
            feeds &= before;
        }
        // Several runs of non-ASCII bytes may share a block; a run may also reach into later blocks.
        for (;;) {
            if (highs && m_checkedTo > i)
                highs &= m_checkedTo - i >= 16 ? 0u : ~((1u << (m_checkedTo - i)) - 1);
            if (!highs)
                break;
            m_checkedTo = checkNonAsciiRun(p, i + static_cast<unsigned>(__builtin_ctz(highs)), limit,
                                           available, m_longest);
            if (m_checkedTo == kNotValid) {
                m_valid = false;
                return false;
            }
        }
        for (; feeds; feeds &= feeds - 1)
            m_ends.add(static_cast<std::uint32_t>(i + static_cast<unsigned>(__builtin_ctz(feeds))));
        if (controls) {
            m_control = true;
            return false;
        }
        return true;
    }
#endif

    // Refuses a line whose bytes alone show that it is longer than a cell, as soon as they are scanned,
    // and notes whether any line has more bytes than a cell has characters (only those need counting).
    std::expected<void, ImportError> checkLines() {
        std::size_t longest = 0;
        std::size_t start = m_checkedLineStart;
        for (std::size_t line = m_checkedLines; line < m_ends.count(); ++line) {
            const std::size_t end = m_ends.at(line);
            longest = std::max(longest, end - start);
            start = end + 1;
        }
        if (longest > kMaxUtf8LineBytes) {
            for (std::size_t line = m_checkedLines;; ++line) {
                if (m_ends.at(line) - m_checkedLineStart > kMaxUtf8LineBytes)
                    return failure(ImportFailure::LineTooLong, 0, line + 1);
                m_checkedLineStart = m_ends.at(line) + 1;
            }
        }
        m_checkedLines = m_ends.count();
        m_checkedLineStart = start;
        m_longLines = m_longLines || longest > kMaxIdCharacters;
        if (m_end == kNotValid && m_next > start && m_next - start > kMaxUtf8LineBytes)
            return failure(ImportFailure::LineTooLong, 0, m_ends.count() + 1);
        return {};
    }

    void finish(const unsigned char* p, std::size_t end) {
        // The last piece has no line feed after it; it gives a row unless it is empty (or a CR left
        // over from a cut-off CR LF).
        const std::size_t lineStart = m_ends.count() == 0 ? m_start : m_ends.last() + std::size_t{1};
        const std::size_t length = end - lineStart;
        if (length > 1 || (length == 1 && p[lineStart] != '\r'))
            m_ends.add(static_cast<std::uint32_t>(end));
        m_ends.close();
        m_end = end;
    }

    LineEndTable m_ends;
    std::size_t m_start;     // where the first line starts
    std::size_t m_next;      // the first byte not scanned yet
    std::size_t m_checkedTo; // UTF-8 is checked below this
    std::size_t m_end = kNotValid;
    std::size_t m_checkedLines = 0; // lines whose length has been checked
    std::size_t m_checkedLineStart; // where the first line not checked yet starts
    bool m_longLines = false;       // a line has more bytes than a cell has characters
    std::size_t m_longest = 1;      // the longest UTF-8 sequence seen
    bool m_valid = true;
    bool m_control = false; // a control byte was found
    RawForm m_form;
    ImportLimits m_limits;
    std::optional<RawLineCheck> m_raw;
};

// Whether every byte above 0x7F pairs into a GB2312 character: a symbol (rows A1–A9) or a Chinese
// character (rows B0–F7), each with a second byte A1–FE.
bool onlyGb2312(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if (i + 1 >= text.size() || !((lead >= 0xA1 && lead <= 0xA9) || (lead >= 0xB0 && lead <= 0xF7)))
            return false;
        const auto trail = static_cast<unsigned char>(text[i + 1]);
        if (trail < 0xA1 || trail == 0xFF)
            return false;
        i += 2;
    }
    return true;
}

// GBK to UTF-8 by the converter's policy: a byte that starts no GBK character becomes U+FFFD and
// decoding goes on after it, so a damaged character never swallows the line feed behind it.
std::string gbkToUtf8(std::string_view in) {
    if (std::optional<std::string> decoded = text::convertCharset(in, "GBK", "UTF-8"))
        return std::move(*decoded);
    // No GBK tables installed: keep what is certain (ASCII) and mark the rest.
    std::string out;
    for (const char byte : in)
        out += static_cast<unsigned char>(byte) < 0x80 ? std::string_view(&byte, 1)
                                                       : text::kReplacementCharacter;
    return out;
}

std::string utf16ToUtf8(std::string_view in, bool bigEndian) {
    return text::convertCharset(in, bigEndian ? "UTF-16BE" : "UTF-16LE", "UTF-8").value_or(std::string());
}

// Where the decoding piece that starts at `from` ends: after a line feed past the piece size (no GBK
// or UTF-8 character holds one, and a line is short by now), or on a unit boundary outside a surrogate
// pair for UTF-16.
std::size_t pieceEnd(std::string_view content, std::size_t from, std::size_t unit, bool bigEndian) {
    const std::size_t wanted = from + kDecodePiece;
    if (wanted >= content.size())
        return content.size();
    if (unit == 1) {
        const std::size_t feed = content.find('\n', wanted);
        return feed == std::string_view::npos ? content.size() : feed + 1;
    }
    std::size_t end = wanted - (wanted - from) % 2;
    const auto highByte = static_cast<unsigned char>(content[end - (bigEndian ? 2 : 1)]);
    if (highByte >= 0xD8 && highByte <= 0xDB) // a high surrogate: its partner goes with it
        end += 2;
    return std::min(end, content.size());
}

// Decodes `content` piece by piece into one string reserved once for the most it can become (at most
// three bytes per byte read), so the text never moves while it grows, and a stop request ends the work
// between pieces. The raw bytes have shown that the text fits `maxText`; should a converter still make
// more of them, the text is refused as soon as it grows past. The caller drops `content` afterwards: its
// decoded pages are given back on the way.
template <class Decode>
std::expected<std::string, ImportError> decodeByPieces(std::string_view content, std::size_t unit,
                                                       bool bigEndian, Decode decode,
                                                       const TaskObserver& observer, std::uint64_t maxText) {
    const std::uint64_t most = 3 * (static_cast<std::uint64_t>(content.size()) / unit + 1);
    std::string decoded;
    decoded.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(most, maxText)));
    platform::adviseHugePages(decoded.data(), decoded.capacity());
    for (std::size_t from = 0; from < content.size();) {
        if (observer.shouldStop())
            return failure(ImportFailure::Cancelled);
        const std::size_t end = pieceEnd(content, from, unit, bigEndian);
        const std::string piece = decode(content.substr(from, end - from));
        if (decoded.size() + piece.size() > maxText)
            return failure(ImportFailure::TooLarge);
        decoded += piece;
        platform::discardPages(content.data() + from, content.data() + end);
        from = end;
    }
    return decoded;
}

// Refuses an ID longer than a cell. The line table alone tells which lines have more bytes than that
// many characters; only those are counted.
std::expected<void, ImportError> checkIdLengths(const IdText& text) {
    std::size_t start = text.firstLineStart;
    for (std::size_t row = 0; row < text.size(); ++row) {
        const std::size_t end = text.lineEnds[row];
        if (end - start > kMaxIdCharacters) {
            const std::string_view id = text.id(row);
            const auto characters = std::ranges::count_if(
                id, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
            if (static_cast<std::size_t>(characters) > kMaxIdCharacters)
                return failure(ImportFailure::LineTooLong, 0, row + 1);
        }
        start = end + 1;
    }
    return {};
}

// Builds an IdText from bytes that arrive in pieces (or all at once).
class IdTextBuilder {
public:
    explicit IdTextBuilder(const ImportLimits& limits)
        : m_parsed(std::make_shared<IdText>()), m_limits(limits) {}

    std::string& text() { return m_parsed->text; }

    /// Sizes the line table for a text of about `bytes` bytes.
    void expect(std::uint64_t bytes) {
        // Most ID files hold short numbers: a guess that avoids most regrowth without overcommitting.
        m_parsed->lineEnds.reserve(static_cast<std::size_t>(bytes / 12 + 1));
        platform::adviseHugePages(m_parsed->lineEnds.data(),
                                  m_parsed->lineEnds.capacity() * sizeof(std::uint32_t));
    }

    /// Scans text()[.., available); `complete` when the text ends there.
    std::expected<void, ImportError> advance(std::size_t available, bool complete) {
        const std::string& text = m_parsed->text;
        if (!m_scanner) {
            if (available < kUtf8Mark.size() && !complete)
                return {};
            const std::string_view head(text.data(), available);
            m_form = head.starts_with(kUtf8Mark)      ? RawForm::Utf8Marked
                     : head.starts_with(kUtf16LeMark) ? RawForm::Utf16Le
                     : head.starts_with(kUtf16BeMark) ? RawForm::Utf16Be
                                                      : RawForm::Unmarked;
            m_start = m_form == RawForm::Utf8Marked ? kUtf8Mark.size()
                      : m_form == RawForm::Unmarked ? 0
                                                    : kUtf16LeMark.size();
            m_parsed->firstLineStart = static_cast<std::uint32_t>(m_start);
            m_scanner.emplace(m_parsed->lineEnds, m_start, m_limits, m_form);
        }
        if (auto scanned = m_scanner->advance(text.data(), available, complete); !scanned)
            return scanned;
        if (m_scanner->lines() > m_limits.rows)
            return failure(ImportFailure::TooLarge);
        return {};
    }

    /// Completes the text once all bytes were given to advance(..., true).
    std::expected<std::shared_ptr<const IdText>, ImportError> finish(const TaskObserver& observer,
                                                                     IdEncoding* encoding) {
        if (!m_scanner || !m_scanner->settled())
            if (auto scanned = advance(m_parsed->text.size(), true); !scanned)
                return std::unexpected(scanned.error());
        std::string& text = m_parsed->text;
        const std::size_t end = m_scanner->end();
        const std::string_view content = std::string_view(text).substr(m_start, end - m_start);
        const IdEncoding chosen = chooseEncoding(content);
        bool longLines = m_scanner->mayHoldLongLines();
        if (encoding)
            *encoding = chosen;
        if (chosen != IdEncoding::Utf8 && m_scanner->validUtf8()) {
            // Valid UTF-8 taken for GBK after all, so no raw check has weighed it: every byte above 7F
            // pairs into a character that takes three bytes in UTF-8.
            const auto high =
                std::ranges::count_if(content, [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
            if (content.size() + static_cast<std::uint64_t>(high) / 2 > m_limits.textBytes)
                return failure(ImportFailure::TooLarge);
        }
        if (chosen != IdEncoding::Utf8 || !m_scanner->validUtf8()) {
            auto decoded = decode(content, chosen, observer);
            if (!decoded)
                return std::unexpected(decoded.error());
            text = std::move(*decoded);
            m_parsed->firstLineStart = 0;
            Scanner rescan(m_parsed->lineEnds, 0, m_limits);
            if (auto scanned = rescan.advance(text.data(), text.size(), true); !scanned)
                return std::unexpected(scanned.error());
            if (rescan.lines() > m_limits.rows)
                return failure(ImportFailure::TooLarge);
            longLines = rescan.mayHoldLongLines();
        }
        LineEnds& lineEnds = m_parsed->lineEnds;
        if (lineEnds.capacity() > 2 * lineEnds.size() + 1024) // long lines: give back most of the guess
            lineEnds.shrink_to_fit();
        if (longLines)
            if (auto checked = checkIdLengths(*m_parsed); !checked)
                return std::unexpected(checked.error());
        return std::shared_ptr<const IdText>(std::move(m_parsed));
    }

private:
    IdEncoding chooseEncoding(std::string_view content) const {
        switch (m_form) {
        case RawForm::Utf16Le:
        case RawForm::Utf16Be:
            return IdEncoding::Utf16;
        case RawForm::Utf8Marked:
            return IdEncoding::Utf8;
        case RawForm::Unmarked:
            break;
        }
        if (!m_scanner->validUtf8())
            return IdEncoding::Gbk;
        // Valid UTF-8 without a single Chinese character, whose bytes all pair into GB2312 characters,
        // was written in GBK: short GBK texts pass for UTF-8 by chance, UTF-8 Chinese never lacks
        // three-byte characters.
        if (m_scanner->longestCharacter() == 2 && onlyGb2312(content))
            return IdEncoding::Gbk;
        return IdEncoding::Utf8;
    }

    std::expected<std::string, ImportError> decode(std::string_view content, IdEncoding chosen,
                                                   const TaskObserver& observer) const {
        switch (chosen) {
        case IdEncoding::Utf16: {
            const bool bigEndian = m_form == RawForm::Utf16Be;
            return decodeByPieces(
                content, 2, bigEndian, [&](std::string_view piece) { return utf16ToUtf8(piece, bigEndian); },
                observer, m_limits.textBytes);
        }
        case IdEncoding::Gbk:
            return decodeByPieces(content, 1, false, gbkToUtf8, observer, m_limits.textBytes);
        case IdEncoding::Utf8:
            break;
        }
        // Declared UTF-8 with stray bytes: each becomes U+FFFD.
        return decodeByPieces(
            content, 1, false, [](std::string_view piece) { return text::repairUtf8(piece); }, observer,
            m_limits.textBytes);
    }

    std::shared_ptr<IdText> m_parsed;
    ImportLimits m_limits;
    std::optional<Scanner> m_scanner;
    RawForm m_form = RawForm::Unmarked;
    std::size_t m_start = 0;
};

std::unexpected<ImportError> readFailure(const platform::FileError& error) {
    switch (error.kind) {
    case platform::FileError::Kind::CannotOpen:
        return failure(ImportFailure::CannotOpen, error.systemError);
    case platform::FileError::Kind::NotAFile:
        return failure(ImportFailure::NotAFile, error.systemError);
    default:
        return failure(ImportFailure::CannotRead, error.systemError);
    }
}

// Reads the file in chunks, calling `onChunk(complete)` as each arrives; it returns whether to go on.
template <class OnChunk>
std::expected<void, ImportError> readFile(const std::filesystem::path& path, std::string& bytes,
                                          const TaskObserver& observer, std::uint64_t maxBytes,
                                          OnChunk onChunk) {
    auto reader = platform::FileReader::open(path);
    if (!reader)
        return readFailure(reader.error());
    const std::uint64_t expected = reader->size();
    if (expected > maxBytes)
        return failure(ImportFailure::TooLarge);

    // One spare byte lets the final read see the end of the file without growing the buffer.
    bytes.reserve(static_cast<std::size_t>(expected) + 1);
    platform::adviseHugePages(bytes.data(), bytes.capacity());
    for (;;) {
        if (observer.shouldStop())
            return failure(ImportFailure::Cancelled);
        const std::size_t had = bytes.size();
        const std::size_t room = bytes.capacity() - had;
        const std::size_t chunk = room > 0 ? std::min(room, kReadChunk) : kReadChunk;
        std::expected<std::size_t, platform::FileError> got;
        bytes.resize_and_overwrite(had + chunk, [&](char* data, std::size_t) {
            got = reader->read(data + had, chunk);
            return had + got.value_or(0);
        });
        if (!got)
            return readFailure(got.error());
        if (bytes.size() > maxBytes)
            return failure(ImportFailure::TooLarge);
        const bool complete = *got == 0;
        const std::expected<bool, ImportError> goOn = onChunk(complete);
        if (!goOn)
            return std::unexpected(goOn.error());
        if (complete || !*goOn)
            return {};
        observer.report(bytes.size(), std::max<std::uint64_t>(expected, bytes.size()));
    }
}

// Runs one import step; too little memory for it is an import failure like any other.
template <class Step> auto withinMemory(Step step) -> decltype(step()) {
    try {
        return step();
    } catch (const std::bad_alloc&) {
        return failure(ImportFailure::OutOfMemory);
    } catch (const std::length_error&) {
        return failure(ImportFailure::OutOfMemory);
    }
}

} // namespace

std::expected<std::shared_ptr<const IdText>, ImportError> parseIdText(std::string bytes,
                                                                      const TaskObserver& observer,
                                                                      IdEncoding* encoding,
                                                                      const ImportLimits& limits) {
    return withinMemory([&]() -> std::expected<std::shared_ptr<const IdText>, ImportError> {
        if (bytes.size() > limits.textBytes)
            return failure(ImportFailure::TooLarge);
        IdTextBuilder builder(limits);
        builder.expect(bytes.size());
        builder.text() = std::move(bytes);
        const std::size_t size = builder.text().size();
        for (std::size_t available = std::min(size, kCheckEvery);;
             available = std::min(size, available + kCheckEvery)) {
            if (observer.shouldStop())
                return failure(ImportFailure::Cancelled);
            if (auto scanned = builder.advance(available, available == size); !scanned)
                return std::unexpected(scanned.error());
            observer.report(available, size);
            if (available == size)
                break;
        }
        return builder.finish(observer, encoding);
    });
}

std::expected<IdRows, ImportError> importIdFile(const std::filesystem::path& path,
                                                const TaskObserver& observer,
                                                const std::function<void(const IdBlock&)>& onBlock,
                                                std::size_t blockRows, const ImportLimits& limits) {
    return withinMemory([&]() -> std::expected<IdRows, ImportError> {
        IdTextBuilder builder(limits);
        bool sized = false;
        auto read =
            readFile(path, builder.text(), observer, limits.textBytes,
                     [&](bool complete) -> std::expected<bool, ImportError> {
                         if (!sized) {
                             builder.expect(builder.text().capacity());
                             sized = true;
                         }
                         if (auto scanned = builder.advance(builder.text().size(), complete); !scanned)
                             return std::unexpected(scanned.error());
                         return true;
                     });
        if (!read)
            return std::unexpected(read.error());
        auto parsed = builder.finish(observer, nullptr);
        if (!parsed)
            return std::unexpected(parsed.error());
        const std::shared_ptr<const IdText>& text = *parsed;
        if (onBlock) {
            blockRows = std::max<std::size_t>(blockRows, 1);
            for (std::size_t first = 0; first < text->size(); first += blockRows) {
                if (observer.shouldStop())
                    return failure(ImportFailure::Cancelled);
                onBlock(IdBlock{text, first, std::min(blockRows, text->size() - first)});
            }
        }
        return IdRows(text);
    });
}

} // namespace links
