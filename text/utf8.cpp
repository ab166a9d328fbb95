/*
 * Decodes, validates, repairs and encodes UTF-8 on top of utf8SequenceLength, which alone decides
 * what is well formed, while decodeUtf8At trusts that length and only assembles the bits.
 * isCharacterBoundary looks back at most three bytes for a lead byte, and byteOffsetOfCharacter
 * and characterPositionAt test boundaries one byte at a time from the start, so each costs time
 * linear in the text.
 */
#include "text/utf8.h"

namespace text {

Utf8Character decodeUtf8At(std::string_view text, std::size_t pos) {
    const std::size_t length = utf8SequenceLength(text, pos);
    if (length == 0)
        return {};
    // Indexed by sequence length, each mask keeps only the payload bits of the lead byte: lead
    // 0xE4 of a three-byte sequence keeps 0x04.
    static constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t code = static_cast<unsigned char>(text[pos]) & kLeadBits[length];
    for (std::size_t k = 1; k < length; ++k)
        code = (code << 6) | (static_cast<unsigned char>(text[pos + k]) & 0x3F);
    return {code, length};
}

bool isValidUtf8(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t length = utf8SequenceLength(text, pos);
        if (length == 0)
            return false;
        pos += length;
    }
    return true;
}

std::optional<std::u32string> decodeUtf8(std::string_view text) {
    std::u32string codes;
    codes.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const Utf8Character character = decodeUtf8At(text, pos);
        if (character.length == 0)
            return std::nullopt;
        codes.push_back(character.code);
        pos += character.length;
    }
    return codes;
}

std::string repairUtf8(std::string_view text) {
    std::string out;
    // Only a starting size: a broken byte grows to the three bytes of U+FFFD, so the output can be
    // longer.
    out.reserve(text.size() + text.size() / 2);
    forEachCharacter(
        text, [&out](char32_t, std::string_view bytes) { out += bytes; },
        [&out](char) { out += kReplacementCharacter; });
    return out;
}

void appendUtf8(std::string& out, char32_t code) {
    if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        code = 0xFFFD;
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

bool isCharacterBoundary(std::string_view text, std::size_t index) {
    const auto continuation = [&](std::size_t at) {
        return (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
    };
    // The first byte, the end and any byte that is not a continuation byte always start a
    // character.
    if (index == 0 || index >= text.size() || !continuation(index))
        return true;
    for (std::size_t back = 1; back <= 3 && back <= index; ++back) {
        const std::size_t start = index - back;
        if (continuation(start))
            continue;
        // The nearest non-continuation byte is the candidate lead, and it covers index only if its
        // sequence is longer than the distance back: lead 0xE4 one byte back with length 3 covers
        // index, so false; a length of 0 means broken, so true.
        return utf8SequenceLength(text, start) <= back;
    }
    // Reached when three continuation bytes, or all bytes back to the start, precede index, so no
    // lead can cover it.
    return true;
}

std::size_t byteOffsetOfCharacter(std::string_view text, int position) {
    if (position <= 1)
        return 0;
    int counted = 1;
    for (std::size_t i = 1; i <= text.size(); ++i) {
        if (isCharacterBoundary(text, i) && ++counted == position)
            return i;
    }
    return std::string_view::npos;
}

int characterPositionAt(std::string_view text, std::size_t offset) {
    int position = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i)
        if (isCharacterBoundary(text, i))
            ++position;
    return position;
}

} // namespace text
