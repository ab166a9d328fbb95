#include "tools/decoration/step_script.h"

#include "platform/files.h"
#include "text/ascii.h"
#include "text/blanks.h"
#include "text/utf8.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <span>
#include <system_error>

namespace decoration {
namespace {

constexpr std::string_view kDefaultScript = R"(# 详情装修：每一页的操作步骤
#
# 点击“开始（F7）”后，程序找到标题含“旺铺-商品装修 - Google Chrome”的浏览器窗口（谷歌浏览器，
# 或 Chromium、Microsoft Edge），按“商品页数”把下面的步骤从上到下执行若干遍，每遍处理一页。
# 每个按键或点击动作之后等待“动作延迟”；generate 一行等待“生成延迟”。
# 按 F8 或“结束（F8）”按钮，会在两个动作之间停下。
# 每个动作之前浏览器窗口会被切换到前台；点击会移动鼠标指针。运行期间请不要操作鼠标和键盘，
# 浏览器窗口不要关闭或最小化；结束后键盘焦点回到开始时的窗口。
#
# 可以按自己的页面修改本文件（UTF-8 编码），改完后重新点“开始”即可生效，无需重装程序。
# 删除本文件后，下次开始时会重新写出这份默认步骤。
#
# 每行一个步骤，# 之后是说明，空行不执行：
#   keydown <键>              按下键（不松开）
#   keyup <键>                松开键
#   press <键>                按一下键（按下再松开）
#   char <文字>               把 char 后面的文字逐字发给页面（到行尾为止，# 也算文字）
#   click <x> <y> [right]     在浏览器窗口内的 (x, y) 点击左键（加 right 为右键），点完鼠标回到原处
#   screenclick <x> <y>       在屏幕坐标 (x, y) 点击左键，鼠标停在那里
#   wait <毫秒>               等待固定的时间
#   generate                  等待“生成延迟”，让页面生成内容
#
# <键> 可以写键名：Enter Tab Esc Space Backspace Delete Insert Home End PageUp PageDown
#   Left Right Up Down Shift Ctrl Alt F1~F24 A~Z 0~9 Numpad0~Numpad9，
#   也可以写十六进制的 Windows 虚拟键码，如 0x63（数字键盘 3）。
#   键后面加 alt 表示按住 Alt 的系统键，如：press F alt
#
# 默认步骤只是起点：按下数字键盘 3，点击窗口内 (407, 293)，等待生成，再点击屏幕 (100, 200)。
# 请按自己页面上按钮的位置修改坐标和按键。
keydown 0x63
click 407 293
generate
screenclick 100 200
)";

struct KeyName {
    std::string_view name;
    std::uint32_t code;
};

constexpr KeyName kKeyNames[] = {
    {"backspace", 0x08}, {"tab", 0x09},     {"enter", 0x0D},  {"return", 0x0D}, {"shift", 0x10},
    {"ctrl", 0x11},      {"control", 0x11}, {"alt", 0x12},    {"pause", 0x13},  {"capslock", 0x14},
    {"esc", 0x1B},       {"escape", 0x1B},  {"space", 0x20},  {"pageup", 0x21}, {"pagedown", 0x22},
    {"end", 0x23},       {"home", 0x24},    {"left", 0x25},   {"up", 0x26},     {"right", 0x27},
    {"down", 0x28},      {"insert", 0x2D},  {"delete", 0x2E}, {"del", 0x2E},
};

using text::asciiLower;
using text::trimBlanks;

bool isSpace(char c) {
    return c == ' ' || c == '\t';
}

std::vector<std::string_view> tokens(std::string_view text) {
    std::vector<std::string_view> result;
    while (true) {
        text = trimBlanks(text);
        if (text.empty())
            return result;
        std::size_t end = 0;
        while (end < text.size() && !isSpace(text[end]))
            ++end;
        result.push_back(text.substr(0, end));
        text.remove_prefix(end);
    }
}

std::optional<int> integerIn(std::string_view text, int low, int high) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

// Each step's parser: the step its words make, or nothing when they are not that step's.

// `typed`: what follows the keyword and one blank, up to the line's end. '#' is text here.
std::optional<Step> charactersStep(std::string_view typed) {
    // Only the line's own end and trailing ASCII blanks go: an ideographic or no-break space the user
    // typed at the end is part of the text.
    while (!typed.empty() && std::isspace(static_cast<unsigned char>(typed.back())))
        typed.remove_suffix(1);
    std::optional<std::u32string> characters = text::decodeUtf8(typed);
    if (!characters || characters->empty())
        return std::nullopt;
    Step step;
    step.kind = Step::Kind::Characters;
    step.text = std::move(*characters);
    return step;
}

std::optional<Step> keyStep(std::string_view keyword, std::span<const std::string_view> arguments) {
    if (arguments.empty() || arguments.size() > 2)
        return std::nullopt;
    Step step;
    step.keyCode = virtualKeyForName(arguments[0]);
    if (step.keyCode == 0)
        return std::nullopt;
    if (arguments.size() == 2) {
        if (asciiLower(arguments[1]) != "alt")
            return std::nullopt;
        step.systemKey = true;
    }
    step.kind = keyword == "keydown" ? Step::Kind::KeyDown
                : keyword == "keyup" ? Step::Kind::KeyUp
                                     : Step::Kind::KeyPress;
    return step;
}

std::optional<Step> clickStep(bool inWindow, std::span<const std::string_view> arguments) {
    if (arguments.size() < 2 || arguments.size() > (inWindow ? 3u : 2u))
        return std::nullopt;
    constexpr int kLimit = 100000;
    const std::optional<int> x = integerIn(arguments[0], -kLimit, kLimit);
    const std::optional<int> y = integerIn(arguments[1], -kLimit, kLimit);
    if (!x || !y)
        return std::nullopt;
    Step step;
    step.x = *x;
    step.y = *y;
    step.kind = inWindow ? Step::Kind::ClickInWindow : Step::Kind::ClickOnScreen;
    if (arguments.size() == 3) {
        const std::string button = asciiLower(arguments[2]);
        if (button == "right")
            step.button = 2;
        else if (button != "left")
            return std::nullopt;
    }
    return step;
}

std::optional<Step> waitStep(std::span<const std::string_view> arguments) {
    if (arguments.size() != 1)
        return std::nullopt;
    const std::optional<int> milliseconds = integerIn(arguments[0], 0, 3'600'000);
    if (!milliseconds)
        return std::nullopt;
    Step step;
    step.kind = Step::Kind::Wait;
    step.milliseconds = *milliseconds;
    return step;
}

std::optional<Step> stepOf(std::string_view line, std::string_view body, std::size_t keywordEnd) {
    const std::string keyword = asciiLower(body.substr(0, keywordEnd));
    if (keyword == "char") {
        // The text runs to the end of the line; one blank separates it from the keyword.
        if (keywordEnd >= body.size())
            return std::nullopt;
        return charactersStep(
            line.substr(static_cast<std::size_t>(body.data() - line.data()) + keywordEnd + 1));
    }
    std::string_view rest = body.substr(keywordEnd);
    if (const std::size_t comment = rest.find('#'); comment != std::string_view::npos)
        rest = rest.substr(0, comment);
    const std::vector<std::string_view> arguments = tokens(rest);
    if (keyword == "keydown" || keyword == "keyup" || keyword == "press")
        return keyStep(keyword, arguments);
    if (keyword == "click" || keyword == "screenclick")
        return clickStep(keyword == "click", arguments);
    if (keyword == "wait")
        return waitStep(arguments);
    if (keyword == "generate" && arguments.empty()) {
        Step step;
        step.kind = Step::Kind::WaitGeneration;
        return step;
    }
    return std::nullopt;
}

std::expected<Step, ScriptError> parseLine(std::string_view line, int number) {
    const std::string_view body = trimBlanks(line);
    std::size_t keywordEnd = 0;
    while (keywordEnd < body.size() && !isSpace(body[keywordEnd]))
        ++keywordEnd;
    std::optional<Step> step = stepOf(line, body, keywordEnd);
    if (!step)
        return std::unexpected(ScriptError{ScriptError::Kind::Syntax, number, std::string(body), 0});
    step->line = number;
    return std::move(*step);
}

} // namespace

std::string_view defaultStepScriptText() {
    return kDefaultScript;
}

std::uint32_t virtualKeyForName(std::string_view name) {
    const std::string key = asciiLower(name);
    if (key.size() > 2 && key.starts_with("0x")) {
        std::uint32_t code = 0;
        const auto [end, error] = std::from_chars(key.data() + 2, key.data() + key.size(), code, 16);
        return error == std::errc() && end == key.data() + key.size() && code >= 0x01 && code <= 0xFE ? code
                                                                                                      : 0;
    }
    if (key.size() == 1 && ((key[0] >= 'a' && key[0] <= 'z') || (key[0] >= '0' && key[0] <= '9')))
        return static_cast<std::uint32_t>(text::upperAscii(key[0]));
    if (key.size() == 7 && key.starts_with("numpad") && key[6] >= '0' && key[6] <= '9')
        return 0x60 + static_cast<std::uint32_t>(key[6] - '0');
    if (key.size() >= 2 && key[0] == 'f')
        if (const std::optional<int> n = integerIn(std::string_view(key).substr(1), 1, 24);
            n && key[1] != '0' && key[1] != '+' && key[1] != '-')
            return 0x70 + static_cast<std::uint32_t>(*n - 1);
    for (const KeyName& entry : kKeyNames)
        if (entry.name == key)
            return entry.code;
    return 0;
}

std::expected<StepList, ScriptError> parseStepScript(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    StepList steps;
    int number = 0;
    while (!text.empty()) {
        ++number;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        const std::string_view body = trimBlanks(line);
        if (body.empty() || body.starts_with('#'))
            continue;
        std::expected<Step, ScriptError> step = parseLine(line, number);
        if (!step)
            return std::unexpected(std::move(step.error()));
        steps.push_back(std::move(*step));
    }
    if (std::ranges::none_of(steps, &Step::isAction))
        return std::unexpected(ScriptError{ScriptError::Kind::Empty, 0, {}, 0});
    return steps;
}

std::expected<LoadedSteps, ScriptError> loadStepScript(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::exists(path, error) && !error) {
        // The run goes ahead with the built-in steps either way; the user only needs to know why there
        // is no file to edit.
        LoadedSteps loaded{*parseStepScript(defaultStepScriptText()), std::nullopt};
        if (auto written = platform::writeFileAtomically(path, defaultStepScriptText()); !written)
            loaded.defaultNotWritten = written.error();
        return loaded;
    }
    // The file is read when the user presses start: a pipe, a device or a huge file in its place must
    // give a message, not a frozen window.
    if (!std::filesystem::is_regular_file(path, error)) {
        if (error)
            return std::unexpected(ScriptError{ScriptError::Kind::Unreadable, 0, {}, error.value()});
        return std::unexpected(ScriptError{ScriptError::Kind::NotAFile, 0, {}, 0});
    }
    if (std::filesystem::file_size(path, error) > kMaxStepScriptBytes)
        return std::unexpected(ScriptError{ScriptError::Kind::TooLarge, 0, {}, 0});
    std::expected<std::string, platform::FileError> text = platform::readWholeFile(path);
    if (!text && text.error().kind == platform::FileError::Kind::NotAFile)
        return std::unexpected(ScriptError{ScriptError::Kind::NotAFile, 0, {}, 0});
    if (!text)
        return std::unexpected(ScriptError{ScriptError::Kind::Unreadable, 0, {}, text.error().systemError});
    std::expected<StepList, ScriptError> steps = parseStepScript(*text);
    if (!steps)
        return std::unexpected(std::move(steps.error()));
    return LoadedSteps{std::move(*steps), std::nullopt};
}

} // namespace decoration
