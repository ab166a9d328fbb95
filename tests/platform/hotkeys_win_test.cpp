// Runs under Wine: F7 and F8 registered through the real Win32 layer, pressed through the system's
// input, and a second registration refused.
#include "platform/hotkeys.h"
#include "win32_test_window.h"

#include <gtest/gtest.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

using platform::DesktopError;
using platform::GlobalHotkeys;
using platform::Hotkey;

std::unique_ptr<GlobalHotkeys> openHotkeys() {
    auto opened = platform::openGlobalHotkeys();
    EXPECT_TRUE(opened.has_value()) << opened.error().detail;
    return opened ? std::move(*opened) : nullptr;
}

void pressKey(WORD virtualKey) {
    keybd_event(static_cast<BYTE>(virtualKey), 0, 0, 0);
    keybd_event(static_cast<BYTE>(virtualKey), 0, KEYEVENTF_KEYUP, 0);
}

bool waitForPresses(const std::vector<Hotkey>& presses, std::size_t count) {
    return pumpMessagesUntil([&] { return presses.size() >= count; });
}

TEST(GlobalHotkeysWinTest, PressesOfTheHeldKeysReachTheHandler) {
    const auto hotkeys = openHotkeys();
    ASSERT_TRUE(hotkeys);
    std::vector<Hotkey> presses;
    hotkeys->setPressHandler([&presses](Hotkey key) { presses.push_back(key); });
    EXPECT_EQ(hotkeys->eventDescriptor(), -1); // the toolkit's message loop delivers them
    ASSERT_TRUE(hotkeys->grab().has_value());
    EXPECT_TRUE(hotkeys->held());
    EXPECT_TRUE(hotkeys->grab().has_value()) << "grabbing while held does nothing";

    pressKey(VK_F8);
    pressKey(VK_F7);
    ASSERT_TRUE(waitForPresses(presses, 2));
    EXPECT_EQ(presses, (std::vector<Hotkey>{Hotkey::F8, Hotkey::F7}));
    hotkeys->release();
    EXPECT_FALSE(hotkeys->held());
}

TEST(GlobalHotkeysWinTest, ASecondRegistrationFailsCleanlyAndSucceedsOnceTheKeysAreFree) {
    const auto first = openHotkeys();
    const auto second = openHotkeys();
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(first->grab().has_value());

    const auto refused = second->grab();
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, DesktopError::Kind::KeyTaken);
    EXPECT_FALSE(second->held());
    EXPECT_TRUE(first->held());

    // The first still gets the presses.
    std::vector<Hotkey> presses;
    first->setPressHandler([&presses](Hotkey key) { presses.push_back(key); });
    pressKey(VK_F7);
    ASSERT_TRUE(waitForPresses(presses, 1));
    EXPECT_EQ(presses.front(), Hotkey::F7);

    first->release();
    EXPECT_TRUE(second->grab().has_value());
    EXPECT_TRUE(second->held());
    second->release();
}

TEST(GlobalHotkeysWinTest, WhenOnlyF8IsTakenF7IsNotKeptEither) {
    constexpr int kOtherProgramsId = 0x5151;
    ASSERT_TRUE(RegisterHotKey(nullptr, kOtherProgramsId, 0, VK_F8));
    const auto hotkeys = openHotkeys();
    ASSERT_TRUE(hotkeys);
    const auto refused = hotkeys->grab();
    UnregisterHotKey(nullptr, kOtherProgramsId);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, DesktopError::Kind::KeyTaken);
    EXPECT_FALSE(hotkeys->held());
    // F7 is free again for anyone.
    ASSERT_TRUE(RegisterHotKey(nullptr, kOtherProgramsId, 0, VK_F7));
    UnregisterHotKey(nullptr, kOtherProgramsId);
}

} // namespace
