#include "app/cli/command_line.h"
#include "app/cli/progress.h"
#include "net/service_messages.h"
#include "platform/file_messages.h"
#include "platform/job_failure.h"
#include "platform/utf8_path.h"
#include "qr/qr_messages.h"
#include "tools/channel_qr/channel_pictures.h"
#include "tools/channel_qr/channel_qr_messages.h"
#include "tools/channel_qr/product_batch.h"
#include "tools/links/id_import.h"
#include "tools/links/link_messages.h"

#include <ostream>
#include <variant>
#include <vector>

namespace cli {
namespace {

constexpr const char* kCommand = "channel-qr";

constexpr const char* kHelp = R"(用法：varrow-toolbox channel-qr [-o 目录] [-i 商品ID文件] 商品ID…

为每个商品ID生成十个淘系渠道二维码，图片与界面里“保存二维码到本地”保存的完全相同。
只有一个ID时图片直接写入“目录”；有多个ID时写入“目录/商品ID/”。
  -o, --output 目录        输出目录（默认是运行目录里的“生成的渠道码”，与界面保存的位置相同；
                           varrow-toolbox --help 显示运行目录）。只有一个ID时图片整组替换整个目录，
                           所以它不能是当前所在的文件夹，也不能包含当前所在的文件夹
  -i, --input 商品ID文件   从文件读取商品ID（每行一个，规则与导入商品ID相同；空行跳过）
  -h, --help               显示本说明
)";

const std::vector<OptionSpec> kOptions{{'o', "output", true}, {'i', "input", true}, {'h', "help", false}};

// Why a product has no pictures, in the words of the tool that failed, on the command line's one line.
std::string productFailureText(const std::string& id, const channel_qr::ProductFailure& failure) {
    if (const auto* setting = std::get_if<net::EndpointError>(&failure))
        return net::endpointErrorText(*setting);
    if (const auto* unencodable = std::get_if<channel_qr::UnencodableLink>(&failure)) {
        const channel_qr::ChannelLink& link = unencodable->link;
        return "商品 " + id + "：" +
               reportOnOneLine(unencodable->report,
                               qr::tooLongExplanation(unencodable->report, "链接", link.link, link.level));
    }
    if (const auto* saving = std::get_if<channel_qr::SaveError>(&failure))
        return channel_qr::pictureSaveErrorText(*saving);
    return platform::jobFailureText(std::get<platform::JobFailure>(failure), "商品 " + id + " 的渠道二维码");
}

// The IDs to make pictures for, from the command line and the -i file, or the exit code to end with after
// saying what is wrong with them.
std::expected<std::vector<std::string>, int> productIds(const ParsedOptions& options, Console& console) {
    std::vector<std::string> ids;
    for (const std::string& word : options.positional)
        ids.push_back(channel_qr::productIdFrom(word));
    if (const auto input = options.value("input")) {
        const auto imported = links::importIdFile(platform::pathFromUtf8(*input));
        if (!imported) {
            reportError(console, kCommand,
                        links::importErrorText(imported.error(),
                                               platform::shownPath(platform::pathFromUtf8(*input))));
            return std::unexpected(kFailure);
        }
        imported->forEach([&](std::string_view id) { ids.push_back(channel_qr::productIdFrom(id)); });
    }
    std::erase_if(ids, [](const std::string& id) { return id.empty(); });
    if (ids.empty()) {
        reportError(console, kCommand, "商品ID必须要填写（在命令行给出，或用 -i 指定文件）");
        return std::unexpected(kUsageError);
    }
    if (ids.size() > 1) {
        // Each ID names its own folder: it must not climb out of the output directory.
        for (const std::string& id : ids)
            if (id == "." || id == ".." || id.find_first_of("/\\") != std::string::npos) {
                reportError(console, kCommand, "商品ID不能用作文件夹名：" + id);
                return std::unexpected(kUsageError);
            }
    }
    return ids;
}

// Says which products of a batch failed (a lone product's failure has said it all).
void reportFailedIds(Console& console, const std::vector<std::string>& ids,
                     const std::vector<std::size_t>& failed) {
    std::string names;
    for (const std::size_t index : failed)
        names += (names.empty() ? "" : "、") + ids[index];
    reportError(console, kCommand, "有 " + std::to_string(failed.size()) + " 个商品ID没有完成：" + names);
}

} // namespace

int runChannelQr(const std::vector<std::string>& arguments, Console& console) {
    const auto options = parseCommand(arguments, kOptions, kCommand, kHelp, console);
    if (!options)
        return options.error();
    const auto ids = productIds(*options, console);
    if (!ids)
        return ids.error();
    const auto output = chosenOutput(*options, channel_qr::kOutputDirectoryName, kCommand, console);
    if (!output)
        return output.error();
    // The channel hosts are the same for every product: a setting that cannot be used stops the run at
    // once, rather than failing each product with the same words.
    if (const auto links = channel_qr::channelLinks(ids->front()); !links) {
        reportError(console, kCommand, net::endpointErrorText(links.error()));
        return kFailure;
    }

    // A failed product is reported as it happens; the others go on.
    ProgressLine progress(console.err, console.showProgress, "生成渠道二维码");
    std::size_t finished = 0;
    const std::vector<std::size_t> failed =
        channel_qr::saveProducts(*ids, *output, [&](std::size_t index, const auto& saved) {
            if (!saved) {
                progress.breakLine();
                reportError(console, kCommand, productFailureText((*ids)[index], saved.error()));
            }
            progress.update(++finished, ids->size());
        });
    if (failed.empty()) {
        reportSaved(console, *output);
        return kSuccess;
    }
    if (ids->size() > 1) {
        progress.breakLine();
        reportFailedIds(console, *ids, failed);
    }
    return kFailure;
}

} // namespace cli
