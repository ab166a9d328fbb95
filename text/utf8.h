#pragma once

// UTF-8: what is well formed, decoding and encoding code points, and where characters start.
// Well formed means RFC 3629: no overlong forms, no surrogates, nothing beyond U+10FFFF.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace text {

/// U+FFFD, what every byte or unit that cannot be read becomes.
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

/// The length of the well-formed sequence that starts at text[pos] (1 for an ASCII byte); 0 when none
/// starts there (a stray continuation byte, a bad lead, an overlong form, a surrogate, a value beyond
/// U+10FFFF or a sequence cut off by the end of `text`). `pos` must lie inside `text`.
constexpr std::size_t utf8SequenceLength(std::string_view text, std::size_t pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // the allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // overlong
        else if (lead == 0xED)
            high = 0x9F; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90; // overlong
        else if (lead == 0xF4)
            high = 0x8F; // beyond U+10FFFF
    } else {
        return 0;
    }
    if (text.size() - pos < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t k = 2; k < length; ++k)
        if ((byte(k) & 0xC0) != 0x80)
            return 0;
    return length;
}

/// One character read from UTF-8: its code point and its length in bytes (0 when not well formed).
struct Utf8Character {
    char32_t code = 0;
    std::size_t length = 0;
};

/// The character that starts at text[pos]; `length` 0 when no well-formed one does.
Utf8Character decodeUtf8At(std::string_view text, std::size_t pos);

/// Walks `text` in order: `onCharacter(code, bytes)` for each well-formed character, `onBroken(byte)` for
/// each byte that starts none (the walk goes on at the next byte).
template <class OnCharacter, class OnBroken>
void forEachCharacter(std::string_view text, OnCharacter onCharacter, OnBroken onBroken) {
    for (std::size_t pos = 0; pos < text.size();) {
        const Utf8Character character = decodeUtf8At(text, pos);
        if (character.length == 0) {
            onBroken(text[pos++]);
            continue;
        }
        onCharacter(character.code, text.substr(pos, character.length));
        pos += character.length;
    }
}

/// True when all of `text` is well-formed UTF-8.
bool isValidUtf8(std::string_view text);

/// The code points of `text`; nullopt when any of it is not well formed.
std::optional<std::u32string> decodeUtf8(std::string_view text);

/// Every well-formed sequence kept, every byte that starts none replaced by U+FFFD.
std::string repairUtf8(std::string_view text);

/// Appends `code` as UTF-8 (surrogates and values past U+10FFFF as U+FFFD).
void appendUtf8(std::string& out, char32_t code);

/// True when a character starts (or the text ends) at byte `index`: a continuation byte is inside a
/// character only when a well-formed sequence before it covers it; the bytes of broken text count as
/// characters of their own.
bool isCharacterBoundary(std::string_view text, std::size_t index);

/// The byte offset of character `position` (counted from 1; below 1 counts as 1); npos past the end.
std::size_t byteOffsetOfCharacter(std::string_view text, int position);

/// The position (from 1) of the character that starts at byte `offset`.
int characterPositionAt(std::string_view text, std::size_t offset);

} // namespace text
