// The shell on a real X server whose screen is 1024 x 768 (Xvfb): narrower than the floating window's
// specified place and than the widest pages.
#include "app/shell/floating_window.h"
#include "app/shell/main_window.h"
#include "app/shell/service_settings_dialog.h"
#include "temporary_directory.h"

#include <QApplication>
#include <QDialogButtonBox>

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

QRect screenArea() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// Scrolls the current page to the button `name` and checks that it then lies wholly on the screen.
void reachable(MainWindow& window, const char* name) {
    auto* scroll = qobject_cast<QScrollArea*>(window.tabs()->currentWidget());
    ASSERT_NE(scroll, nullptr);
    auto* button = window.findChild<QPushButton*>(QString::fromUtf8(name));
    ASSERT_NE(button, nullptr) << name;
    scroll->ensureWidgetVisible(button);
    const QRect inView(button->mapTo(scroll->viewport(), QPoint(0, 0)), button->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(inView)) << name;
    const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
    EXPECT_TRUE(screenArea().contains(onScreen)) << name;
}

TEST(ShellOnASmallScreen, EveryWindowAndEveryPageStaysWhollyOnTheScreen) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ASSERT_EQ(screenArea(), QRect(0, 0, 1024, 768));

    FloatingWindow floating;
    floating.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&floating));
    // Specified at 1024 - 1100 = -76: moved just far enough to be seen whole.
    EXPECT_EQ(floating.frameGeometry(), QRect(0, 50, 50, 50));

    MainWindow window(&floating);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QSize designed[] = {{720, 657}, {555, 657}, {1113, 657}, {500, 400}, {555, 657}, {1113, 657}};
    for (int page : {0, 2, 3, 5, 1, 4, 0}) {
        window.tabs()->setCurrentIndex(page);
        const QSize wanted = designed[page].boundedTo(screenArea().size());
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.frameGeometry().size() == wanted; }, 5000))
            << "page " << page << ": " << window.frameGeometry().width() << " x "
            << window.frameGeometry().height();
        EXPECT_TRUE(screenArea().contains(window.frameGeometry())) << "page " << page;
        // No page scrolls sideways: the pages wider than the screen (the links and channel pages) lay
        // themselves out to the width there is.
        const auto* scroll = qobject_cast<QScrollArea*>(window.tabs()->currentWidget());
        ASSERT_NE(scroll, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return scroll->horizontalScrollBar()->maximum() == 0; }, 5000))
            << "page " << page;
    }

    // Widened by the user to the screen, page 0 shows the AI assistant beside the calculators, its
    // "生成" button in view.
    window.tabs()->setCurrentIndex(0);
    window.resize(1024, 657);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.width() == 1024; }, 5000));
    reachable(window, "按钮16");

    // The channel page's buttons stand in its lower right corner: narrowed to the screen, the page
    // keeps them in view.
    window.tabs()->setCurrentIndex(5);
    auto* scroll = qobject_cast<QScrollArea*>(window.tabs()->currentWidget());
    for (const char* name : {"按钮19", "按钮20"}) {
        auto* button = window.findChild<QPushButton*>(QString::fromUtf8(name));
        ASSERT_NE(button, nullptr) << name;
        const auto inView = [&] {
            return scroll->viewport()->rect().contains(
                QRect(button->mapTo(scroll->viewport(), QPoint(0, 0)), button->size()));
        };
        EXPECT_TRUE(QTest::qWaitFor(inView, 5000)) << name;
        const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
        EXPECT_TRUE(screenArea().contains(onScreen)) << name;
    }
}

TEST(ShellOnASmallScreen, TheSettingsWindowOpensWholeWithItsButtonsInReach) {
    TemporaryDirectory home;
    FloatingWindow floating;
    floating.setServiceSettingsFile(home.path() / std::filesystem::path(u8"服务设置.ini"));
    floating.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&floating));
    bool checked = false;
    QTimer::singleShot(0, &floating, [&] {
        ASSERT_TRUE(QTest::qWaitFor(
            [] { return qobject_cast<ServiceSettingsDialog*>(QApplication::activeModalWidget()); }, 10000));
        auto* dialog = qobject_cast<ServiceSettingsDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        EXPECT_TRUE(screenArea().contains(dialog->frameGeometry()))
            << dialog->frameGeometry().width() << " x " << dialog->frameGeometry().height();
        auto* list = dialog->findChild<QScrollArea*>(QStringLiteral("设置列表"));
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return list->horizontalScrollBar()->maximum() == 0; }, 5000));
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        for (const QAbstractButton* button : buttons->buttons()) {
            const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
            EXPECT_TRUE(screenArea().contains(onScreen)) << button->text().toStdString();
        }
        checked = true;
        dialog->reject();
    });
    floating.openServiceSettings();
    EXPECT_TRUE(checked);
}

} // namespace
