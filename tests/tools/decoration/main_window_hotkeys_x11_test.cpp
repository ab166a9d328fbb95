// The shell's page changes and closing, as they reach F7/F8 on a real X server (Xvfb).
#include "app/shell/main_window.h"
#include "fake_target_window.h"
#include "message_recorder.h"
#include "panel_test_support.h"
#include "tools/decoration/ui/decoration_panel.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(MainWindowHotkeysTest, HeldFromTheDecorationTabUntilTheWindowCloses) {
    auto window = std::make_unique<MainWindow>();
    window->show();
    EXPECT_TRUE(hotkeysFreeForOthers());
    window->tabs()->setCurrentIndex(3);
    EXPECT_FALSE(hotkeysFreeForOthers())
        << window->findChild<QLabel*>(QStringLiteral("标签41"))->text().toStdString();
    window->tabs()->setCurrentIndex(0);
    window->tabs()->setCurrentIndex(3);
    EXPECT_FALSE(hotkeysFreeForOthers());
    window->close();
    EXPECT_TRUE(hotkeysFreeForOthers());
}

// Closing only hides the main window now: a routine running then must stop all the same, and the
// reopened window holds F7 and F8 again while the decoration tab is current.
TEST(MainWindowHotkeysTest, ClosingStopsARunningRoutineAndReopeningHoldsTheKeysAgain) {
    FakeTargetWindow browser;
    ScopedRunDirectory runDirectory;
    runDirectory.writeSteps("press A\n");
    MessageRecorder messages;
    MainWindow window;
    window.show();
    window.tabs()->setCurrentIndex(3);
    auto* panel = window.findChild<DecorationPanel*>();
    ASSERT_NE(panel, nullptr);
    window.findChild<QLineEdit*>(QStringLiteral("编辑框29"))->setText(QStringLiteral("10000"));
    window.findChild<QPushButton*>(QStringLiteral("按钮10"))->click();
    ASSERT_TRUE(panel->isRunning()) << (messages.empty() ? std::string()
                                                         : messages.last().text.toStdString());

    window.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->isRunning(); }, 10000)) << "closing stops the routine";
    EXPECT_TRUE(hotkeysFreeForOthers());

    window.show();
    EXPECT_FALSE(hotkeysFreeForOthers());
    window.close();
    EXPECT_TRUE(hotkeysFreeForOthers());
}

} // namespace
