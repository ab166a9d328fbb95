// The links, decoration, share-link and channel-QR pages on a 1024 x 768 screen: every main control lies
// in the visible part of its page, with nothing to scroll sideways. Run on Qt's offscreen platform, and
// on a real X server (Xvfb) under a real window manager (openbox), whose frame takes room of its own.
#include "app/shell/main_window.h"

#include "real_desktop.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

QRect screenArea() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

struct Page {
    int index;
    std::vector<std::string> controls;
};

std::vector<std::string> numbered(const std::string& kind, int first, int last) {
    std::vector<std::string> names;
    for (int number = first; number <= last; ++number)
        names.push_back(kind + std::to_string(number));
    return names;
}

std::vector<std::string> joined(std::vector<std::string> names, const std::vector<std::string>& more) {
    names.insert(names.end(), more.begin(), more.end());
    return names;
}

const std::vector<Page> kPages{
    {2, joined(numbered("单选框", 1, 5), {"透明标签1", "超级列表框1"})},
    {3, {"标签34", "编辑框21", "编辑框22", "编辑框29", "标签41", "按钮10", "按钮11"}},
    {4, {"编辑框3", "按钮2", "编辑框4", "按钮3", "编辑框5"}},
    {5, joined(numbered("图片框", 1, 10), {"编辑框41", "按钮19", "按钮20"})},
};

QScrollArea* currentScroll(const MainWindow& window) {
    return qobject_cast<QScrollArea*>(window.tabs()->currentWidget());
}

// Where `control` does not show whole: outside its page's view or off the screen; "" when it shows.
std::string whereCut(const MainWindow& window, const std::string& name) {
    const QWidget* control = window.findChild<QWidget*>(QString::fromStdString(name));
    if (!control)
        return name + " is missing";
    const QScrollArea* scroll = currentScroll(window);
    if (!scroll->isAncestorOf(control))
        return name + " is not on the current page";
    const QRect inView(control->mapTo(scroll->viewport(), QPoint(0, 0)), control->size());
    if (!control->isVisible() || !scroll->viewport()->rect().contains(inView))
        return name + " lies outside the page's view";
    if (!screenArea().contains(QRect(control->mapToGlobal(QPoint(0, 0)), control->size())))
        return name + " lies off the screen";
    return {};
}

std::string firstCut(const MainWindow& window, const Page& page) {
    for (const std::string& name : page.controls)
        if (const std::string cut = whereCut(window, name); !cut.empty())
            return cut;
    return {};
}

class ToolPagesOnASmallScreen : public testing::Test {
protected:
    // One window manager for all the cases: openbox started again on the same display does not
    // always take over before the next window maps.
    static void SetUpTestSuite() {
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            return;
        auto started = WindowManager::start();
        if (started)
            s_manager = std::move(*started);
        else
            s_managerError = started.error();
    }
    static void TearDownTestSuite() { s_manager.reset(); }

    void SetUp() override {
        if (QGuiApplication::platformName() == QStringLiteral("xcb")) {
            ASSERT_TRUE(s_manager) << s_managerError;
        }
        ASSERT_EQ(screenArea().size(), QSize(1024, 768));
        m_window = std::make_unique<MainWindow>();
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        if (s_manager) {
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return m_window->frameGeometry().top() < m_window->geometry().top(); }, 5000))
                << "the window manager gives the window a title bar";
        }
    }

    void showPage(int index) {
        m_window->tabs()->setCurrentIndex(index);
        // The window resizes to the page (as far as the screen holds it) and the page lays itself out.
        const auto settled = [&] {
            return screenArea().contains(m_window->frameGeometry()) &&
                   firstCut(*m_window, pageAt(index)).empty();
        };
        (void)QTest::qWaitFor(settled, 5000);
    }

    static const Page& pageAt(int index) {
        for (const Page& page : kPages)
            if (page.index == index)
                return page;
        return kPages.front();
    }

    static inline std::unique_ptr<WindowManager> s_manager; // on a real X server only
    static inline std::string s_managerError;
    std::unique_ptr<MainWindow> m_window;
};

TEST_F(ToolPagesOnASmallScreen, MainControlsLieInTheVisibleAreaWithoutScrollingSideways) {
    for (const Page& page : kPages) {
        SCOPED_TRACE("page " + std::to_string(page.index));
        showPage(page.index);
        EXPECT_TRUE(screenArea().contains(m_window->frameGeometry()));
        EXPECT_EQ(firstCut(*m_window, page), "");
        EXPECT_EQ(currentScroll(*m_window)->horizontalScrollBar()->maximum(), 0);
    }
}

// The ten codes shrink to what the screen leaves, square and no smaller than 120 pixels; the ID box and
// the buttons keep their sizes.
TEST_F(ToolPagesOnASmallScreen, TheChannelCodesShrinkSquare) {
    showPage(5);
    for (int box = 1; box <= 10; ++box) {
        const auto* picture = m_window->findChild<QLabel*>(QStringLiteral("图片框%1").arg(box));
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->width(), picture->height()) << box;
        EXPECT_GE(picture->width(), 120) << box;
        EXPECT_LT(picture->width(), 200) << box << ": the screen is narrower than the design";
    }
    for (const char* button : {"按钮19", "按钮20"})
        EXPECT_EQ(m_window->findChild<QPushButton*>(QString::fromUtf8(button))->size(), QSize(120, 40));
}

// "播放" widens the window as far as the screen goes; the share-link page keeps its designed width and the
// room beyond stays empty.
TEST_F(ToolPagesOnASmallScreen, PlayWidensTheWindowToTheScreen) {
    showPage(4);
    QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("按钮3")), Qt::LeftButton);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return m_window->frameGeometry().width() == screenArea().width(); }, 5000));
    EXPECT_TRUE(screenArea().contains(m_window->frameGeometry()));
    EXPECT_EQ(m_window->findChild<QWidget*>(QStringLiteral("分组框3"))->width(), 545);
    EXPECT_EQ(firstCut(*m_window, pageAt(4)), "");
}

} // namespace
