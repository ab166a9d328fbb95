/*
 * Tests the shell's windows through their widgets, found by object name: the main window's title,
 * tabs and group boxes, the size each page gives it, and how its pages scroll. It also covers the
 * skin's style, the floating window's placement, balloon tip, menu and double-click, and the
 * screen-fit helper. The last tests cover the UI job helpers: LatestJob's overtaking,
 * runInBackground handing results or failures back on the UI thread, and showMessage's caption.
 * Each test builds its own windows, and the skin tests clear the application's style sheet at the
 * end so later tests do not run under the skin's sheet.
 */
#include "app/shell/floating_window.h"
#include "app/shell/main_window.h"
#include "app/shell/screen_fit.h"
#include "app/shell/skin.h"
#include "background_jobs.h"
#include "message_recorder.h"
#include "shown_balloon_tip.h"
#include "temporary_directory.h"
#include "tools/links/ui/links_panel.h"
#include "ui/background_job.h"
#include "ui/latest_job.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

TEST(MainWindowTest, TitleTabsAndNames) {
    MainWindow window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Varrow电商综合工具箱 V0.1   By：Varrow"));
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    // The tab widget must be found by its object name and must also be the object tabs() returns,
    // so the later tests can drive the pages through tabs().
    QTabWidget* tabs = window.findChild<QTabWidget*>(QStringLiteral("选择夹1"));
    ASSERT_EQ(tabs, window.tabs());
    const QStringList captions{QStringLiteral("折扣计算器"),   QStringLiteral("快递信息查询"),
                               QStringLiteral("商品链接生成"), QStringLiteral("C店详情编辑"),
                               QStringLiteral("直播视频下载"), QStringLiteral("淘系二维码生成")};
    ASSERT_EQ(tabs->count(), captions.size());
    // Captions are compared in order, so moving a page fails here; it would also shift the page
    // indexes that the size and share-page tests below depend on.
    for (int i = 0; i < tabs->count(); ++i)
        EXPECT_EQ(tabs->tabText(i), captions[i]);
    EXPECT_NE(window.findChild<QStatusBar*>(QStringLiteral("状态条1")), nullptr);
    // The names are UTF-8 literals converted with fromUtf8, and a missing box reports its own
    // name.
    for (const char* name : {"分组框4", "分组框13", "分组框1", "分组框2", "分组框11", "分组框3", "分组框14"})
        EXPECT_NE(window.findChild<QGroupBox*>(QString::fromUtf8(name)), nullptr) << name;
}

TEST(MainWindowTest, PageChangesSetTheWindowSize) {
    MainWindow window;
    window.show();
    // Right after show the window has page 0's size, the same size the page-0 case below expects.
    EXPECT_EQ(window.size(), QSize(720, 657));
    struct Case {
        int page;
        QSize size;
    };
    // The cases start on page 3 so the first change really resizes: 720 x 657 shrinks to 500 x
    // 400, and page 0 then grows it back. Pages 1 and 4 are 555 wide, pages 2 and 5 are 1113 wide,
    // and every page except 3 keeps the height of 657.
    for (const Case& c : {Case{3, {500, 400}}, Case{0, {720, 657}}, Case{1, {555, 657}}, Case{2, {1113, 657}},
                          Case{4, {555, 657}}, Case{5, {1113, 657}}}) {
        window.tabs()->setCurrentIndex(c.page);
        EXPECT_EQ(window.size(), c.size) << "page " << c.page;
    }
    // The position is read after several resizes; going back to page 0 changes the size again, and
    // the position must not change.
    const QPoint position = window.pos();
    window.tabs()->setCurrentIndex(0);
    EXPECT_EQ(window.pos(), position) << "a page change keeps the position";
}

// With the program's own look, as its users see it: every caption whole, on the narrowest pages too.
TEST(MainWindowTest, AllSixTabCaptionsShowOnEveryPageWithoutScrollArrows) {
    // The skin is applied before the window is built, so the tab bar is laid out under it.
    applySkin(*qApp);
    MainWindow window;
    window.show();
    for (int page = 0; page < window.tabs()->count(); ++page) {
        window.tabs()->setCurrentIndex(page);
        const QTabBar* bar = window.tabs()->tabBar();
        // A tab bar's scroll arrows are QToolButton children, so any visible one means the
        // captions did not fit.
        for (const QToolButton* arrow : bar->findChildren<QToolButton*>())
            EXPECT_FALSE(arrow->isVisible()) << "page " << page;
        for (int tab = 0; tab < bar->count(); ++tab) {
            const QRect shown = bar->tabRect(tab);
            EXPECT_TRUE(bar->rect().contains(shown)) << "page " << page << ", tab " << tab;
            // Each tab must be at least as wide as its caption's text advance, so no caption is
            // cut short.
            EXPECT_GE(shown.width(), bar->fontMetrics().horizontalAdvance(bar->tabText(tab)))
                << "page " << page << ", tab " << tab;
        }
    }
    qApp->setStyleSheet({});
}

// File lists ask the application's style for their icons anew each time; the skin's style hands back the
// icon it decoded the first time, so that making the import's file dialog fits in a frame.
TEST(SkinTest, TheApplicationsStyleKeepsEachStandardIcon) {
    applySkin(*qApp);
    for (const QStyle::StandardPixmap icon :
         {QStyle::SP_DirIcon, QStyle::SP_FileIcon, QStyle::SP_DialogOkButton}) {
        const QIcon first = QApplication::style()->standardIcon(icon);
        EXPECT_FALSE(first.isNull()) << icon;
        // An equal cacheKey means the same icon data came back, not a freshly decoded copy.
        EXPECT_EQ(QApplication::style()->standardIcon(icon).cacheKey(), first.cacheKey()) << icon;
    }
    qApp->setStyleSheet({});
}

TEST(MainWindowTest, AtTheDesignedSizeNoPageScrolls) {
    MainWindow window;
    window.show();
    for (int page = 0; page < window.tabs()->count(); ++page) {
        window.tabs()->setCurrentIndex(page);
        // Every page sits in a QScrollArea, and a scroll-bar maximum of 0 means the page's content
        // fits its viewport in that direction.
        const auto* scroll = qobject_cast<QScrollArea*>(window.tabs()->currentWidget());
        ASSERT_NE(scroll, nullptr);
        EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0) << "page " << page;
        EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << "page " << page;
    }
}

TEST(MainWindowTest, WidenedPastItsDesignAPageShowsWhatLiesBeyondWithoutScrolling) {
    MainWindow window;
    window.show();
    // 1113 is the widest page size from the size test, applied here to page 0, whose own design is
    // 720 x 657.
    window.resize(1113, 657);
    const auto* scroll = qobject_cast<QScrollArea*>(window.tabs()->currentWidget());
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);
    auto* assistant = window.findChild<QGroupBox*>(QStringLiteral("分组框13"));
    ASSERT_NE(assistant, nullptr);
    // The group box's rectangle is mapped into the viewport's coordinates, so containment shows it
    // is laid out inside the visible part, not placed past it.
    const QRect shown(assistant->mapTo(scroll->viewport(), QPoint(0, 0)), assistant->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(shown));
}

TEST(MainWindowTest, PlayOnTheSharePageWidensTheWindowAndKeepsItsHeight) {
    MainWindow window;
    window.show();
    // Page 4 on its own is 555 x 657; the click must take it to the 1113 width of pages 2 and 5
    // and keep the height.
    window.tabs()->setCurrentIndex(4);
    auto* play = window.findChild<QPushButton*>(QStringLiteral("按钮3"));
    ASSERT_NE(play, nullptr);
    QTest::mouseClick(play, Qt::LeftButton);
    EXPECT_EQ(window.size(), QSize(1113, 657));
}

TEST(MainWindowTest, EscapeDoesNotCloseTheWindow) {
    MainWindow window;
    window.show();
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());
}

TEST(FloatingWindowTest, StandsAsSpecifiedWhereItFitsAndJustInsideTheScreenWhereNot) {
    struct Case {
        const char* name;
        QRect screen;
        QRect available;
        QPoint place;
    };
    // The cases pin down the placement. The window stands 1100 pixels left of the right edge and
    // 50 pixels down, or at the available area's edge where that would fall outside. So 1920 -
    // 1100 = 820, 1366 - 1100 = 266, and 3200 - 1100 = 2100 on the second screen. On the 1024-wide
    // screens 1024 - 1100 is negative, so x is 0, or 48 beside the dock. A 64-pixel top panel
    // moves y from 50 down to 64.
    const Case cases[] = {
        {"Wide", {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, {820, 50}},
        {"Laptop", {0, 0, 1366, 768}, {0, 27, 1366, 741}, {266, 50}},
        {"JustWideEnough", {0, 0, 1100, 800}, {0, 0, 1100, 800}, {0, 50}},
        {"Narrow", {0, 0, 1024, 768}, {0, 0, 1024, 768}, {0, 50}},
        {"NarrowWithLeftDock", {0, 0, 1024, 768}, {48, 0, 976, 768}, {48, 50}},
        {"TallTopPanel", {0, 0, 1920, 1080}, {0, 64, 1920, 1016}, {820, 64}},
        {"SecondScreen", {1920, 0, 1280, 1024}, {1920, 0, 1280, 1024}, {2100, 50}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatingWindow::placeFor(c.screen, c.available), c.place) << c.name;

    FloatingWindow floating; // on this test's 1920 x 1080 screen
    EXPECT_EQ(floating.pos(), QPoint(820, 50));
}

TEST(ScreenFitTest, AFrameMovesJustFarEnoughOrKeepsItsTopLeftInside) {
    const QRect area(0, 0, 1024, 768);
    EXPECT_EQ(keptInside({100, 100, 720, 657}, area), QPoint(100, 100));
    // 400 + 720 = 1120 runs past 1024 by 96, so the frame moves left to 304 and keeps its y.
    EXPECT_EQ(keptInside({400, 100, 720, 657}, area), QPoint(304, 100));
    EXPECT_EQ(keptInside({-30, -10, 500, 400}, area), QPoint(0, 0));
    // A frame 1113 x 800 cannot fit in 1024 x 768, so its top-left is held at the area's top-left
    // rather than moved left and up by the overflow, which would put the title bar off screen.
    EXPECT_EQ(keptInside({300, 300, 1113, 800}, area), QPoint(0, 0))
        << "too large: the title bar stays inside";
}

TEST(FloatingWindowTest, DoubleClickRunsMainWindowAndComesBack) {
    FloatingWindow floating;
    floating.show();
    EXPECT_TRUE(floating.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(floating.toolTip(), QStringLiteral("我在这儿噢！双击打开主程序，右键可以退出程序 "));
    bool wasHiddenWhileOpen = false;
    int runs = 0;
    // The runner stands in for running the main window; it records whether the floating window was
    // already hidden when it ran.
    floating.setMainWindowRunner([&] {
        ++runs;
        wasHiddenWhileOpen = !floating.isVisible();
    });
    QWidget* picture = floating.findChild<QWidget*>(QStringLiteral("图片框1"));
    ASSERT_NE(picture, nullptr);
    // The double-click goes to the picture child, not to the floating window itself.
    QTest::mouseDClick(picture, Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(wasHiddenWhileOpen);
    // After the runner returns, the floating window must be shown again.
    EXPECT_TRUE(floating.isVisible());
}

// The tip tells the user to double-click the window's picture: it points at the window from above and
// never covers it; where the screen has no room above, it stands below. A click puts it away.
TEST(FloatingWindowTest, BalloonTipStandsClearOfTheWindowOnTheScreenAndGoesAtAClick) {
    FloatingWindow floating;
    floating.setMainWindowRunner([] {});
    floating.show();
    // Waiting for exposure makes the screen and frame geometry real before the window is moved.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&floating));
    QWidget* picture = floating.findChild<QWidget*>(QStringLiteral("图片框1"));
    ASSERT_NE(picture, nullptr);
    const QRect available = floating.screen()->availableGeometry();
    // QRect::bottomRight is the last pixel inside the area, so this point lies 49 pixels in from
    // the last column and the last row.
    const QPoint lowestRight = available.bottomRight() - QPoint(49, 49);
    enum class Stands { PointingAtTheWindow, Above, Below };
    struct Case {
        const char* name;
        QPoint place;
        Stands stands;
    };
    const Case cases[] = {
        {"AsPlaced", floating.pos(), Stands::PointingAtTheWindow},
        {"AtTheTop", {floating.x(), available.top()}, Stands::Below},
        {"TopLeftCorner", available.topLeft(), Stands::Below},
        {"TopRightCorner", {lowestRight.x(), available.top()}, Stands::Below},
        {"RightEdge", {lowestRight.x(), available.center().y()}, Stands::Above}, // moved left to fit
        {"BottomLeftCorner", {available.left(), lowestRight.y()}, Stands::PointingAtTheWindow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        floating.move(c.place);
        // On a real platform a move is applied later, so the test waits until the frame's top-left
        // reaches the requested place.
        ASSERT_TRUE(QTest::qWaitFor([&] { return floating.frameGeometry().topLeft() == c.place; }, 5000));
        floating.showBalloonTip();
        const QWidget* tip = nullptr;
        // The tip appears asynchronously; the lambda stores the widget it finds in tip.
        ASSERT_TRUE(QTest::qWaitFor([&] { return (tip = shownBalloonTip()) != nullptr; }, 5000));
        const QRect window = floating.frameGeometry();
        const QRect shown = tip->frameGeometry();
        SCOPED_TRACE("tip at " + std::to_string(shown.x()) + ", " + std::to_string(shown.y()));
        EXPECT_FALSE(shown.intersects(window));
        EXPECT_TRUE(available.contains(shown));
        if (c.stands == Stands::Below) {
            EXPECT_GT(shown.top(), window.bottom());
        } else {
            EXPECT_LT(shown.bottom(), window.top());
        }
        if (c.stands == Stands::PointingAtTheWindow) {
            // For example, a window at 820, 50 puts the tip's bottom-left at 840, 45.
            EXPECT_EQ(shown.bottomLeft(), window.topLeft() + QPoint(20, -5));
        }

        QTest::mouseClick(picture, Qt::LeftButton);
        // Waiting until the tip is gone keeps the next case from finding this case's tip.
        EXPECT_TRUE(QTest::qWaitFor([] { return shownBalloonTip() == nullptr; }, 5000));
    }
}

TEST(FloatingWindowTest, MenuOpensMainWindowOrQuits) {
    FloatingWindow floating;
    floating.show();
    int runs = 0;
    floating.setMainWindowRunner([&] { ++runs; });
    QSignalSpy quit(&floating, &FloatingWindow::quitRequested);
    // The actions are triggered directly, without the menu being shown; their order is fixed as
    // checked here.
    const QList<QAction*> actions = floating.popupMenu()->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("打开主界面"));
    EXPECT_EQ(actions[1]->text(), QStringLiteral("服务设置")); // tested with its window
    EXPECT_EQ(actions[2]->text(), QStringLiteral("关闭程序"));
    actions[0]->trigger();
    EXPECT_EQ(runs, 1);
    actions[2]->trigger();
    EXPECT_EQ(quit.count(), 1);
}

// Closing the main window only hides it: the imported list, what was typed and the page stay for the
// next opening in the same run. Runs the real main window modally, as the floating window does.
TEST(FloatingWindowTest, ReopenedMainWindowShowsTheWorkAsItWasLeft) {
    TemporaryDirectory files;
    // Two IDs with CRLF line ends, read by the import through the replaced file chooser below.
    const std::filesystem::path ids = files.write("ids.txt", "3512345678\r\n3512345679\r\n");
    FloatingWindow floating;
    floating.show();
    // The floating window keeps one main window as its child; the count of MainWindow children at
    // the end checks that the same one is reused.
    MainWindow* window = floating.mainWindow();
    auto* links = window->findChild<LinksPanel*>();
    ASSERT_NE(links, nullptr);
    // The chooser is replaced so the import reads the temporary file without showing a dialog.
    links->setOpenFileChooser(
        [&](QWidget*, const QString&, const QString&) { return QString::fromStdString(ids.string()); });
    auto* list = window->findChild<QAbstractItemView*>(QStringLiteral("超级列表框1"));
    auto* threshold = window->findChild<QLineEdit*>(QStringLiteral("编辑框28"));
    ASSERT_NE(list, nullptr);
    ASSERT_NE(threshold, nullptr);

    // Runs `work` once the modal window shows, then closes it with its title bar's close.
    const auto openAndThen = [&](const std::function<void()>& work) {
        // The timer is queued before openMainWindow because that call runs the window modally and
        // returns only after it closes; the zero timer fires inside that modal run, once it has
        // begun.
        QTimer::singleShot(0, window, [&] {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
            EXPECT_FALSE(floating.isVisible());
            work();
            window->close();
        });
        floating.openMainWindow();
    };
    openAndThen([&] {
        threshold->setText(QStringLiteral("12345"));
        window->tabs()->setCurrentIndex(2);
        window->findChild<QRadioButton*>(QStringLiteral("单选框2"))->setChecked(true);
        QSignalSpy imported(links, &LinksPanel::importFinished);
        links->importIds();
        // The import finishes in the background; importFinished is awaited for up to 10 seconds
        // before the rows are counted.
        ASSERT_TRUE(imported.wait(10000));
        ASSERT_EQ(list->model()->rowCount(), 2);
    });
    // After the close the floating window is back and the main window is hidden, not destroyed.
    EXPECT_TRUE(floating.isVisible());
    EXPECT_FALSE(window->isVisible());

    openAndThen([&] {
        EXPECT_EQ(threshold->text(), QStringLiteral("12345"));
        EXPECT_EQ(window->tabs()->currentIndex(), 2);
        EXPECT_EQ(list->model()->rowCount(), 2);
    });
    EXPECT_EQ(floating.findChildren<MainWindow*>().size(), 1) << "one main window for the whole run";
}

TEST(LatestJobTest, StartingOrDroppingOvertakesEveryEarlierJob) {
    std::function<bool()> secondOvertaken;
    {
        ui::LatestJob jobs;
        const auto first = jobs.start();
        // overtaken returns a callable that a worker keeps; unlike isLatest, it needs no reference
        // to the LatestJob.
        const auto firstOvertaken = jobs.overtaken(first);
        EXPECT_TRUE(jobs.isLatest(first));
        EXPECT_FALSE(firstOvertaken());
        const auto second = jobs.start();
        EXPECT_FALSE(jobs.isLatest(first));
        EXPECT_TRUE(firstOvertaken());
        EXPECT_TRUE(jobs.isLatest(second));
        secondOvertaken = jobs.overtaken(second);
        EXPECT_FALSE(secondOvertaken());
        // dropAll overtakes the latest job as well, so no token stays latest.
        jobs.dropAll();
        EXPECT_FALSE(jobs.isLatest(second));
    }
    EXPECT_TRUE(secondOvertaken()) << "a worker may still ask once the panel is gone";
}

TEST(BackgroundJobTest, ResultArrivesOnUiThreadAndNotAfterReceiverIsGone) {
    QObject receiver;
    std::atomic<bool> ranOnWorker{false};
    Qt::HANDLE uiThread = QThread::currentThreadId();
    Qt::HANDLE doneThread = nullptr;
    int result = 0;
    // The job runs on a worker thread; done is delivered on the receiver's thread, which is the UI
    // thread here.
    ui::runInBackground(
        &receiver,
        [&](ui::JobContext&) {
            ranOnWorker = QThread::currentThreadId() != uiThread;
            return 42;
        },
        [&](ui::JobResult<int> value) {
            doneThread = QThread::currentThreadId();
            result = value.value_or(-1);
        });
    // QTRY_COMPARE keeps processing events until the result has been delivered or the wait times
    // out.
    QTRY_COMPARE(result, 42);
    EXPECT_TRUE(ranOnWorker);
    EXPECT_EQ(doneThread, uiThread);

    std::atomic<bool> release{false};
    std::atomic<bool> sawStop{false};
    bool lateDelivery = false;
    auto* doomed = new QObject;
    ui::runInBackground(
        doomed,
        [&](ui::JobContext& context) {
            while (!release)
                std::this_thread::yield();
            sawStop = context.stopRequested();
            return 1;
        },
        [&](ui::JobResult<int>) { lateDelivery = true; });
    // Deleting the receiver before release sets the stop request the job reads, and done is never
    // called for it.
    delete doomed;
    release = true;
    ASSERT_TRUE(settleBackgroundJobs()); // the job has ended and its hand-over has come and gone
    EXPECT_TRUE(sawStop);
    EXPECT_FALSE(lateDelivery);
}

// A job that throws would end the program from its worker thread: its failure reaches `done` instead.
TEST(BackgroundJobTest, AThrowingJobHandsItsFailureToDone) {
    QObject receiver;
    std::vector<ui::JobFailure::Kind> failures;
    ui::runInBackground(
        &receiver, [](ui::JobContext&) -> int { throw std::bad_alloc(); },
        [&](ui::JobResult<int> result) { failures.push_back(result.error().kind); });
    ui::runInBackground(
        &receiver, [](ui::JobContext&) { throw std::runtime_error("disk on fire"); },
        [&](ui::JobResult<void> result) { failures.push_back(result.error().kind); });
    // The two jobs may finish in either order, so the kinds are counted rather than checked by
    // position.
    QTRY_COMPARE(failures.size(), std::size_t{2});
    EXPECT_EQ(std::count(failures.begin(), failures.end(), ui::JobFailure::Kind::OutOfMemory), 1);
    EXPECT_EQ(std::count(failures.begin(), failures.end(), ui::JobFailure::Kind::Unexpected), 1);
}

TEST(MessageBoxTest, EmptyCaptionBecomesInformationCaption) {
    // The recorder captures each showMessage call instead of a box being shown, so the caption and
    // the icon can be read back.
    MessageRecorder recorder;
    ui::showMessage(nullptr, QStringLiteral("没有内容"), {}, ui::MessageIcon::Warning);
    ASSERT_EQ(recorder.messages().size(), 1u);
    EXPECT_EQ(recorder.last().caption, QStringLiteral("信息："));
    EXPECT_EQ(static_cast<int>(recorder.last().icon), 48);
}
