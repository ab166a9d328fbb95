#pragma once

// Which window the decoration run drives: a Chromium-family browser showing the shop's decoration
// page. The platform layer only lists windows; this is the one place that decides.

#include "platform/window_input.h"

#include <span>
#include <string_view>

namespace decoration {

/// What the browser's window title contains while it shows the decoration page.
inline constexpr std::string_view kTargetTitle = "旺铺-商品装修 - Google Chrome";

/// The window classes of Chromium-family browsers on `system`: Google Chrome, Chromium and Microsoft
/// Edge with their release channels (WM_CLASS on X11), and Chrome_WidgetWin_1 on Windows.
std::span<const std::string_view> browserWindowClasses(platform::WindowSystem system);

/// True when `utf8Title` contains kTargetTitle, ASCII letters compared without regard to case.
bool titleMatchesTarget(std::string_view utf8Title);

/// True for a browser window of `system` whose title matches.
bool isTargetWindow(const platform::TopLevelWindow& window, platform::WindowSystem system);

/// The top-most target window of the desktop; 0 when there is none.
platform::WindowId findTargetWindow(platform::WindowInput& input);

} // namespace decoration
