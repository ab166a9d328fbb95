#include "tools/decoration/decoration_messages.h"

#include <gtest/gtest.h>

namespace {

using decoration::RunEnd;

// What the page says after each way a run ends: a run that did what was asked says so on the status line
// only; the others also explain in a message.
TEST(DecorationMessages, EachRunEndHasItsStatusAndMessage) {
    struct Case {
        RunEnd end;
        const char* status;
        const char* message;
        const char* caption;
    };
    const Case cases[] = {
        {RunEnd::Finished, "已完成 3 页", "", ""},
        {RunEnd::Stopped, "已停止，完成 3 页", "", ""},
        {RunEnd::NoWindow, "未找到浏览器窗口",
         "没有找到“旺铺-商品装修 - Google "
         "Chrome”浏览器窗口。\n请先用谷歌浏览器打开并登录批量投放的详情装修页面。",
         "未找到浏览器窗口"},
        {RunEnd::NotInFront, "浏览器窗口无法切换到前台，完成 3 页",
         "无法把浏览器窗口切换到前台，已完成 3 页。\n请确认浏览器窗口没有最小化，然后重新开始。",
         "浏览器窗口不在前台"},
        {RunEnd::WindowClosed, "浏览器窗口已关闭，完成 3 页", "浏览器窗口已关闭，已完成 3 页。",
         "浏览器窗口已关闭"},
    };
    for (const Case& row : cases) {
        const decoration::RunEndText text = decoration::runEndText({row.end, 3});
        EXPECT_EQ(text.status, row.status);
        EXPECT_EQ(text.message, row.message) << row.status;
        EXPECT_EQ(text.caption, row.caption) << row.status;
    }
}

// The line at fault is quoted on one line of its own, whatever it holds.
TEST(DecorationMessages, AStepLineThatIsNoStepIsQuotedOnOneLine) {
    const decoration::ScriptError error{decoration::ScriptError::Kind::Syntax, 2, "click\r12", 0};
    EXPECT_EQ(decoration::scriptProblemText(error, "详情装修步骤.txt"),
              "步骤文件第 2 行无法识别：\nclick\\r12\n\n文件：详情装修步骤.txt");
}

} // namespace
