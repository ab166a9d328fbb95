/*
 * Turns the decoration page's reports on its settings, its step file and the end of a run into the
 * text the user reads. Each function switches on the report's kind; a kind outside the listed
 * cases falls through to an empty result.
 */
#include "tools/decoration/decoration_messages.h"

#include "platform/file_messages.h"
#include "text/one_line.h"
#include "tools/decoration/target_window.h"

namespace decoration {

std::string settingsProblemText(const SettingsError& error) {
    // Every field shares one range sentence built from error.maximum: a maximum of 5000 gives "1 到
    // 5000 之间的整数".
    const std::string range = "1 到 " + std::to_string(error.maximum) + " 之间的整数";
    switch (error.field) {
    case SettingsError::Field::ActionDelay:
        return "“动作延迟”必须是 " + range + "（毫秒）。";
    case SettingsError::Field::GenerationDelay:
        return "“生成延迟”必须是 " + range + "（毫秒）。";
    case SettingsError::Field::Pages:
        return "“商品页数”必须是 " + range + "。";
    }
    return {};
}

std::string scriptProblemText(const ScriptError& error, const std::string& shownFile) {
    switch (error.kind) {
    case ScriptError::Kind::Syntax:
        // Only a syntax error names a line; the detail goes through text::oneLine before the file
        // name is added.
        return "步骤文件第 " + std::to_string(error.line) + " 行无法识别：\n" + text::oneLine(error.detail) +
               "\n\n文件：" + shownFile;
    case ScriptError::Kind::Empty:
        return "步骤文件里没有任何按键或点击步骤。\n\n文件：" + shownFile;
    case ScriptError::Kind::NotAFile:
        return "无法读取步骤文件：" + shownFile + "\n它不是普通的文本文件。";
    case ScriptError::Kind::TooLarge:
        return "无法读取步骤文件：" + shownFile + "\n文件太大，不像步骤文件。";
    case ScriptError::Kind::Unreadable:
        // Of the read failures, only an unreadable file adds the system's reason, through
        // platform::withReason.
        return "无法读取步骤文件：" + shownFile + "\n" +
               platform::withReason("读取时出错", error.systemError);
    }
    return {};
}

std::string defaultNotWrittenText(const platform::FileError& error, const std::filesystem::path& script) {
    // The sentence names the step file the user is to edit, never the temporary beside it.
    return "默认步骤文件没有写出：\n" + platform::fileErrorText(error, script) +
           "\n\n本次按内置的默认步骤运行。要按自己的页面修改步骤，请让程序运行目录可以写入。";
}

RunEndText runEndText(const RunReport& report) {
    const std::string done = std::to_string(report.pagesDone);
    switch (report.end) {
    case RunEnd::Finished:
        // A finished or stopped run gets only a status line with its page count: message and
        // caption stay empty.
        return {"已完成 " + done + " 页", {}, {}};
    case RunEnd::Stopped:
        return {"已停止，完成 " + done + " 页", {}, {}};
    case RunEnd::NoWindow:
        // Nothing was done without the window, so this status has no page count; the message
        // quotes kTargetTitle.
        return {"未找到浏览器窗口",
                "没有找到“" + std::string(kTargetTitle) +
                    "”浏览器窗口。\n请先用谷歌浏览器打开并登录批量投放的详情装修页面。",
                "未找到浏览器窗口"};
    case RunEnd::NotInFront:
        return {"浏览器窗口无法切换到前台，完成 " + done + " 页",
                "无法把浏览器窗口切换到前台，已完成 " + done +
                    " 页。\n请确认浏览器窗口没有最小化，然后重新开始。",
                "浏览器窗口不在前台"};
    case RunEnd::WindowClosed:
        return {"浏览器窗口已关闭，完成 " + done + " 页", "浏览器窗口已关闭，已完成 " + done + " 页。",
                "浏览器窗口已关闭"};
    }
    return {};
}

RunEndText noDesktopText() {
    // No run report exists here, so none of the three texts carries a page count.
    return {"无法连接桌面", "无法连接到桌面，不能操作浏览器窗口。", "无法操作桌面"};
}

} // namespace decoration
