/*
 * Implements the "qr" sub-command: it checks the level, the size and the single text, encodes them
 * with qr::CreateQrCode into BMP bytes, and writes these through platform::writeFileAtomically to
 * -o or to the default file in the run directory. The code is made before the output is chosen, so
 * text too long for its level fails without needing the run directory. It also holds
 * reportOnOneLine, which the channel-qr command uses as well.
 */
#include "app/cli/command_line.h"
#include "platform/file_messages.h"
#include "platform/files.h"
#include "qr/qr_messages.h"
#include "qr/qr_module.h"

#include <charconv>
#include <ostream>

namespace cli {
namespace {

constexpr const char* kCommand = "qr";

// Where a code goes when -o names no file: into the run directory, as the other outputs do.
constexpr std::string_view kDefaultFileName = "二维码.bmp";

constexpr const char* kHelp = R"(用法：varrow-toolbox qr [-l L|M|Q|H] [-s 宽x高] [-o 文件] 文字

把“文字”编码成二维码，写成与渠道二维码工具相同的 BMP 图片。
  -l, --level L|M|Q|H     容错等级（默认 L）
  -s, --size 宽x高         图片尺寸，单位像素（默认 200x200）
  -o, --output 文件        输出的图片文件（默认是运行目录里的“二维码.bmp”；
                           varrow-toolbox --help 显示运行目录）
  -h, --help               显示本说明
)";

const std::vector<OptionSpec> kOptions{
    {'l', "level", true}, {'s', "size", true}, {'o', "output", true}, {'h', "help", false}};

// The whole part must parse and be above zero: "200px", "", "-5" or a number too large for int all
// fail.
bool parsePositive(std::string_view text, int& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value > 0;
}

} // namespace

// Example: a report with an empty message and no explanation gives "<title>：Class / Method", with
// neither of the last two separators.
std::string reportOnOneLine(const qr::ErrorReport& report, const std::string& explanation) {
    std::string line(qr::kErrorTitle);
    line += "：";
    line += report.className;
    line += " / ";
    line += report.methodName;
    if (!report.message.empty()) {
        line += " / ";
        line += report.message;
    }
    if (!explanation.empty()) {
        line += "。";
        line += explanation;
    }
    return line;
}

int runQr(const std::vector<std::string>& arguments, Console& console) {
    const auto options = parseCommand(arguments, kOptions, kCommand, kHelp, console);
    if (!options)
        return options.error();
    const std::string level = options->value("level").value_or("L");
    // One letter in either case is accepted, and passed on to CreateQrCode as typed, lower case
    // included.
    if (level.size() != 1 || std::string_view("LMQHlmqh").find(level[0]) == std::string_view::npos) {
        reportError(console, kCommand, "容错等级必须为L、M、Q、H四个之一：" + level);
        return kUsageError;
    }
    int width = 200;
    int height = 200;
    if (const auto size = options->value("size")) {
        // Splits at the first x or X: "300x200" gives 300 wide and 200 high; "300x" or "x200"
        // fails because an empty part does not parse.
        const size_t cross = size->find_first_of("xX");
        if (cross == std::string::npos || !parsePositive(std::string_view(*size).substr(0, cross), width) ||
            !parsePositive(std::string_view(*size).substr(cross + 1), height)) {
            reportError(console, kCommand, "图片尺寸应写成 宽x高，例如 200x200：" + *size);
            return kUsageError;
        }
    }
    if (options->positional.size() != 1) {
        reportError(console, kCommand, "需要正好一段要编码的文字");
        return kUsageError;
    }

    const qr::QrImage image =
        qr::CreateQrCode(options->positional.front(), level, width, height, 0xFFFFFF, 0x000000);
    // The failure report is joined with tooLongExplanation, given the text and the level, into one
    // error line.
    if (!image) {
        reportError(
            console, kCommand,
            reportOnOneLine(*image.error, qr::tooLongExplanation(*image.error, "文字",
                                                                 options->positional.front(), level)));
        return kFailure;
    }
    const auto output = chosenOutput(*options, kDefaultFileName, kCommand, console);
    if (!output)
        return output.error();
    // The BMP bytes are viewed as characters for the writer without copying them.
    const std::string_view bytes(reinterpret_cast<const char*>(image.bmp.data()), image.bmp.size());
    if (const auto written = platform::writeFileAtomically(*output, bytes); !written) {
        reportError(console, kCommand, platform::fileErrorText(written.error(), *output));
        return kFailure;
    }
    reportSaved(console, *output);
    return kSuccess;
}

} // namespace cli
