#pragma once

// What the decoration page says about its settings, its step file and the end of a run, in the user's
// words (UTF-8).

#include "platform/files.h"
#include "tools/decoration/page_runner.h"
#include "tools/decoration/run_settings.h"
#include "tools/decoration/step_script.h"

#include <filesystem>
#include <string>

namespace decoration {

/// A setting that is not a whole number in its range.
std::string settingsProblemText(const SettingsError& error);

/// A step file that cannot be used; `shownFile` names it as the user reads it.
std::string scriptProblemText(const ScriptError& error, const std::string& shownFile);

/// The built-in steps run because there was no step file, and they could not be written out as `script`.
std::string defaultNotWrittenText(const platform::FileError& error, const std::filesystem::path& script);

/// What the page shows when a run ends: its status line and, when the run did not do what was asked,
/// a message and the message's caption (both empty otherwise).
struct RunEndText {
    std::string status;
    std::string message;
    std::string caption;
};

/// The end of a run that had a desktop to act on.
RunEndText runEndText(const RunReport& report);

/// A run that found no desktop to act on.
RunEndText noDesktopText();

} // namespace decoration
