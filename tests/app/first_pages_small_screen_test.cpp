// The first two pages (calculators with the AI assistant, tracking) on a 1024 x 768 screen, at their
// designed window size and widened to the whole screen: every main control lies in view, and nothing is
// reached by scrolling sideways. Run offscreen, and on a real X server under a real window manager.
#include "app/shell/main_window.h"

#include "real_desktop.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

QRect screenArea() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

QScrollArea* currentPage(MainWindow& window) {
    return qobject_cast<QScrollArea*>(window.tabs()->currentWidget());
}

// The control is shown, whole, inside the page's view and on the screen.
void expectInView(MainWindow& window, const char* name) {
    auto* control = window.findChild<QWidget*>(QString::fromUtf8(name));
    ASSERT_NE(control, nullptr) << name;
    EXPECT_TRUE(control->isVisible()) << name;
    const QWidget* viewport = currentPage(window)->viewport();
    const QRect inView(control->mapTo(viewport, QPoint(0, 0)), control->size());
    EXPECT_TRUE(viewport->rect().contains(inView)) << name;
    const QRect onScreen(control->mapToGlobal(QPoint(0, 0)), control->size());
    EXPECT_TRUE(screenArea().contains(onScreen)) << name;
}

// Once the page is laid out for the window's size (a loaded machine may take a while), it has nothing
// to scroll.
void expectNoScrolling(MainWindow& window) {
    const QScrollArea* page = currentPage(window);
    const bool settled = QTest::qWaitFor(
        [&] {
            return page->horizontalScrollBar()->maximum() == 0 && page->verticalScrollBar()->maximum() == 0;
        },
        5000);
    EXPECT_TRUE(settled) << "page " << window.tabs()->currentIndex();
    EXPECT_EQ(page->horizontalScrollBar()->maximum(), 0) << "page " << window.tabs()->currentIndex();
    EXPECT_EQ(page->verticalScrollBar()->maximum(), 0) << "page " << window.tabs()->currentIndex();
}

const std::vector<const char*> kCalculatorControls{
    "编辑框13", "编辑框14", "编辑框15", "编辑框16", "按钮8",    "按钮9",    "编辑框9",
    "编辑框8",  "编辑框6",  "编辑框7",  "按钮4",    "按钮5",    "编辑框12", "编辑框11",
    "编辑框10", "按钮6",    "按钮7",    "编辑框17", "编辑框28", "编辑框18", "编辑框27",
    "编辑框19", "编辑框26", "编辑框20", "编辑框25", "编辑框24", "编辑框32", "编辑框33",
    "选择框4",  "选择框1",  "选择框3",  "选择框2",  "编辑框23", "按钮12",   "按钮13"};
// Each page of the AI assistant: its input box, its button and its output box.
const std::vector<std::vector<const char*>> kAssistantControls{{"编辑框35", "按钮16", "编辑框36"},
                                                               {"编辑框37", "按钮17", "编辑框38"},
                                                               {"编辑框39", "按钮18", "编辑框40"}};
const std::vector<const char*> kTrackingControls{"编辑框1", "按钮1",  "单选框6",
                                                 "单选框7", "标签48", "编辑框2"};

// Widens the window to the whole width of the screen, as a seller maximising it would.
void widenToScreen(MainWindow& window) {
    const QMargins frame(window.geometry().left() - window.frameGeometry().left(),
                         window.geometry().top() - window.frameGeometry().top(),
                         window.frameGeometry().right() - window.geometry().right(),
                         window.frameGeometry().bottom() - window.geometry().bottom());
    const int width = screenArea().width() - frame.left() - frame.right();
    window.move(screenArea().topLeft());
    window.resize(width, window.height());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.width() == width; }, 5000)) << window.width();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screenArea().contains(window.frameGeometry()); }, 5000));
}

TEST(FirstPagesOnASmallScreen, EveryMainControlIsInViewWithoutScrollingSideways) {
    std::unique_ptr<WindowManager> manager;
    if (QGuiApplication::platformName() == QStringLiteral("xcb")) {
        auto started = WindowManager::start();
        ASSERT_TRUE(started.has_value()) << started.error();
        manager = std::move(*started);
    }
    ASSERT_EQ(screenArea().size(), QSize(1024, 768));

    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    if (manager) {
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return window.frameGeometry().top() < window.geometry().top(); }, 5000))
            << "the window manager gives the window a title bar";
    }
    auto* assistant = window.findChild<QGroupBox*>(QStringLiteral("分组框13"));
    auto* assistantPages = window.findChild<QTabWidget*>(QStringLiteral("选择夹2"));
    ASSERT_NE(assistant, nullptr);
    ASSERT_NE(assistantPages, nullptr);

    // As designed, 720 pixels wide: the calculators, and the assistant beyond the edge.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.size() == QSize(720, 657); }, 5000)) << window.width();
    expectNoScrolling(window);
    for (const char* name : kCalculatorControls)
        expectInView(window, name);
    EXPECT_FALSE(assistant->isVisible());

    window.tabs()->setCurrentIndex(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.size() == QSize(555, 657); }, 5000)) << window.width();
    expectNoScrolling(window);
    for (const char* name : kTrackingControls)
        expectInView(window, name);

    // As wide as the screen: the assistant shows beside the calculators, every page of it whole.
    window.tabs()->setCurrentIndex(0);
    widenToScreen(window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return assistant->isVisible(); }, 5000)) << "the assistant beside";
    expectNoScrolling(window);
    for (const char* name : kCalculatorControls)
        expectInView(window, name);
    for (int page = 0; page < assistantPages->count(); ++page) {
        assistantPages->setCurrentIndex(page);
        QCoreApplication::processEvents();
        for (const char* name : kAssistantControls[static_cast<std::size_t>(page)])
            expectInView(window, name);
        EXPECT_FALSE(assistantPages->tabBar()->tabRect(page).isEmpty());
    }
    const QRect tabs = assistantPages->tabBar()->geometry();
    EXPECT_LE(assistantPages->tabBar()->tabRect(2).right(), tabs.width()) << "all three captions in view";

    window.tabs()->setCurrentIndex(1);
    widenToScreen(window);
    expectNoScrolling(window);
    for (const char* name : kTrackingControls)
        expectInView(window, name);
}

} // namespace
