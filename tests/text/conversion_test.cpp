/*
 * Checks the text helpers with tables of named rows. Each test runs every row through one helper
 * under SCOPED_TRACE, so a failing row is reported by its name, and EXPECT rather than ASSERT lets
 * the remaining rows still run. The rows pin down the edge policies: what replaces unreadable
 * bytes, which names stand for which character set, how empty pieces and missing markers behave,
 * and how character positions are counted. The last test feeds random bytes to several helpers and
 * checks only properties that must hold for any input.
 */
#include "text/after_last.h"
#include "text/conversion.h"
#include "text/decode_utf16.h"
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// One conversion row. Source and target are passed to the helper as written, and the UTF-16
// decoding table reuses the struct with both left empty.
struct ConvertCase {
    const char* name;
    std::string input;
    const char* source;
    const char* target;
    std::string expected;
};

// Rows written with the s suffix keep their NUL bytes, which a plain char pointer would end at. An
// invalid byte becomes U+FFFD when the target is UTF-8 and '?' when it is GBK, with one U+FFFD for
// each byte of an unreadable sequence. An unknown name on either side yields an empty string.
TEST(ConvertCharset, ConvertsBetweenUtf8GbkAndUtf16) {
    const ConvertCase cases[] = {
        {"utf8 to gbk", "你好", "UTF-8", "GBK", "\xC4\xE3\xBA\xC3"},
        {"empty names mean utf8 to gbk", "你好", "", "", "\xC4\xE3\xBA\xC3"},
        {"gbk to utf8", "\xC4\xE3\xBA\xC3 ok", "GBK", "UTF-8", "你好 ok"},
        {"gb2312 is the same code page", "\xC4\xE3", "gb2312", "utf-8", "你"},
        {"ascii passes", "abc 123", "UTF-8", "GBK", "abc 123"},
        {"full-width quote", "’", "UTF-8", "GBK", "\xA1\xAF"},
        {"utf8 to utf16le", "A你", "UTF-8", "UTF-16LE", "A\0\x60\x4F"s},
        {"unicode means utf16le", "A\0\x60\x4F"s, "unicode", "UTF-8", "A你"},
        {"utf16le surrogate pair", "\x3D\xD8\x00\xDE"s, "UTF-16LE", "UTF-8", "😀"},
        {"no bom is written", "a", "UTF-8", "UTF-16LE", "a\0"s},
        {"bom of the source is dropped", "\xEF\xBB\xBF你", "UTF-8", "GBK", "\xC4\xE3"},
        {"unmappable becomes question mark", "a😀b", "UTF-8", "GBK", "a?b"},
        {"euro sign of code page 936", "€", "UTF-8", "GBK", "\x80"},
        {"invalid utf8 byte becomes replacement",
         "a\xFF"
         "b",
         "UTF-8", "UTF-8", "a\uFFFDb"},
        {"utf8 past U+10FFFF is unreadable, each byte",
         "a\xF4\x90\x80\x80"
         "b\xFD\x86\x86\x86\x86\x86"
         "c",
         "UTF-8", "UTF-8", "a\uFFFD\uFFFD\uFFFD\uFFFDb\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDc"},
        {"invalid utf8 into gbk", "a\xC3(b", "UTF-8", "GBK", "a?(b"},
        {"truncated utf8 at the end", "a\xE4\xBD", "UTF-8", "UTF-8", "a\uFFFD\uFFFD"},
        {"gbk lead byte without trail", "\xC4", "GBK", "UTF-8", "\uFFFD"},
        {"gbk lead byte with invalid trail", "\xC4\x20z", "GBK", "UTF-8", "\uFFFD z"},
        {"empty input", "", "UTF-8", "GBK", ""},
        {"unknown character set", "abc", "NO-SUCH-SET", "GBK", ""},
        {"unknown target", "abc", "UTF-8", "NO-SUCH-SET", ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(text::ConvertCharset(row.input, row.source, row.target), row.expected);
    }
}

// Two thousand lines of CJK text, full-width signs, digits and CR LF. Each of those CJK and
// full-width characters takes three bytes in UTF-8 and two in GBK, so the GBK form must come out
// shorter. Converting back must restore every byte, which shows no character was lost to '?'.
TEST(ConvertCharset, RoundTripsEveryGbkCharacterOfALongText) {
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "价格￥" + std::to_string(i) + "元，包邮！\r\n";
    const std::string gbk = text::ConvertCharset(text, "UTF-8", "GBK");
    EXPECT_LT(gbk.size(), text.size());
    EXPECT_EQ(text::ConvertCharset(gbk, "GBK", "UTF-8"), text);
}

// Input is read as little-endian 16-bit units. A trailing odd byte becomes U+FFFD, and a high
// surrogate not followed by a low one becomes U+FFFD while the unit after it is still decoded.
TEST(DecodeUtf16, DecodesLittleEndianUnits) {
    const ConvertCase cases[] = {
        {"two characters", "\x60\x4F\x7D\x59"s, "", "", "你好"},
        {"ascii", "h\0i\0"s, "", "", "hi"},
        {"odd last byte", "h\0i"s, "", "", "h\uFFFD"},
        {"lone high surrogate",
         "\x3D\xD8"
         "a\0"s,
         "", "", "\uFFFDa"},
        {"empty", "", "", "", ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(text::DecodeUtf16(row.input), row.expected);
    }
}

// A trailing separator adds no empty piece, but a leading one or two in a row do, so a lone
// separator gives one empty piece and empty text gives none. Matching works on whole characters: a
// separator byte inside a character is not found, while a stray continuation byte or a cut lead
// byte counts as a character of its own.
TEST(SplitText, FollowsThePieceRules) {
    struct Case {
        const char* name;
        std::string text;
        std::string separator;
        std::vector<std::string> expected;
    } cases[] = {
        {"simple", "a\r\nb\r\nc", "\r\n", {"a", "b", "c"}},
        {"final empty piece dropped", "a\r\nb\r\n", "\r\n", {"a", "b"}},
        {"empty pieces between separators count", "a\r\n\r\nb", "\r\n", {"a", "", "b"}},
        {"leading separator gives an empty piece", "\r\na", "\r\n", {"", "a"}},
        {"only a separator", "\r\n", "\r\n", {""}},
        {"empty text", "", "\r\n", {}},
        {"no separator found", "abc", ",", {"abc"}},
        {"empty separator", "abc", "", {"abc"}},
        {"multi-byte characters stay whole", "价格；数量；", "；", {"价格", "数量"}},
        {"separator made of a character's tail is not found inside it", "你好", "\xA0", {"你好"}},
        {"stray continuation bytes are characters of their own",
         "a\r\n\xA0"
         "b",
         "\r\n",
         {"a", "\xA0"
               "b"}},
        {"truncated sequence does not hide a separator", "\xE4\r\nb", "\r\n", {"\xE4", "b"}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(text::SplitText(row.text, row.separator), row.expected);
    }
}

// Position is the 1-based character where the search for the start marker begins, and values below
// 1 are taken as 1. In 价[a]格[b], position 3 is the a, so the first [ found is the sixth character
// and the result is b. The end marker is looked for only after the start marker.
TEST(TextBetween, CutsBetweenMarkers) {
    struct Case {
        const char* name;
        std::string text, start, end;
        int position;
        bool caseSensitive;
        std::string expected;
    } cases[] = {
        {"plain", "<b>价格</b>", "<b>", "</b>", 1, false, "价格"},
        {"quote marker", R"({"text":"你好","x":1})", "#引号text#引号:#引号", "#引号", 1, false, "你好"},
        {"real quotes find the same", R"({"text":"你好","x":1})", "\"text\":\"", "\"", 1, false, "你好"},
        {"missing end marker gives nothing", "<b>rest of text", "<b>", "</b>", 1, false, ""},
        {"missing start marker gives nothing", "rest</b>", "<b>", "</b>", 1, false, ""},
        {"case ignored by default", "<B>x</B>", "<b>", "</b>", 1, false, "x"},
        {"case sensitive when asked", "<B>x</B><b>y</b>", "<b>", "</b>", 1, true, "y"},
        {"start position skips the first", "[a][b]", "[", "]", 2, false, "b"},
        {"start position counts characters", "价[a]格[b]", "[", "]", 3, false, "b"},
        {"position below 1 counts as 1", "[a]", "[", "]", -5, false, "a"},
        {"position past the end", "[a]", "[", "]", 99, false, ""},
        {"markers at both edges", "<a>", "<", ">", 1, false, "a"},
        {"adjacent markers give empty text", "<>", "<", ">", 1, false, ""},
        {"empty text", "", "<", ">", 1, false, ""},
        {"empty start marker", "abc", "", "c", 1, false, ""},
        {"end is searched after the start", "b]a[c]", "[", "]", 1, false, "c"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(text::TextBetween(row.text, row.start, row.end, row.position, row.caseSensitive),
                  row.expected);
    }
}

// Here the flag means ignore case, the opposite sense of the TextBetween flag. The position only
// moves where the marker search starts, and the result still runs from the start of the text. In
// a,b,c, position 3 is the b, the next comma is found after it, and the result is a,b.
TEST(TextBefore, TakesTheTextBeforeTheMarker) {
    struct Case {
        const char* name;
        std::string text, marker;
        int position;
        bool caseInsensitive;
        std::string expected;
    } cases[] = {
        {"header name", "Set-Cookie: a=1", ": ", 1, false, "Set-Cookie"},
        {"marker missing", "Set-Cookie", ": ", 1, false, ""},
        {"marker at the start", ": x", ": ", 1, false, ""},
        {"case sensitive by default", "abcXdef", "x", 1, false, ""},
        {"case insensitive when asked", "abcXdef", "x", 1, true, "abc"},
        {"start position skips an earlier marker", "a,b,c", ",", 3, false, "a,b"},
        {"position below 1 counts as 1", "a,b", ",", 0, false, "a"},
        {"multi-byte text", "商品：123", "：", 1, false, "商品"},
        {"empty text", "", ",", 1, false, ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(text::TextBefore(row.text, row.marker, row.position, row.caseInsensitive), row.expected);
    }
}

// Overlapping matches count: in aaa the last aa starts at the second a, so nothing follows it and
// the result is empty.
TEST(TextAfterLast, TakesTheTextAfterTheLastMarker) {
    struct Case {
        const char* name;
        std::string text, marker;
        bool caseInsensitive;
        std::string expected;
    } cases[] = {
        {"share link", "a.html?b.html?c", "html?", false, "c"},
        {"marker missing", "abc", "?", false, ""},
        {"marker at the end", "abc?", "?", false, ""},
        {"case sensitive by default", "x.HTML?y", "html?", false, ""},
        {"case insensitive when asked", "x.HTML?y", "html?", true, "y"},
        {"multi-byte", "一/二/三", "/", false, "三"},
        {"overlapping markers", "aaa", "aa", false, ""},
        {"empty text", "", "?", false, ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(text::TextAfterLast(row.text, row.marker, row.caseInsensitive), row.expected);
    }
}

// The line is cut at its first colon and both sides are trimmed of ASCII blanks and U+3000. With
// no colon both parts are empty, and a leading colon leaves an empty name.
TEST(HeaderLine, SplitsAtTheFirstColonAndTrims) {
    struct Case {
        const char* name;
        std::string line, headerName, headerValue;
    } cases[] = {
        {"plain", "Accept: */*", "Accept", "*/*"},
        {"blanks trimmed", "  X-A \t:  v  ", "X-A", "v"},
        {"pseudo header", ":authority: x", "", "authority: x"},
        {"no colon", "garbage", "", ""},
        {"empty value", "Cookie:", "Cookie", ""},
        {"value with colons", "Referer: http://a:80/b", "Referer", "http://a:80/b"},
        {"full-width blank trimmed", "\u3000Name\u3000: 值\u3000", "Name", "值"},
        {"empty", "", "", ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(text::HeaderName(row.line), row.headerName);
        EXPECT_EQ(text::HeaderValue(row.line), row.headerValue);
    }
}

using text::isValidUtf8;

// Builds random strings of up to 39 characters. Three in four come from an alphabet of escape
// leads, hex digits, quotes, line ends and pieces of multi-byte sequences, and the rest are any
// byte, so partial escapes and broken UTF-8 turn up often.
TEST(TextHelpers, ArbitraryBytesNeverBreakTheHelpers) {
    std::mt19937 random(20240101); // fixed, so a failure can be replayed
    const std::string alphabet = "\\%uUx0123456789abcdefABCDEF'\"\r\n;:=- {}#\xE4\xBD\xA0\xC4\xE3\xFF\x80";
    for (int round = 0; round < 1000; ++round) {
        std::string text(random() % 40, '\0');
        for (char& c : text)
            c = random() % 4 == 0 ? static_cast<char>(random() % 256) : alphabet[random() % alphabet.size()];
        // PrintToString escapes the bytes, so the failing input can be read in the log.
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_TRUE(isValidUtf8(text::UnescapeText(text)));
        EXPECT_TRUE(isValidUtf8(text::ConvertCharset(text, "UTF-8", "UTF-8")));
        EXPECT_TRUE(isValidUtf8(text::ConvertCharset(text, "GBK", "UTF-8")));
        EXPECT_TRUE(isValidUtf8(text::DecodeUtf16(text)));
        // The result must be a substring of the input. An empty result also passes, since find of
        // an empty string returns 0.
        const std::string between = text::TextBetween(text, "%", ";");
        EXPECT_NE(text.find(between), std::string::npos);
        // Whatever bytes surround it, a CR LF never survives inside a piece, so a stray lead byte
        // cannot hide it.
        for (const std::string& piece : text::SplitText(text, "\r\n"))
            EXPECT_EQ(piece.find("\r\n"), std::string::npos);
    }
}

} // namespace
