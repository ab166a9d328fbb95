/*
 * Dispatches the command line. run hands the words to runCommand, which answers help and version
 * itself, picks one of the three sub-commands by the first word, and runs it on the remaining
 * words inside platform::runCatching, so a failure reported there becomes one error line and exit
 * code 1. The sub-commands share parseCommand, chosenOutput, reportSaved and reportError from
 * here, so all of them print errors in the same "varrow-toolbox <command>: message" form. After
 * the command, run flushes the normal output and turns a success into a failure when that output
 * could not be written.
 */
#include "app/cli/command_line.h"

#include "platform/file_messages.h"
#include "platform/job_failure.h"
#include "platform/run_directory.h"
#include "platform/utf8_path.h"
#include "text/one_line.h"

#include <ostream>

namespace cli {
namespace {

constexpr const char* kVersion = "0.1.0";

constexpr const char* kUsage = R"(用法：varrow-toolbox [子命令 [参数…]]

不带参数时启动图形界面。子命令不打开任何窗口，也不需要显示器：
  qr           把一段文字生成二维码图片（BMP）
  channel-qr   生成商品的十个淘系渠道二维码图片
  links        从商品ID文件生成商品链接并导出为 .xlsx 工作簿

  varrow-toolbox <子命令> --help   查看子命令的用法
  varrow-toolbox --version          显示版本

不用 -o 指定输出时，结果写入运行目录，与图形界面保存的位置相同：便携版（解压即用、程序所在的
文件夹可写）就是这个文件夹；安装版和不可写的位置是“文档”文件夹下的“Varrow电商综合工具箱”（第一次
使用时创建）；环境变量 VARROW_RUN_DIR 可以另行指定。-o 给出的相对路径从当前目录算起。

外部主机与令牌可以写在设置文件“服务设置.ini”里（Linux：~/.config/varrow-toolbox/；
Windows：%LOCALAPPDATA%\varrow-toolbox\，即 C:\Users\用户名\AppData\Local\varrow-toolbox\），
名称与环境变量 VARROW_* 相同；环境变量优先，两者都没有时使用内置的值。

退出码：0 成功，1 失败，2 用法错误。
)";

} // namespace

// With an empty command (an unknown sub-command, or a failed run with no words) the line is
// "varrow-toolbox: message", with no second name.
void reportError(Console& console, const std::string& command, const std::string& message) {
    console.err << "varrow-toolbox";
    if (!command.empty())
        console.err << ' ' << command;
    // The message names what the user gave (files, IDs, words); whatever they hold, it stays one line.
    console.err << ": " << text::oneLine(message) << '\n';
}

// An -o value wins and is used as given, a relative one counting from the current directory; only
// without it is the run directory looked up, so a run directory that cannot be made fails only the
// runs that need it. Example: defaultName "二维码.bmp" gives <run directory>/二维码.bmp.
std::expected<std::filesystem::path, int> chosenOutput(const ParsedOptions& options,
                                                       std::string_view defaultName,
                                                       const std::string& command, Console& console) {
    if (const auto named = options.value("output"))
        return platform::pathFromUtf8(*named);
    const auto directory = platform::runDirectory();
    if (!directory) {
        reportError(console, command, platform::runDirectoryErrorText(directory.error()));
        return std::unexpected(kFailure);
    }
    return *directory / platform::pathFromUtf8(defaultName);
}

void reportSaved(Console& console, const std::filesystem::path& path) {
    console.out << "已保存到 " << platform::shownPath(path) << '\n';
}

std::expected<ParsedOptions, int> parseCommand(const std::vector<std::string>& arguments,
                                               const std::vector<OptionSpec>& options,
                                               const std::string& command, const char* help,
                                               Console& console) {
    auto parsed = parseOptions(arguments, options);
    if (!parsed) {
        reportError(console, command, parsed.error());
        return std::unexpected(kUsageError);
    }
    // Help is checked after the whole parse, so "-h" beside an unknown option is still a usage
    // error; kSuccess travels on the error side so the caller ends with exit code 0 and does no
    // work.
    if (parsed->has("help")) {
        console.out << help;
        return std::unexpected(kSuccess);
    }
    return std::move(*parsed);
}

namespace {

int runCommand(const std::vector<std::string>& words, Console& console) {
    // Help is recognised only as the first word; "qr --help" reaches the sub-command's own
    // parseCommand instead.
    if (words.empty() || words[0] == "--help" || words[0] == "-h" || words[0] == "help") {
        console.out << kUsage << "现在的运行目录：" << platform::shownPath(platform::runDirectoryLocation())
                    << '\n';
        return kSuccess;
    }
    if (words[0] == "--version" || words[0] == "-V") {
        console.out << "varrow-toolbox " << kVersion << '\n';
        return kSuccess;
    }
    using Command = int (*)(const std::vector<std::string>&, Console&);
    const Command command = words[0] == "qr"           ? runQr
                            : words[0] == "channel-qr" ? runChannelQr
                            : words[0] == "links"      ? runLinks
                                                       : nullptr;
    if (!command) {
        reportError(console, "", "未知子命令 " + words[0] + "（varrow-toolbox --help 查看用法）");
        return kUsageError;
    }
    const std::vector<std::string> arguments(words.begin() + 1, words.end());
    // Whatever runCatching reports instead of a result is named as the whole operation, since
    // which step failed is not known here.
    const auto ran = platform::runCatching([&] { return command(arguments, console); });
    if (!ran) {
        reportError(console, words[0], platform::jobFailureText(ran.error(), "这次操作"));
        return kFailure;
    }
    return *ran;
}

} // namespace

int run(const std::vector<std::string>& words, Console& console) {
    const int exitCode = runCommand(words, console);
    // What went to the normal output (the "已保存到" line a script reads, the help) must have arrived:
    // a closed or full output makes a run that did its work a failure all the same.
    console.out.flush();
    // Only a success is turned into a failure: a command that already failed has said so on the
    // error stream and keeps its own exit code.
    if (!console.out && exitCode == kSuccess) {
        reportError(console, words.empty() ? "" : words.front(),
                    "无法写入标准输出（已关闭或已写满），结果没有显示出来。");
        return kFailure;
    }
    return exitCode;
}

} // namespace cli
