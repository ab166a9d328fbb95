/*
 * Implements the "links" sub-command: it checks the -m marketplace and the single ID file, gets
 * that marketplace's link template, imports the IDs with a progress line, and writes them with the
 * template as an .xlsx workbook at -o or at the default name in the run directory. Each check
 * comes before the next step, so a usage error (exit code 2) never reads the file, and the output
 * is chosen only after IDs were found, so an empty file never needs the run directory. Progress
 * goes to the error stream, and only when the console allows it.
 */
#include "app/cli/command_line.h"
#include "app/cli/progress.h"
#include "net/service_messages.h"
#include "platform/file_messages.h"
#include "platform/utf8_path.h"
#include "tools/links/id_import.h"
#include "tools/links/link_messages.h"
#include "tools/links/link_workbook.h"
#include "tools/links/marketplace.h"

#include <ostream>

namespace cli {
namespace {

constexpr const char* kCommand = "links";

constexpr const char* kHelp =
    R"(用法：varrow-toolbox links -m douyin|taobao|pinduoduo [-o 输出.xlsx] 商品ID文件

按导入商品ID的规则读取文件（每行一个ID），生成所选平台的商品链接，并按导出商品链接的格式写成工作簿。
  -m, --market douyin|taobao|pinduoduo   生成哪个平台的链接（抖店、淘宝、拼多多；必填）
  -o, --output 输出.xlsx                  工作簿文件（默认是运行目录里的“商品链接.xlsx”，
                                          与界面导出的位置相同；varrow-toolbox --help 显示运行目录）
  -h, --help                              显示本说明
)";

const std::vector<OptionSpec> kOptions{{'m', "market", true}, {'o', "output", true}, {'h', "help", false}};

// Names match exactly and case-sensitively; anything else, such as "Taobao", gives nullopt, which
// the caller reports as a usage error.
std::optional<links::Marketplace> marketplaceNamed(const std::string& name) {
    if (name == "douyin")
        return links::Marketplace::Douyin;
    if (name == "taobao")
        return links::Marketplace::Taobao;
    if (name == "pinduoduo")
        return links::Marketplace::Pinduoduo;
    return std::nullopt;
}

} // namespace

int runLinks(const std::vector<std::string>& arguments, Console& console) {
    const auto options = parseCommand(arguments, kOptions, kCommand, kHelp, console);
    if (!options)
        return options.error();
    const auto marketName = options->value("market");
    if (!marketName) {
        reportError(console, kCommand, "缺少平台（-m douyin|taobao|pinduoduo）");
        return kUsageError;
    }
    const auto marketplace = marketplaceNamed(*marketName);
    if (!marketplace) {
        reportError(console, kCommand, "平台只能是 douyin、taobao 或 pinduoduo：" + *marketName);
        return kUsageError;
    }
    // None or several files both stop with exit code 2 before anything is read.
    if (options->positional.size() != 1) {
        reportError(console, kCommand, "需要正好一个商品ID文件");
        return kUsageError;
    }
    const std::filesystem::path idFile = platform::pathFromUtf8(options->positional.front());

    links::LinkRows rows;
    auto link = links::linkTemplateFor(*marketplace); // the command offers only marketplaces with links
    // An unusable endpoint setting is not a misuse of the arguments, so it ends with exit code 1
    // in the words of net::endpointErrorText.
    if (!link) {
        reportError(console, kCommand, net::endpointErrorText(link.error()));
        return kFailure;
    }
    rows.link = std::move(*link);
    {
        // The enclosing braces end this progress line before the export's starts, so its
        // destructor closes the reading line and the export draws on a fresh one.
        ProgressLine progress(console.err, console.showProgress, "读取商品ID");
        links::TaskObserver observer;
        observer.progress = [&](std::uint64_t done, std::uint64_t total) { progress.update(done, total); };
        auto imported = links::importIdFile(idFile, observer);
        if (!imported) {
            reportError(console, kCommand,
                        links::importErrorText(imported.error(), platform::shownPath(idFile)));
            return kFailure;
        }
        rows.ids = std::move(*imported);
    }
    // A readable file that yields no IDs fails with exit code 1 and writes no workbook.
    if (rows.empty()) {
        reportError(console, kCommand, "没有内容：文件 " + platform::shownPath(idFile) + " 中没有商品ID");
        return kFailure;
    }
    const auto chosen = chosenOutput(*options, links::kWorkbookFileName, kCommand, console);
    if (!chosen)
        return chosen.error();
    const std::filesystem::path& output = *chosen;
    ProgressLine progress(console.err, console.showProgress, "导出工作簿");
    links::TaskObserver observer;
    observer.progress = [&](std::uint64_t done, std::uint64_t total) { progress.update(done, total); };
    // The export's error names the output path as it was chosen, given on -o or the default in the
    // run directory.
    if (const auto written = links::writeLinkWorkbook(output, rows, observer); !written) {
        reportError(console, kCommand, links::exportErrorText(written.error(), output));
        return kFailure;
    }
    reportSaved(console, output);
    return kSuccess;
}

} // namespace cli
