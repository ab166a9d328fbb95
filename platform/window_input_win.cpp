// Window finding and input on Windows: posted keyboard messages and synthetic mouse buttons.
#include "platform/key_messages.h"
#include "platform/wide_text_win.h"
#include "platform/window_input.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {
namespace {

HWND toHandle(WindowId window) {
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window));
}

std::string windowTitle(HWND window) {
    const int length = GetWindowTextLengthW(window);
    if (length <= 0)
        return {};
    std::wstring title(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(window, title.data(), length + 1);
    title.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
    return narrow(title);
}

std::string windowClassName(HWND window) {
    wchar_t className[256] = {};
    const int length = GetClassNameW(window, className, static_cast<int>(std::size(className)));
    return narrow(std::wstring_view(className, static_cast<std::size_t>(length > 0 ? length : 0)));
}

void leftClick() {
    mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
    mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
}

class WinWindowInput final : public WindowInput {
public:
    WindowSystem windowSystem() const override { return WindowSystem::Win32; }

    std::vector<TopLevelWindow> topLevelWindows() override {
        // FindWindowEx walks the top-level windows from the top of the Z order; without a class name it
        // visits all of them and the caller picks by class and title (in UTF-8, so a match can never
        // start inside a double-byte character and no character of a title is lost).
        std::vector<TopLevelWindow> windows;
        HWND window = nullptr;
        while ((window = FindWindowExW(nullptr, window, nullptr, nullptr)) != nullptr) {
            std::string className = windowClassName(window);
            if (className.empty())
                continue;
            windows.push_back({static_cast<WindowId>(reinterpret_cast<std::uintptr_t>(window)),
                               std::move(className), windowTitle(window)});
        }
        return windows;
    }

    bool windowExists(WindowId window) override { return window != 0 && IsWindow(toHandle(window)); }

    Activation activate(WindowId window) override {
        // Keys are posted to the window's own queue and need no focus; only the clicks, which land on
        // whatever is on top, need the window shown and in front.
        if (!windowExists(window))
            return Activation::Failed;
        const HWND handle = toHandle(window);
        if (GetForegroundWindow() == handle)
            return Activation::AlreadyActive;
        if (IsIconic(handle))
            ShowWindow(handle, SW_RESTORE);
        SetForegroundWindow(handle);
        return IsIconic(handle) ? Activation::Failed : Activation::Activated;
    }

    FocusMark currentFocus() override {
        return FocusMark{static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(GetForegroundWindow()))};
    }

    void restoreFocus(FocusMark mark) override {
        const HWND previous = toHandle(mark.value);
        if (previous != nullptr && IsWindow(previous) && GetForegroundWindow() != previous)
            SetForegroundWindow(previous);
    }

    void postKey(WindowId window, std::uint32_t code, KeyKind kind, bool systemKey) override {
        const auto scanCodeOf = [](std::uint32_t virtualKey) {
            return static_cast<std::uint32_t>(MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC));
        };
        for (const KeyMessage& message : keyMessagesFor(code, kind, systemKey, scanCodeOf))
            PostMessageW(toHandle(window), message.message, static_cast<WPARAM>(message.wParam),
                         static_cast<LPARAM>(message.lParam));
    }

    void clickInWindow(WindowId window, std::optional<int> x, std::optional<int> y, int kind) override {
        POINT remembered{};
        GetCursorPos(&remembered);
        if (kind == 0)
            kind = static_cast<int>(ClickKind::Left);
        if (kind < 1 || kind > 3)
            return;
        POINT point{x.value_or(remembered.x), y.value_or(remembered.y)};
        if (window != 0) {
            // A coordinate not given keeps the cursor where it is on that axis.
            POINT cursorInClient = remembered;
            if (!ScreenToClient(toHandle(window), &cursorInClient))
                return;
            point = POINT{x.value_or(cursorInClient.x), y.value_or(cursorInClient.y)};
            if (!ClientToScreen(toHandle(window), &point))
                return;
        }
        SetCursorPos(point.x, point.y);
        switch (static_cast<ClickKind>(kind)) {
        case ClickKind::Left:
            leftClick();
            break;
        case ClickKind::Right:
            mouse_event(MOUSEEVENTF_RIGHTDOWN, 0, 0, 0, 0);
            mouse_event(MOUSEEVENTF_RIGHTUP, 0, 0, 0, 0);
            break;
        case ClickKind::LeftDownAndMove:
            mouse_event(MOUSEEVENTF_MOVE | MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
            break;
        }
        SetCursorPos(remembered.x, remembered.y);
    }

    void clickOnScreen(int x, int y) override {
        SetCursorPos(x, y);
        leftClick();
    }
};

} // namespace

std::expected<std::unique_ptr<WindowInput>, DesktopError> openWindowInput() {
    return std::make_unique<WinWindowInput>();
}

} // namespace platform
