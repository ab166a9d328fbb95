#pragma once

// Work the UI thread can do ahead of need, at a moment the user is not waiting for anything.

#include <chrono>
#include <functional>

class QObject;

namespace ui {

/// Runs `work` once on the UI thread, when the user has neither pressed, moved nor turned anything
/// (mouse, keys, wheel, touch) for `quiet`; never after `owner` is gone.
void runWhenUserIdle(QObject* owner, std::chrono::milliseconds quiet, std::function<void()> work);

} // namespace ui
