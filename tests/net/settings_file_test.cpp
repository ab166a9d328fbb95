/*
 * Checks parseSettingsText and updatedSettingsText. The first turns INI-style text into name/value
 * pairs or a SettingsFileFault with a line number. The second applies a set of changes to existing
 * text. The update test feeds its output back through the parser, so the two must agree on every
 * form the updater writes.
 */
#include "net/settings_file.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using net::SettingsFileFault;
using net::SettingsValues;
using Fault = SettingsFileFault::Kind;

// Only names outside any section, or under [General], are kept. Lines starting with ';' or '#' are
// comments, and blanks around names and values are trimmed. One pair of double quotes is stripped.
// CR LF and the leading mark are accepted. The last of repeated names wins, and everything after
// the first '=' is the value.
TEST(SettingsFileText, NamesAndValuesOutsideAnySection) {
    struct Case {
        const char* name;
        std::string text;
        SettingsValues values;
    };
    const Case cases[] = {
        {"Empty", "", {}},
        {"CommentsAndBlanks", "; 服务设置\n# 也是注释\n\n  \t\nA=1\n", {{"A", "1"}}},
        {"BlanksAroundNameAndValue", "  A =  http://127.0.0.1:8080 \t\n", {{"A", "http://127.0.0.1:8080"}}},
        {"WindowsLineEndsAndMark", "\xEF\xBB\xBF; 注释\r\nA=1\r\nB=2", {{"A", "1"}, {"B", "2"}}},
        {"QuotedValue", "A=\"ai.test\"\n", {{"A", "ai.test"}}},
        {"EmptyValue", "A=\n", {{"A", ""}}},
        {"EqualsInValue", "A=b=c\n", {{"A", "b=c"}}},
        {"LastOfTwiceSet", "A=1\nA=2\n", {{"A", "2"}}},
        {"SectionsAreOthers", "A=1\n[其他]\nB=2\n[General]\nC=3\n", {{"A", "1"}, {"C", "3"}}},
        // Bytes that are no UTF-8 are text all the same; a value made of them is refused where it is used.
        {"GbkComment", "; \xB7\xFE\xCE\xF1\nA=1\n", {{"A", "1"}}},
    };
    for (const Case& c : cases) {
        const auto parsed = net::parseSettingsText(c.text);
        // If parsing fails, the reported line names the case's faulty line.
        ASSERT_TRUE(parsed.has_value()) << c.name << ": line " << parsed.error().line;
        EXPECT_EQ(*parsed, c.values) << c.name;
    }
}

TEST(SettingsFileText, ALineOfNoKnownFormOrAFileThatIsNoTextIsRefusedWithItsLine) {
    struct Case {
        const char* name;
        std::string text;
        SettingsFileFault fault;
    };
    const Case cases[] = {
        {"NoEquals", "VARROW_DOUYIN_PRODUCT_HOST shop.example.com\n", {Fault::BadLine, 1}},
        {"Prose", "; 说明\n请把地址改成 ai.example.com\n", {Fault::BadLine, 2}},
        {"NoName", "A=1\n = 2\n", {Fault::BadLine, 2}},
        {"BlankInName", "A B=1\n", {Fault::BadLine, 1}},
        {"UnclosedSection", "A=1\n\n[服务\n", {Fault::BadLine, 3}},
        {"InsideASection", "[其他]\n随便写写\n", {Fault::BadLine, 2}},
        {"Nul", std::string("A=1\nB=2\nC=\0\n", 12), {Fault::NotText, 3}},
        {"Escape", "A=\x1b[31m\n", {Fault::NotText, 1}},
        {"LoneCarriageReturn", "A=1\rB=2\n", {Fault::NotText, 1}},
        {"Utf16", std::string("A\0=\0001\0\n\0", 8), {Fault::NotText, 1}},
        {"Png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), {Fault::NotText, 2}},
    };
    for (const Case& c : cases) {
        const auto parsed = net::parseSettingsText(c.text);
        ASSERT_FALSE(parsed.has_value()) << c.name;
        EXPECT_EQ(parsed.error(), c.fault) << c.name << ": line " << parsed.error().line;
    }
}

TEST(SettingsFileText, AnUpdateChangesOnlyItsNamesAndKeepsEveryOtherLine) {
    struct Case {
        const char* name;
        std::string text;
        // Each name maps to its new value, or to std::nullopt to remove it. std::less<> allows
        // lookups without building a std::string.
        std::map<std::string, std::optional<std::string>, std::less<>> changes;
        std::string updated;
    };
    // A changed name's first line is rewritten in place as name=value without blanks, and its
    // later duplicates are dropped. A removed name loses every line. A new name goes after the
    // last pair outside sections, or before the first section. Line ends and the leading mark
    // follow the original text, and a final line end is added. The " ; not a comment" after a
    // value belongs to the value and is replaced with it. When a name is removed and another
    // added, the new line takes the old one's place.
    const Case cases[] = {
        {"NewFile", "", {{"A", "1"}, {"B", std::nullopt}}, "A=1\n"},
        {"InPlaceWithComments",
         "; 我的设置\nA = old ; not a comment\n# B\nB=2\n",
         {{"A", "new"}},
         "; 我的设置\nA=new\n# B\nB=2\n"},
        {"RemovedAndDuplicatesDropped", "A=1\nB=2\nA=3\n", {{"A", std::nullopt}}, "B=2\n"},
        {"TwiceSetBecomesOnce", "A=1\nB=2\nA=3\n", {{"A", "4"}}, "A=4\nB=2\n"},
        {"NewNameAfterTheLastOutsideSections",
         "A=1\n\n; 其他程序\n[其他]\nC=3\n",
         {{"B", "2"}, {"C", "9"}},
         "A=1\nB=2\nC=9\n\n; 其他程序\n[其他]\nC=3\n"},
        {"NewNameBeforeTheFirstSection", "; 说明\n[其他]\nC=3\n", {{"B", "2"}}, "; 说明\nB=2\n[其他]\nC=3\n"},
        {"WindowsLineEndsAndMarkKept",
         "\xEF\xBB\xBF"
         "A=1\r\nB=2",
         {{"A", "5"}, {"C", "3"}},
         "\xEF\xBB\xBF"
         "A=5\r\nB=2\r\nC=3\r\n"},
        {"UnderGeneral", "[General]\nA=1\n", {{"A", "2"}}, "[General]\nA=2\n"},
        // The only name replaced by another leaves no blank line where it stood; the user's own stay.
        {"OnlyNameReplaced", "A=1\n", {{"A", std::nullopt}, {"B", "2"}}, "B=2\n"},
        {"OnlyNameBeforeASectionReplaced",
         "A=1\n[其他]\nC=3\n",
         {{"A", std::nullopt}, {"B", "2"}},
         "B=2\n[其他]\nC=3\n"},
        {"OnlyNameReplacedAfterTheUsersBlankAndComment",
         "\n; 说明\nA=1\n",
         {{"A", std::nullopt}, {"B", "2"}},
         "\n; 说明\nB=2\n"},
    };
    for (const Case& c : cases) {
        const std::string updated = net::updatedSettingsText(c.text, c.changes);
        EXPECT_EQ(updated, c.updated) << c.name;
        // What is written reads back as the changes say.
        const auto parsed = net::parseSettingsText(updated);
        ASSERT_TRUE(parsed.has_value()) << c.name;
        for (const auto& [name, value] : c.changes) {
            if (value)
                EXPECT_EQ(parsed->at(name), *value) << c.name;
            else
                EXPECT_FALSE(parsed->contains(name)) << c.name;
        }
    }
}

} // namespace
