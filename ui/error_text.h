#pragma once

// The user's words for the error kinds of the cores and of platform/. Both the windows and the command
// line show these, so the two always say the same. A sentence names only the file or folder the user
// knows, and a system error number becomes a Chinese reason, never the system's English text.

#include "platform/files.h"
#include "platform/run_directory.h"
#include "qr/qr_module.h"
#include "tools/channel_qr/channel_pictures.h"
#include "tools/links/id_import.h"
#include "tools/links/link_workbook.h"
#include "ui/job_failure.h"

#include <filesystem>
#include <string>

namespace ui {

/// The reason a system error number stands for ("没有访问权限", "磁盘空间不足", ...); "" for 0, and
/// for a number without a reason of its own a general one that still gives the number.
std::string systemReason(int error);

/// `text` with the reason for `error` in brackets (when there is one) and a full stop.
std::string withReason(const std::string& text, int error);

/// A path as the user reads it in a message: in UTF-8, on one line whatever characters its name holds.
std::string shownPath(const std::filesystem::path& path);

/// A failed read or write of `file`.
std::string fileErrorText(const platform::FileError& error, const std::filesystem::path& file);

/// An output folder (the run directory) that could not be made.
std::string runDirectoryErrorText(const platform::RunDirectoryError& error);

/// A failed import of `path` (empty for a cancelled one).
std::string importErrorText(const links::ImportError& error, const std::string& path);

/// A failed export to `target` (empty for a cancelled one).
std::string exportErrorText(const links::ExportError& error, const std::filesystem::path& target);

/// A failed save of channel pictures (empty for a stopped one).
std::string pictureSaveErrorText(const channel_qr::SaveError& error);

/// A background job that ended without its result: `task` (say "导出商品链接") did not complete.
std::string jobFailureText(const JobFailure& failure, const std::string& task);

/// What stands beside a QR module report that says a text is too long for any symbol: how much one
/// symbol holds at `level` in the mode `text` is packed in (digits, capitals and digits, or bytes) and how
/// long `text` is (`what` names it: "文字", "链接"); "" for other reports.
std::string qrTooLongExplanation(const qr::ErrorReport& report, const std::string& what,
                                 std::string_view text, std::string_view level);

} // namespace ui
