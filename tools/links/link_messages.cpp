#include "tools/links/link_messages.h"

#include "tools/links/share_link.h"

namespace links {

std::string notTextFileText(const std::string& shownFile, std::size_t row) {
    return "文件“" + shownFile + "”不是文本文件（第" + std::to_string(row) +
           "行有控制字符），像是图片、压缩包之类的文件，不像商品ID列表。";
}

std::string noMarketplaceChosenText() {
    return "请先勾选要生成的地址（抖店、淘宝或拼多多），再导入商品ID。";
}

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
    return "没有找到可以解析的分享链接：链接里要有“" + std::string(kShareLinkPageMarker) + "”，后面跟着“" +
           std::string(kShareLinkEndMarker) + "”。请粘贴完整的分享文字后再解析。";
}

} // namespace links
