/*
 * Checks the lower-level text helpers with fixed inputs, one small group per test. Each
 * expectation asserts an exact output, so a changed edge policy in any helper shows up as a single
 * failing line.
 */
#include "text/after_last.h"
#include "text/ascii.h"
#include "text/blanks.h"
#include "text/charset.h"
#include "text/search.h"
#include "text/url.h"
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

// isValidUtf8 and decodeUtf8 must agree on every row: decodeUtf8 gives a value exactly when the
// bytes are valid.
TEST(Utf8, WellFormedSequencesAndWhatIsNot) {
    struct Case {
        const char* name;
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"ASCII", "abc", true},
        {"two, three and four bytes", "\xC3\xA9\xE4\xBD\xA0\xF0\x9F\x98\x80", true},
        {"empty", "", true},
        {"NUL is a character", "a\0b"s, true},
        {"stray continuation", "\x80", false},
        {"overlong two bytes", "\xC0\xAF", false},
        {"overlong three bytes", "\xE0\x80\xAF", false},
        {"overlong four bytes", "\xF0\x80\x80\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", false},
        {"cut short", "\xE4\xBD", false},
        {"bad second byte", "\xE4\x41\xA0", false},
        {"not a lead", "\xFF", false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(text::isValidUtf8(row.bytes), row.valid);
        EXPECT_EQ(text::decodeUtf8(row.bytes).has_value(), row.valid);
    }
}

// appendUtf8 writes U+FFFD for a surrogate and for anything past U+10FFFF. repairUtf8 gives one
// U+FFFD for each invalid byte, so the overlong two-byte form at the end becomes two.
TEST(Utf8, DecodesEncodesAndRepairs) {
    EXPECT_EQ(text::decodeUtf8("a\xE4\xBD\xA0\xF0\x9F\x98\x80"), std::u32string(U"a你😀"));
    std::string encoded;
    for (const char32_t code : {U'a', U'é', U'你', U'😀', char32_t{0xD800}, char32_t{0x110000}})
        text::appendUtf8(encoded, code);
    EXPECT_EQ(encoded, "a\xC3\xA9\xE4\xBD\xA0\xF0\x9F\x98\x80\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(text::repairUtf8("a\x80\xE4\xBD\xA0\xC0\xAF"), "a\xEF\xBF\xBD你\xEF\xBF\xBD\xEF\xBF\xBD");
}

// In a你b the a is byte 0, 你 is bytes 1 to 3 and b is byte 4, so offset 2 falls inside a character.
// Character positions are 1-based: b is character 3 at byte 4, and a character past the end gives
// npos.
TEST(Utf8, CharacterPositionsAndBoundaries) {
    const std::string_view sample = "a你b";
    EXPECT_TRUE(text::isCharacterBoundary(sample, 1));
    EXPECT_FALSE(text::isCharacterBoundary(sample, 2));
    EXPECT_TRUE(text::isCharacterBoundary(sample, 4));
    EXPECT_EQ(text::byteOffsetOfCharacter(sample, 3), 4u);
    EXPECT_EQ(text::byteOffsetOfCharacter(sample, 9), std::string_view::npos);
    EXPECT_EQ(text::characterPositionAt(sample, 4), 3);
    EXPECT_EQ(text::characterPositionAt(sample, 0), 1);
}

// Blanks, including U+3000 and U+00A0, are removed only from the ends. foldFullWidth maps
// full-width digits, letters and U+3000 to ASCII and leaves other characters and invalid bytes as
// they are.
TEST(Blanks, TrimsAsciiIdeographicAndNoBreakSpaces) {
    EXPECT_EQ(text::trimBlanks(" \t\u3000\u00a0 12 3\r\n\u3000"), "12 3");
    EXPECT_EQ(text::trimBlanks("\u3000"), "");
    EXPECT_EQ(text::trimBlanks("你好"), "你好");
    EXPECT_EQ(text::foldFullWidth("１２\u3000Ａ你\x80"), "12 A你\x80");
}

TEST(Ascii, FoldsOnlyAsciiLetters) {
    EXPECT_EQ(text::asciiLower("AbC-你Z"), "abc-你z");
    EXPECT_EQ(text::asciiUpper("abc-你z"), "ABC-你Z");
    EXPECT_TRUE(text::equalsIgnoringAsciiCase("Content-Type", "content-TYPE"));
    EXPECT_FALSE(text::equalsIgnoringAsciiCase("Content", "Content-Type"));
    EXPECT_TRUE(text::startsWithIgnoringAsciiCase("HTTPS://x", "https://"));
    EXPECT_FALSE(text::startsWithIgnoringAsciiCase("http", "https://"));
}

// The last flag ignores case. In a-B-b the first b found is the B at byte 2 and the last is at
// byte 4, and replaceAll with the flag removes both spellings of cookie:.
TEST(Search, MatchesWholeCharactersOnly) {
    // "你" is E4 BD A0 and "是" is E6 98 AF: the bytes "BD A0 E6" of "你是" must not match a marker.
    EXPECT_EQ(text::findText("你是", "\xBD\xA0\xE6", 0, false), std::string_view::npos);
    EXPECT_EQ(text::findText("a-B-b", "b", 0, true), 2u);
    EXPECT_EQ(text::findLastText("a-B-b", "b", true), 4u);
    EXPECT_TRUE(text::containsIgnoringCase("Set-COOKIE: x", "cookie:"));
    EXPECT_EQ(text::replaceAll("a,b,,c", ",", ", "), "a, b, , c");
    EXPECT_EQ(text::replaceAll("Cookie: x; cookie:y", "cookie:", "", true), " x; y");
}

// Unlike ConvertCharset, convertCharset reports an unknown name as nullopt. A leading byte-order
// mark is dropped from unicode input.
TEST(Charset, OnePolicyForEveryPair) {
    EXPECT_EQ(text::convertCharset("\xC4\xE3\xBA\xC3", "gbk", "UTF-8"), "你好");
    // An invalid GBK byte is one U+FFFD, and the line feed after it survives.
    EXPECT_EQ(text::convertCharset("\x81\n1", "GBK", "UTF-8"), "\xEF\xBF\xBD\n1");
    EXPECT_EQ(text::convertCharset("\xFF\xFE\x60\x4F", "unicode", "UTF-8"), "你");
    EXPECT_EQ(text::convertCharset("😀a", "UTF-8", "GBK"), "?a");
    EXPECT_EQ(text::convertCharset("a", "no-such-set", "UTF-8"), std::nullopt);
}

// A missing scheme takes the given default, an existing scheme is kept, and trailing slashes are
// removed.
TEST(Url, BaseUrls) {
    EXPECT_EQ(text::baseUrl("example.com", "https"), "https://example.com");
    EXPECT_EQ(text::baseUrl("http://127.0.0.1:8080//", "https"), "http://127.0.0.1:8080");
}

} // namespace
