// The converter on Windows, whose C library has no iconv: GBK goes through the system's own code page
// 936, the Unicode encodings are read and written here. The results are those of the iconv converter:
// the policy of text/charset.h, with a bad unit skipped by the same amount.
#include "text/charset.h"

#include "text/charset_name.h"
#include "text/utf16.h"
#include "text/utf8.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <array>
#include <optional>
#include <string>
#include <utility>

namespace text {
namespace {

enum class Charset { Utf8, Utf16Le, Utf16Be, Gbk };

constexpr UINT kGbkCodePage = 936;
constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kByteOrderMark = 0xFEFF;
// GBK is converted in pieces of this size at most, so the wide buffer stays small and any length fits
// the system call's int.
constexpr std::size_t kGbkPiece = 64 * 1024;

std::optional<Charset> charsetNamed(std::string_view canonicalName) {
    if (canonicalName == "UTF-8")
        return Charset::Utf8;
    if (canonicalName == "UTF-16LE")
        return Charset::Utf16Le;
    if (canonicalName == "UTF-16BE")
        return Charset::Utf16Be;
    if (canonicalName == "CP936")
        return Charset::Gbk;
    return std::nullopt;
}

unsigned char byteAt(std::string_view bytes, std::size_t pos) {
    return static_cast<unsigned char>(bytes[pos]);
}

bool isGbkLead(unsigned char byte) {
    return byte >= 0x81 && byte <= 0xFE;
}

bool isGbkTrail(unsigned char byte) {
    return byte >= 0x40 && byte <= 0xFE && byte != 0x7F;
}

/// The length of the GBK unit at `pos` as far as its bytes go: 1 for ASCII and 0x80 (the euro sign of
/// code page 936), 2 for a lead byte with a trail byte, 0 for a byte that starts none.
std::size_t gbkUnitLength(std::string_view bytes, std::size_t pos) {
    const unsigned char byte = byteAt(bytes, pos);
    if (byte <= 0x80)
        return 1;
    if (isGbkLead(byte) && pos + 1 < bytes.size() && isGbkTrail(byteAt(bytes, pos + 1)))
        return 2;
    return 0;
}

/// The system's reading of `bytes` in code page 936; false when any of it is not a character there.
bool systemGbkToWide(std::string_view bytes, std::wstring& wide) {
    const int length = static_cast<int>(bytes.size());
    wide.resize(bytes.size());
    const int units = MultiByteToWideChar(kGbkCodePage, MB_ERR_INVALID_CHARS, bytes.data(), length,
                                          wide.data(), static_cast<int>(wide.size()));
    if (units <= 0)
        return false;
    wide.resize(static_cast<std::size_t>(units));
    return true;
}

template <class Emit> void emitWide(const std::wstring& wide, Emit& emit) {
    for (const wchar_t unit : wide)
        emit(static_cast<char32_t>(unit)); // code page 936 holds no character beyond the BMP
}

/// Reads one unit at a time from `pos` until `end` is reached or passed; a unit the system rejects
/// becomes U+FFFD and reading goes on at its next byte, as with iconv. Returns where it stopped.
template <class Emit>
std::size_t decodeGbkUnits(std::string_view bytes, std::size_t pos, std::size_t end, Emit& emit) {
    std::wstring wide;
    while (pos < end) {
        const std::size_t length = gbkUnitLength(bytes, pos);
        if (length == 1 && byteAt(bytes, pos) < 0x80) {
            emit(static_cast<char32_t>(byteAt(bytes, pos)));
        } else if (length != 0 && systemGbkToWide(bytes.substr(pos, length), wide)) {
            emitWide(wide, emit);
            pos += length;
            continue;
        } else {
            emit(kReplacement);
        }
        ++pos;
    }
    return pos;
}

template <class Emit> void decodeGbk(std::string_view bytes, Emit& emit) {
    std::wstring wide;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        // A piece of whole units goes to the system in one call; only a piece it rejects (a pair that
        // is no character) is read again unit by unit.
        const std::size_t start = pos;
        while (pos < bytes.size() && pos - start < kGbkPiece) {
            const std::size_t length = gbkUnitLength(bytes, pos);
            if (length == 0)
                break;
            pos += length;
        }
        if (pos > start) {
            if (systemGbkToWide(bytes.substr(start, pos - start), wide))
                emitWide(wide, emit);
            else
                pos = decodeGbkUnits(bytes, start, pos, emit);
        }
        if (pos < bytes.size() && gbkUnitLength(bytes, pos) == 0) {
            emit(kReplacement);
            ++pos;
        }
    }
}

template <class Emit> void decodeUtf16(std::string_view bytes, bool bigEndian, Emit& emit) {
    const auto unitAt = [&](std::size_t pos) {
        const char32_t first = byteAt(bytes, pos);
        const char32_t second = byteAt(bytes, pos + 1);
        return bigEndian ? (first << 8) | second : (second << 8) | first;
    };
    std::size_t pos = 0;
    for (; pos + 1 < bytes.size(); pos += 2) {
        const char32_t unit = unitAt(pos);
        if (unit >= 0xD800 && unit <= 0xDBFF && pos + 3 < bytes.size()) {
            const char32_t next = unitAt(pos + 2);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                emit(0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
                pos += 2;
                continue;
            }
        }
        emit(unit >= 0xD800 && unit <= 0xDFFF ? kReplacement : unit);
    }
    if (pos < bytes.size())
        emit(kReplacement); // an odd last byte
}

template <class Emit> void decode(std::string_view bytes, Charset source, Emit& emit) {
    switch (source) {
    case Charset::Utf8:
        forEachCharacter(
            bytes, [&emit](char32_t code, std::string_view) { emit(code); },
            [&emit](char) { emit(kReplacement); });
        return;
    case Charset::Utf16Le:
    case Charset::Utf16Be:
        decodeUtf16(bytes, source == Charset::Utf16Be, emit);
        return;
    case Charset::Gbk:
        decodeGbk(bytes, emit);
        return;
    }
}

/// Appends characters in the target set; one the set cannot hold becomes "?".
class Encoder {
public:
    Encoder(Charset target, std::string& out) : m_target(target), m_out(out) {}

    void operator()(char32_t code) {
        switch (m_target) {
        case Charset::Utf8:
            appendUtf8(m_out, code);
            return;
        case Charset::Utf16Le:
        case Charset::Utf16Be:
            appendUnits(code);
            return;
        case Charset::Gbk:
            appendGbk(code);
            return;
        }
    }

private:
    void appendUnits(char32_t code) {
        m_units.clear();
        appendUtf16(m_units, code);
        for (const char16_t unit : m_units) {
            const char low = static_cast<char>(unit & 0xFF);
            const char high = static_cast<char>(unit >> 8);
            m_out += m_target == Charset::Utf16Be ? high : low;
            m_out += m_target == Charset::Utf16Be ? low : high;
        }
    }

    void appendGbk(char32_t code) {
        if (code < 0x80) {
            m_out += static_cast<char>(code);
            return;
        }
        m_units.clear();
        appendUtf16(m_units, code);
        // No best fit: a character code page 936 lacks becomes "?", never a look-alike.
        std::array<char, 8> bytes{};
        BOOL usedDefault = FALSE;
        const int length = WideCharToMultiByte(kGbkCodePage, WC_NO_BEST_FIT_CHARS,
                                               reinterpret_cast<const wchar_t*>(m_units.data()),
                                               static_cast<int>(m_units.size()), bytes.data(),
                                               static_cast<int>(bytes.size()), "?", &usedDefault);
        if (length <= 0 || usedDefault)
            m_out += '?';
        else
            m_out.append(bytes.data(), static_cast<std::size_t>(length));
    }

    Charset m_target;
    std::string& m_out;
    std::u16string m_units;
};

} // namespace

std::optional<std::string> convertCharset(std::string_view bytes, std::string_view source,
                                          std::string_view target) {
    const std::string sourceName = canonicalCharsetName(source);
    const std::optional<Charset> from = charsetNamed(sourceName);
    const std::optional<Charset> to = charsetNamed(canonicalCharsetName(target));
    if (!from || !to)
        return std::nullopt;
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    Encoder encoder(*to, out);
    bool first = isUnicodeCharset(sourceName);
    auto emit = [&](char32_t code) {
        if (std::exchange(first, false) && code == kByteOrderMark)
            return; // a leading byte-order mark of Unicode input
        encoder(code);
    };
    decode(bytes, *from, emit);
    return out;
}

} // namespace text
