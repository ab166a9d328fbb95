// Runs under Wine: posts keys to and clicks in a test-made window through the real Win32 layer.
#include "platform/window_input.h"
#include "win32_test_window.h"

#include <gtest/gtest.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

using platform::ClickKind;
using platform::KeyKind;
using Message = Win32TestWindow::Message;

constexpr int kLeft = static_cast<int>(ClickKind::Left);
constexpr int kRight = static_cast<int>(ClickKind::Right);
constexpr int kLeftDownAndMove = static_cast<int>(ClickKind::LeftDownAndMove);

// The test window's place on the screen; a popup window's client area is the whole window.
constexpr int kWindowX = 100;
constexpr int kWindowY = 100;

POINT cursor() {
    POINT point{};
    GetCursorPos(&point);
    return point;
}

Message button(UINT message, WPARAM keys, int x, int y) {
    return {message, keys, static_cast<std::int64_t>(MAKELPARAM(x, y))};
}

class WindowInputWinTest : public testing::Test {
protected:
    void SetUp() override {
        auto opened = platform::openWindowInput();
        ASSERT_TRUE(opened.has_value()) << opened.error().detail;
        m_input = std::move(*opened);
        ASSERT_NE(m_window.id(), 0u);
        m_window.raise();
        ASSERT_TRUE(SetCursorPos(20, 30));
    }

    /// Waits until the window has recorded `count` messages.
    bool waitForMessages(std::size_t count) {
        return m_window.waitFor(
            [count](const Win32TestWindow& window) { return window.messages().size() >= count; });
    }

    std::unique_ptr<platform::WindowInput> m_input;
    Win32TestWindow m_window{{.x = kWindowX, .y = kWindowY}};
};

TEST_F(WindowInputWinTest, PostedKeysArriveInOrderWithTheirLParamBits) {
    // The lParam holds repeat count 1, the key's scan code in bits 16-23 (set 1, as the system maps the
    // virtual key: A 0x1E, Enter 0x1C, F7 0x41, the ";:" key 0x27, the "/?" key 0x35, the "`~" key
    // 0x29), bit 24 with the system-key flag, and bits 30 and 31 on a release.
    struct Row {
        const char* name;
        std::uint32_t code;
        KeyKind kind;
        bool systemKey;
        std::vector<Message> expected;
    };
    const Row rows[] = {
        {"down", 'A', KeyKind::Down, false, {{WM_KEYDOWN, 'A', 0x001E0001}}},
        {"up", 'A', KeyKind::Up, false, {{WM_KEYUP, 'A', 0xC01E0001}}},
        {"press",
         VK_RETURN,
         KeyKind::Press,
         false,
         {{WM_KEYDOWN, VK_RETURN, 0x001C0001}, {WM_KEYUP, VK_RETURN, 0xC01C0001}}},
        {"system key press",
         VK_F7,
         KeyKind::Press,
         true,
         {{WM_SYSKEYDOWN, VK_F7, 0x01410001}, {WM_SYSKEYUP, VK_F7, 0xC1410001}}},
        {"lower-case letter", 'a', KeyKind::Character, false, {{WM_CHAR, 'a', 0x001E0001}}},
        {"colon", ':', KeyKind::Character, false, {{WM_CHAR, ':', 0x00270001}}},
        {"question mark", '?', KeyKind::Character, false, {{WM_CHAR, '?', 0x00350001}}},
        {"tilde with the system-key flag", '~', KeyKind::Character, true, {{WM_CHAR, '~', 0x01290001}}},
        {"a character without a key", 0x4F60, KeyKind::Character, false, {{WM_CHAR, 0x4F60, 0x00000001}}},
    };
    std::vector<Message> expected;
    for (const Row& row : rows) {
        m_input->postKey(m_window.id(), row.code, row.kind, row.systemKey);
        expected.insert(expected.end(), row.expected.begin(), row.expected.end());
    }
    ASSERT_TRUE(m_window.settle());
    const std::vector<Message> received = m_window.messages();
    ASSERT_EQ(received.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(received[i].message, expected[i].message);
        EXPECT_EQ(received[i].wParam, expected[i].wParam);
        EXPECT_EQ(received[i].lParam, expected[i].lParam) << std::hex << received[i].lParam;
    }
}

TEST_F(WindowInputWinTest, AWindowThatIsGoneIsNoLongerThereForKeys) {
    std::optional<Win32TestWindow> other(std::in_place, Win32TestWindow::Options{.title = "其他"});
    const platform::WindowId id = other->id();
    EXPECT_TRUE(m_input->windowExists(id));
    other.reset();
    EXPECT_FALSE(m_input->windowExists(id));
    m_input->postKey(id, 'A', KeyKind::Press, false);
    ASSERT_TRUE(m_window.settle());
    EXPECT_TRUE(m_window.messages().empty());
}

TEST_F(WindowInputWinTest, ClicksLandAtClientPointsInOrderAndTheCursorGoesBack) {
    m_input->clickInWindow(m_window.id(), 50, 60, kLeft);
    m_input->clickInWindow(m_window.id(), 70, 80, kRight);
    m_input->clickInWindow(m_window.id(), 5, 6, 0); // 0 counts as the left button
    ASSERT_TRUE(waitForMessages(6));
    const std::vector<Message> expected = {
        button(WM_LBUTTONDOWN, MK_LBUTTON, 50, 60), button(WM_LBUTTONUP, 0, 50, 60),
        button(WM_RBUTTONDOWN, MK_RBUTTON, 70, 80), button(WM_RBUTTONUP, 0, 70, 80),
        button(WM_LBUTTONDOWN, MK_LBUTTON, 5, 6),   button(WM_LBUTTONUP, 0, 5, 6),
    };
    EXPECT_EQ(m_window.messages(), expected);
    EXPECT_EQ(cursor().x, 20);
    EXPECT_EQ(cursor().y, 30);
}

TEST_F(WindowInputWinTest, AMissingCoordinateKeepsTheCursorsOnThatAxis) {
    ASSERT_TRUE(SetCursorPos(kWindowX + 30, kWindowY + 200));
    m_input->clickInWindow(m_window.id(), std::nullopt, 60, kLeft);
    m_input->clickInWindow(m_window.id(), 45, std::nullopt, kLeft);
    ASSERT_TRUE(waitForMessages(4));
    const std::vector<Message> expected = {
        button(WM_LBUTTONDOWN, MK_LBUTTON, 30, 60),
        button(WM_LBUTTONUP, 0, 30, 60),
        button(WM_LBUTTONDOWN, MK_LBUTTON, 45, 200),
        button(WM_LBUTTONUP, 0, 45, 200),
    };
    EXPECT_EQ(m_window.messages(), expected);
}

TEST_F(WindowInputWinTest, WindowZeroMeansScreenCoordinates) {
    m_input->clickInWindow(0, kWindowX + 12, kWindowY + 34, kLeft);
    ASSERT_TRUE(waitForMessages(2));
    EXPECT_EQ(m_window.messages().front(), button(WM_LBUTTONDOWN, MK_LBUTTON, 12, 34));
    EXPECT_EQ(cursor().x, 20);
    EXPECT_EQ(cursor().y, 30);
}

TEST_F(WindowInputWinTest, ClickOnScreenLeavesTheCursorThere) {
    m_input->clickOnScreen(kWindowX + 40, kWindowY + 50);
    ASSERT_TRUE(waitForMessages(2));
    const std::vector<Message> expected = {button(WM_LBUTTONDOWN, MK_LBUTTON, 40, 50),
                                           button(WM_LBUTTONUP, 0, 40, 50)};
    EXPECT_EQ(m_window.messages(), expected);
    EXPECT_EQ(cursor().x, kWindowX + 40);
    EXPECT_EQ(cursor().y, kWindowY + 50);
}

TEST_F(WindowInputWinTest, OtherKindsDoNothingAndKindThreeKeepsTheButtonDown) {
    m_input->clickInWindow(m_window.id(), 10, 10, 4);
    m_input->clickInWindow(m_window.id(), 10, 10, -1);
    m_input->clickInWindow(m_window.id(), 25, 35, kLeftDownAndMove);
    // A right click after them: once it has arrived, anything the others made has arrived before it.
    m_input->clickInWindow(m_window.id(), 60, 70, kRight);
    const bool arrived = waitForMessages(3);
    mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0); // let go of the button kind 3 left down
    ASSERT_TRUE(arrived);
    const std::vector<Message> expected = {
        button(WM_LBUTTONDOWN, MK_LBUTTON, 25, 35),
        button(WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, 60, 70),
        button(WM_RBUTTONUP, MK_LBUTTON, 60, 70),
    };
    EXPECT_EQ(m_window.messages(), expected);
    EXPECT_EQ(cursor().x, 20);
    EXPECT_EQ(cursor().y, 30);
}

} // namespace
