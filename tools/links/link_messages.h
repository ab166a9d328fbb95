#pragma once

// What the links page and the command line say about imports, exports and share links, in the user's
// words (UTF-8). Names of files come in as the user reads them (platform::shownPath).

#include "tools/links/id_import.h"
#include "tools/links/link_workbook.h"
#include "tools/links/marketplace.h"

#include <cstddef>
#include <filesystem>
#include <string>

namespace links {

/// A failed import of the file the user reads as `shownFile` (empty for a cancelled one).
std::string importErrorText(const ImportError& error, const std::string& shownFile);

/// A failed export to `target` (empty for a cancelled one).
std::string exportErrorText(const ExportError& error, const std::filesystem::path& target);

/// A file refused because line `row` holds a control byte: a binary file, not a list of IDs.
std::string notTextFileText(const std::string& shownFile, std::size_t row);

/// An import asked for before any marketplace was ticked.
std::string noMarketplaceChosenText();

/// An import asked for while a marketplace without product links (JD, 1688) is ticked.
std::string noProductLinksText(Marketplace marketplace);

/// A file that holds no ID at all; the list keeps what it had.
std::string emptyIdFileText(const std::string& shownFile);

/// The export's confirmation: the specified "导出成功！" and, below it, the workbook by its whole name.
std::string exportedText(const std::string& shownWorkbook);

/// The button that opens the workbook's folder, beside the confirmation.
std::string openFolderActionText();

/// A folder the desktop could not open.
std::string folderNotOpenedText(const std::string& shownFolder);

/// "解析" with nothing pasted.
std::string emptyShareTextText();

/// A paste that holds no share link the trim can use.
std::string noShareLinkText();

} // namespace links
