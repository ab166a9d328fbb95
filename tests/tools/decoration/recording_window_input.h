/*
 * A scripted platform::WindowInput for tests, whose public fields, set before a run, decide how
 * the target window behaves. topLevelWindows lists window 7, another program whose title contains
 * the target's, and adds the target only while target is nonzero. Only keys and clicks pass
 * through record, so only they count down actionsUntilWindowCloses and actionsUntilFocusLost;
 * listing, activating and saving or restoring the focus leave both counters alone. Once the close
 * counter reaches zero, windowExists turns false and activate fails from then on.
 */
#pragma once

// Stands in for the desktop: records every call as a line of text and plays a browser window that can
// vanish or refuse the focus.

#include "platform/window_input.h"

#include <string>
#include <vector>

class RecordingWindowInput final : public platform::WindowInput {
public:
    // 0 drops the target from the window list and makes windowExists false for every id.
    platform::WindowId target = 42;
    // A positive n lets the window exist for n more recorded keys or clicks. With 2, the second
    // action brings the counter to 0 and the window is gone.
    int actionsUntilWindowCloses = -1; ///< -1: the window stays
    bool takesFocus = true;            ///< false: stays minimised
    bool active = false;               ///< the window has the focus
    // The focus goes only when a positive counter steps down to 0. With 1, the next key or click
    // clears active, and a later activate then reports Activated again.
    int actionsUntilFocusLost = -1;    ///< -1: the window keeps the focus once it has it
    std::vector<std::string> calls;

    platform::WindowSystem windowSystem() const override { return platform::WindowSystem::X11; }
    std::vector<platform::TopLevelWindow> topLevelWindows() override {
        calls.push_back("list");
        // Window 7 is a decoy: its title holds the target's title, but its class is not the
        // browser's.
        std::vector<platform::TopLevelWindow> windows{{7, "Gedit", "旺铺-商品装修 - Google Chrome 使用说明"}};
        if (target != 0)
            windows.push_back({target, "Google-chrome", "旺铺-商品装修 - Google Chrome"});
        return windows;
    }
    bool windowExists(platform::WindowId window) override {
        // All three must hold, so an id other than target, a zero target or a spent close counter
        // each give false.
        return window == target && target != 0 && actionsUntilWindowCloses != 0;
    }
    platform::Activation activate(platform::WindowId window) override {
        calls.push_back("activate " + std::to_string(window));
        // The call is recorded before these checks, so failed attempts show in calls too. A
        // refused focus or a vanished window gives Failed even while active is set.
        if (!takesFocus || !windowExists(window))
            return platform::Activation::Failed;
        if (active)
            return platform::Activation::AlreadyActive;
        active = true;
        return platform::Activation::Activated;
    }
    platform::FocusMark currentFocus() override {
        calls.push_back("save focus");
        // The saved mark is always 7, the decoy, so a later restore records "restore focus 7".
        return {7};
    }
    void restoreFocus(platform::FocusMark mark) override {
        calls.push_back("restore focus " + std::to_string(mark.value));
    }
    void postKey(platform::WindowId window, std::uint32_t code, platform::KeyKind kind,
                 bool systemKey) override {
        // Indexed by the KeyKind value, so these names follow that enum's order.
        static const char* const kinds[] = {"down", "up", "press", "char"};
        record("key " + std::to_string(window) + " " + kinds[static_cast<int>(kind)] + " " +
               std::to_string(code) + (systemKey ? " alt" : ""));
    }
    void clickInWindow(platform::WindowId window, std::optional<int> x, std::optional<int> y,
                       int kind) override {
        // A missing coordinate prints as -1, as in "click 42 -1 -1 1".
        record("click " + std::to_string(window) + " " + std::to_string(x.value_or(-1)) + " " +
               std::to_string(y.value_or(-1)) + " " + std::to_string(kind));
    }
    void clickOnScreen(int x, int y) override {
        record("screenclick " + std::to_string(x) + " " + std::to_string(y));
    }

private:
    void record(std::string call) {
        calls.push_back(std::move(call));
        if (actionsUntilWindowCloses > 0)
            --actionsUntilWindowCloses;
        if (actionsUntilFocusLost > 0 && --actionsUntilFocusLost == 0)
            active = false;
    }
};
