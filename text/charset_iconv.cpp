// The converter on systems whose C library has iconv.
#include "text/charset.h"

#include "text/charset_name.h"
#include "text/utf8.h"

#include <cerrno>
#include <iconv.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>

namespace text {
namespace {

constexpr std::string_view kUtf8 = "UTF-8";
constexpr std::string_view kUtf32 = "UTF-32LE";

/// The bytes of one unit of `source`: a bad unit of a fixed-width set is skipped whole.
std::size_t unitSize(std::string_view source) {
    if (source.starts_with("UTF-16") || source.starts_with("UCS-2"))
        return 2;
    if (source.starts_with("UTF-32") || source.starts_with("UCS-4"))
        return 4;
    return 1;
}

class Converter {
public:
    Converter(const std::string& to, const std::string& from)
        : m_handle(iconv_open(to.c_str(), from.c_str())) {}
    ~Converter() {
        if (valid())
            iconv_close(m_handle);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool valid() const { return m_handle != reinterpret_cast<iconv_t>(-1); }

    /// Converts all of `input`; at a unit iconv rejects, appends `replacement` and skips `skip` bytes.
    std::string run(std::string_view input, std::string_view replacement, std::size_t skip) {
        iconv(m_handle, nullptr, nullptr, nullptr, nullptr); // a reused handle starts afresh
        std::string output;
        output.reserve(input.size() + input.size() / 2);
        std::array<char, 4096> buffer;
        char* in = const_cast<char*>(input.data()); // iconv's signature; it does not write the input
        std::size_t inLeft = input.size();
        for (;;) {
            char* out = buffer.data();
            std::size_t outLeft = buffer.size();
            const std::size_t result = inLeft ? iconv(m_handle, &in, &inLeft, &out, &outLeft)
                                              : iconv(m_handle, nullptr, nullptr, &out, &outLeft);
            const int error = errno;
            output.append(buffer.data(), buffer.size() - outLeft);
            if (result != static_cast<std::size_t>(-1)) {
                if (inLeft == 0)
                    break;
                continue;
            }
            if (error == E2BIG)
                continue;
            // EILSEQ (invalid or unmappable) or EINVAL (cut short at the end): replace and go on.
            output.append(replacement);
            const std::size_t step = std::min(skip, inLeft);
            in += step;
            inLeft -= step;
            iconv(m_handle, nullptr, nullptr, nullptr, nullptr);
            if (inLeft == 0) {
                char* flushOut = buffer.data();
                std::size_t flushLeft = buffer.size();
                iconv(m_handle, nullptr, nullptr, &flushOut, &flushLeft);
                output.append(buffer.data(), buffer.size() - flushLeft);
                break;
            }
        }
        return output;
    }

private:
    iconv_t m_handle;
};

/// Opening a converter loads tables, so each thread keeps the ones it has used (a handle must not
/// be shared between threads).
Converter* converterFor(const std::string& to, const std::string& from) {
    thread_local std::map<std::pair<std::string, std::string>, std::unique_ptr<Converter>> cache;
    auto& slot = cache[{to, from}];
    if (!slot)
        slot = std::make_unique<Converter>(to, from);
    return slot->valid() ? slot.get() : nullptr;
}

/// `bytes` decoded into `target`, which holds every character (UTF-8 or UTF-32LE): each unreadable unit
/// becomes `replacement`, a leading byte-order mark of Unicode input is dropped.
std::optional<std::string> decodeInto(std::string_view bytes, const std::string& source,
                                      const std::string& target, std::string_view replacement,
                                      std::string_view byteOrderMark) {
    Converter* decoder = converterFor(target, source);
    if (!decoder)
        return std::nullopt;
    std::string decoded = decoder->run(bytes, replacement, unitSize(source));
    if (isUnicodeCharset(source) && decoded.starts_with(byteOrderMark))
        decoded.erase(0, byteOrderMark.size());
    return decoded;
}

/// `bytes` of the canonical set `from` converted into `to`.
std::optional<std::string> convert(std::string_view bytes, const std::string& from, const std::string& to) {
    if (to == kUtf8)
        return decodeInto(bytes, from, to, kReplacementCharacter, "\xEF\xBB\xBF");
    // Otherwise through UTF-32 first, so that unreadable input and unmappable characters stay apart.
    static constexpr char kUtf32Replacement[] = {'\xFD', '\xFF', '\0', '\0'};
    static constexpr char kUtf32ByteOrderMark[] = {'\xFF', '\xFE', '\0', '\0'};
    const std::optional<std::string> units =
        decodeInto(bytes, from, std::string(kUtf32), std::string_view(kUtf32Replacement, 4),
                   std::string_view(kUtf32ByteOrderMark, 4));
    if (!units)
        return std::nullopt;
    Converter* encoder = converterFor(to, std::string(kUtf32));
    if (!encoder)
        return std::nullopt;
    const std::string question = encoder->run(std::string_view("?\0\0\0", 4), "?", 4);
    return encoder->run(*units, question, 4);
}

} // namespace

std::optional<std::string> convertCharset(std::string_view bytes, std::string_view source,
                                          std::string_view target) {
    const std::string from = canonicalCharsetName(source);
    const std::string to = canonicalCharsetName(target);
    // glibc reads UTF-8 past U+10FFFF (F4 90 and up, F5 to FD leads, five- and six-byte forms) as
    // characters and writes them out again into UTF-8, so such bytes would pass into text as they came.
    // Made U+FFFD first, each byte, as every other unreadable byte is.
    if (from == kUtf8)
        return convert(repairUtf8(bytes), from, to);
    return convert(bytes, from, to);
}

} // namespace text
