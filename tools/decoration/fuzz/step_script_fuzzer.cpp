// libFuzzer target over the step file's parser. The input is the file's text. Besides never crashing:
//  - a parsed script holds an action, each step on its own line of the text, with values in range;
//  - the steps written back in one plain form, each on its line, read back as the same steps;
//  - the same text with CR LF line ends reads the same (a file saved on Windows).
#include "text/utf8.h"
#include "tools/decoration/step_script.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <charconv>
#include <string>
#include <string_view>

namespace {

using decoration::ScriptError;
using decoration::Step;
using decoration::StepList;

void check(bool condition) {
    if (!condition)
        std::abort();
}

int lineCount(std::string_view text) {
    return static_cast<int>(std::ranges::count(text, '\n')) + 1;
}

void checkStep(const Step& step, int lines) {
    check(step.line >= 1 && step.line <= lines);
    switch (step.kind) {
    case Step::Kind::KeyDown:
    case Step::Kind::KeyUp:
    case Step::Kind::KeyPress:
        check(step.keyCode >= 0x01 && step.keyCode <= 0xFE);
        break;
    case Step::Kind::Characters:
        check(!step.text.empty() && step.text.find(U'\n') == std::u32string::npos);
        break;
    case Step::Kind::ClickInWindow:
    case Step::Kind::ClickOnScreen:
        check(step.x >= -100000 && step.x <= 100000 && step.y >= -100000 && step.y <= 100000);
        check(step.button == 1 || (step.button == 2 && step.kind == Step::Kind::ClickInWindow));
        break;
    case Step::Kind::Wait:
        check(step.milliseconds >= 0 && step.milliseconds <= 3'600'000);
        break;
    case Step::Kind::WaitGeneration:
        break;
    }
}

std::string keyLine(std::string_view keyword, const Step& step) {
    char hex[8];
    const auto end = std::to_chars(hex, hex + sizeof hex, step.keyCode, 16).ptr;
    return std::string(keyword) + " 0x" + std::string(hex, end) + (step.systemKey ? " alt" : "");
}

std::string plainLine(const Step& step) {
    using std::to_string;
    switch (step.kind) {
    case Step::Kind::KeyDown:
        return keyLine("keydown", step);
    case Step::Kind::KeyUp:
        return keyLine("keyup", step);
    case Step::Kind::KeyPress:
        return keyLine("press", step);
    case Step::Kind::Characters: {
        std::string line = "char ";
        for (const char32_t character : step.text)
            text::appendUtf8(line, character);
        return line;
    }
    case Step::Kind::ClickInWindow:
        return "click " + to_string(step.x) + " " + to_string(step.y) + (step.button == 2 ? " right" : "");
    case Step::Kind::ClickOnScreen:
        return "screenclick " + to_string(step.x) + " " + to_string(step.y);
    case Step::Kind::Wait:
        return "wait " + to_string(step.milliseconds);
    case Step::Kind::WaitGeneration:
        return "generate";
    }
    return {};
}

// The steps in the plain form, each on the line it came from, the lines between left empty.
std::string plainScript(const StepList& steps) {
    std::string script;
    int line = 1;
    for (const Step& step : steps) {
        for (; line < step.line; ++line)
            script += '\n';
        script += plainLine(step);
    }
    return script;
}

bool sameError(const ScriptError& a, const ScriptError& b) {
    return a.kind == b.kind && a.line == b.line && a.detail == b.detail;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = decoration::parseStepScript(text);

    if (text.find('\r') == std::string_view::npos) {
        std::string crlf;
        for (const char c : text)
            crlf += c == '\n' ? std::string_view("\r\n") : std::string_view(&c, 1);
        const auto again = decoration::parseStepScript(crlf);
        check(parsed.has_value() == again.has_value());
        check(parsed ? *parsed == *again : sameError(parsed.error(), again.error()));
    }

    if (!parsed) {
        const ScriptError& error = parsed.error();
        check(error.kind == ScriptError::Kind::Syntax || error.kind == ScriptError::Kind::Empty);
        check(error.kind == ScriptError::Kind::Empty ? error.line == 0
                                                     : error.line >= 1 && error.line <= lineCount(text));
        return 0;
    }
    const StepList& steps = *parsed;
    check(std::ranges::any_of(steps, &Step::isAction));
    for (std::size_t index = 0; index < steps.size(); ++index) {
        checkStep(steps[index], lineCount(text));
        check(index == 0 || steps[index - 1].line < steps[index].line);
    }
    const auto reread = decoration::parseStepScript(plainScript(steps));
    check(reread.has_value() && *reread == steps);
    return 0;
}
