#include "app/cli/command_line.h"
#include "app/cli/progress.h"
#include "net/service_messages.h"
#include "platform/file_messages.h"
#include "platform/folder_replacement.h"
#include "platform/job_failure.h"
#include "platform/utf8_path.h"
#include "qr/qr_messages.h"
#include "tools/channel_qr/channel_pictures.h"
#include "tools/channel_qr/channel_qr_messages.h"
#include "tools/links/id_import.h"
#include "tools/links/link_messages.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <ostream>
#include <system_error>
#include <thread>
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

// Makes and saves one product's pictures: "" when they are saved, else why not.
std::string saveProduct(const std::string& id, const std::filesystem::path& output, bool oneProduct) {
    const auto links = channel_qr::channelLinks(id);
    if (!links)
        return net::endpointErrorText(links.error());
    const auto pictures = channel_qr::generatePictures(*links);
    if (!pictures) {
        const qr::ErrorReport& report = *pictures.error().report;
        const channel_qr::ChannelLink& link = (*links)[pictures.error().channel];
        return "商品 " + id + "：" +
               reportOnOneLine(report, qr::tooLongExplanation(report, "链接", link.link, link.level));
    }
    const auto saved = channel_qr::savePicturesInto(
        oneProduct ? output : output / platform::pathFromUtf8(id), *pictures, {},
        oneProduct ? channel_qr::Leftovers::Sweep : channel_qr::Leftovers::AlreadySwept);
    return saved ? std::string() : channel_qr::pictureSaveErrorText(saved.error());
}

// saveProduct, with whatever it throws (a failed allocation, say) as that product's failure: nothing may
// leave a worker thread, and the other products go on.
std::string saveProductCatching(const std::string& id, const std::filesystem::path& output, bool oneProduct) {
    const auto saved = platform::runCatching([&] { return saveProduct(id, output, oneProduct); });
    return saved ? *saved : platform::jobFailureText(saved.error(), "商品 " + id + " 的渠道二维码");
}

} // namespace

int runChannelQr(const std::vector<std::string>& arguments, Console& console) {
    const auto options = parseCommand(arguments, kOptions, kCommand, kHelp, console);
    if (!options)
        return options.error();

    std::vector<std::string> ids;
    for (const std::string& word : options->positional)
        ids.push_back(channel_qr::productIdFrom(word));
    if (const auto input = options->value("input")) {
        const auto imported = links::importIdFile(platform::pathFromUtf8(*input));
        if (!imported) {
            reportError(console, kCommand,
                        links::importErrorText(imported.error(),
                                               platform::shownPath(platform::pathFromUtf8(*input))));
            return kFailure;
        }
        imported->forEach([&](std::string_view id) { ids.push_back(channel_qr::productIdFrom(id)); });
    }
    std::erase_if(ids, [](const std::string& id) { return id.empty(); });
    if (ids.empty()) {
        reportError(console, kCommand, "商品ID必须要填写（在命令行给出，或用 -i 指定文件）");
        return kUsageError;
    }

    if (ids.size() > 1) {
        // Each ID names its own folder: it must not climb out of the output directory.
        for (const std::string& id : ids)
            if (id == "." || id == ".." || id.find_first_of("/\\") != std::string::npos) {
                reportError(console, kCommand, "商品ID不能用作文件夹名：" + id);
                return kUsageError;
            }
    }

    const auto chosen = chosenOutput(*options, channel_qr::kOutputDirectoryName, kCommand, console);
    if (!chosen)
        return chosen.error();
    const std::filesystem::path& output = *chosen;
    const bool oneProduct = ids.size() == 1;
    // Many products share one parent folder: what killed runs left there is swept once, not per product.
    if (!oneProduct)
        platform::removeAbandonedReplacements(output);

    // A small pool takes the products in turn, one at a time each, on every core. Each product's pictures
    // and folder are its own, so the files are the same in any order of completion; a failed product is
    // reported as it happens and the others go on.
    // The channel hosts are the same for every product: a setting that cannot be used stops the run at
    // once, rather than failing each product with the same words.
    if (const auto links = channel_qr::channelLinks(ids.front()); !links) {
        reportError(console, kCommand, net::endpointErrorText(links.error()));
        return kFailure;
    }
    ProgressLine progress(console.err, console.showProgress, "生成渠道二维码");
    std::mutex reporting;
    std::vector<char> failed(ids.size(), 0); // each worker writes the entries of its own products
    std::size_t finished = 0;
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t index = next++; index < ids.size(); index = next++) {
            try {
                const std::string failure = saveProductCatching(ids[index], output, oneProduct);
                failed[index] = !failure.empty();
                const std::lock_guard lock(reporting);
                if (!failure.empty()) {
                    progress.breakLine();
                    reportError(console, kCommand, failure);
                }
                progress.update(++finished, ids.size());
            } catch (...) {
                // Not even the words for the failure could be made (memory is short): the summary at the
                // end names the product.
                failed[index] = 1;
            }
        }
    };
    const std::size_t workers =
        std::min<std::size_t>(ids.size(), std::max(1u, std::thread::hardware_concurrency()));
    {
        std::vector<std::jthread> pool;
        for (std::size_t worker = 1; worker < workers; ++worker) {
            try {
                pool.emplace_back(work);
            } catch (const std::system_error&) {
                break; // the system gives no more threads: those started do the work
            }
        }
        work();
    }

    std::vector<std::string> failedIds;
    for (std::size_t index = 0; index < ids.size(); ++index)
        if (failed[index])
            failedIds.push_back(ids[index]);
    if (failedIds.empty()) {
        reportSaved(console, output);
        return kSuccess;
    }
    // A lone product's failure has said it all; a batch ends by naming every ID that failed.
    if (!oneProduct) {
        std::string names;
        for (const std::string& id : failedIds)
            names += (names.empty() ? "" : "、") + id;
        progress.breakLine();
        reportError(console, kCommand,
                    "有 " + std::to_string(failedIds.size()) + " 个商品ID没有完成：" + names);
    }
    return kFailure;
}

} // namespace cli
