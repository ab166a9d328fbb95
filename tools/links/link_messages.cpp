/*
 * Builds the UTF-8 messages the user sees about failed imports and exports, refused files, missing
 * marketplace choices, export confirmations and share links. The two error functions map each
 * failure kind to one sentence; where an errno applies, platform::withReason adds the system's
 * reason. A cancelled import or export yields an empty string. Limits named in the messages come
 * from the same constants the import and export code uses.
 */
#include "tools/links/link_messages.h"

#include "platform/file_messages.h"
#include "tools/links/share_link.h"

namespace links {
namespace {

using platform::withReason;

// A bare file name has an empty parent path, so its folder is shown as "."; otherwise the parent
// is shown as the user reads paths.
std::string folderOf(const std::filesystem::path& file) {
    return file.parent_path().empty() ? "." : platform::shownPath(file.parent_path());
}

} // namespace

std::string importErrorText(const ImportError& error, const std::string& shownFile) {
    // Cancelled breaks out to the empty return below, which also covers any value outside the
    // listed enumerators.
    switch (error.failure) {
    case ImportFailure::CannotOpen:
        return withReason("无法打开文件“" + shownFile + "”", error.systemError);
    case ImportFailure::CannotRead:
        return withReason("读取文件“" + shownFile + "”时出错", error.systemError);
    case ImportFailure::NotAFile:
        return "无法导入：" + platform::notAFileText(shownFile, error.systemError);
    case ImportFailure::LineTooLong:
        return "文件“" + shownFile + "”的第" + std::to_string(error.row) + "行超过了" +
               std::to_string(kMaxIdCharacters) + "个字符，一个单元格放不下，不像商品ID列表。";
    case ImportFailure::OutOfMemory:
        return "内存不足，无法导入文件“" + shownFile + "”。";
    case ImportFailure::NotText:
        return notTextFileText(shownFile, error.row);
    // Shows the default limits, not any smaller ImportLimits the import was held to: 2^30 bytes >>
    // 20 gives 1024 MB, and 2^26 rows prints as 67108864.
    case ImportFailure::TooLarge:
        return "文件“" + shownFile + "”太大，不像商品ID列表：最多可导入" + std::to_string(kMaxIdRows) +
               "行、" + std::to_string(kMaxIdTextBytes >> 20) + "MB文本。";
    case ImportFailure::Cancelled:
        break;
    }
    return {};
}

std::string exportErrorText(const ExportError& error, const std::filesystem::path& target) {
    // CannotCreate names the target's folder through folderOf; the other cases name the file
    // itself.
    const std::string file = platform::shownPath(target);
    switch (error.failure) {
    // Here error.row holds the list's total row count, not the number of a single line.
    case ExportFailure::TooManyRows:
        return "导出失败：列表共有" + std::to_string(error.row) + "行，超过了工作表的上限" +
               std::to_string(kMaxWorkbookRows) + "行（另有一行标题）。";
    case ExportFailure::NotAFile:
        return "导出失败：" + platform::notAFileText(file, error.systemError);
    case ExportFailure::CannotCreate:
        return withReason("导出失败：无法在文件夹“" + folderOf(target) + "”中创建文件", error.systemError);
    case ExportFailure::CellTooLong:
        return "导出失败：第" + std::to_string(error.row) + "行的内容超过了单元格的上限" +
               std::to_string(kMaxIdCharacters) + "个字符。";
    case ExportFailure::WriteFailed:
        return withReason("导出失败：写入工作簿“" + file + "”时出错", error.systemError);
    case ExportFailure::CannotReplace:
        return withReason("导出失败：无法替换文件“" + file + "”", error.systemError);
    case ExportFailure::ReadOnly:
        return "导出失败：文件“" + file + "”是只读的，没有替换它。";
    case ExportFailure::Cancelled:
        break;
    }
    return {};
}

std::string notTextFileText(const std::string& shownFile, std::size_t row) {
    return "文件“" + shownFile + "”不是文本文件（第" + std::to_string(row) +
           "行有控制字符），像是图片、压缩包之类的文件，不像商品ID列表。";
}

std::string noMarketplaceChosenText() {
    return "请先勾选要生成的地址（抖店、淘宝或拼多多），再导入商品ID。";
}

// Any value other than Marketplace::Jd is named "1688".
std::string noProductLinksText(Marketplace marketplace) {
    const std::string name = marketplace == Marketplace::Jd ? "京东" : "1688";
    return name + "地址暂不能生成商品链接，列表保持不变。请勾选抖店、淘宝或拼多多地址后再导入商品ID。";
}

std::string emptyIdFileText(const std::string& shownFile) {
    return "文件“" + shownFile + "”里没有商品ID，列表保持不变。";
}

std::string exportedText(const std::string& shownWorkbook) {
    return "导出成功！\n" + shownWorkbook;
}

std::string openFolderActionText() {
    return "打开所在文件夹";
}

std::string folderNotOpenedText(const std::string& shownFolder) {
    return "无法打开文件夹“" + shownFolder + "”，请在文件管理器里找到它。";
}

std::string emptyShareTextText() {
    return "请先把分享链接（或整段分享文字）粘贴到上面的框里，再点“解析”。";
}

std::string noShareLinkText() {
    // The two share-link markers are views, so they are wrapped in std::string before being joined
    // into the message.
    return "没有找到可以解析的分享链接：链接里要有“" + std::string(kShareLinkPageMarker) + "”，后面跟着“" +
           std::string(kShareLinkEndMarker) + "”。请粘贴完整的分享文字后再解析。";
}

} // namespace links
