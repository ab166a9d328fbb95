#include "app/shell/main_window.h"

#include "app/shell/screen_fit.h"

#include "tools/ai/ui/ai_panel.h"
#include "tools/calculators/ui/calculators_panel.h"
#include "tools/channel_qr/ui/channel_qr_panel.h"
#include "tools/decoration/ui/decoration_panel.h"
#include "tools/links/ui/links_panel.h"
#include "tools/links/ui/share_link_panel.h"
#include "tools/tracking/ui/tracking_panel.h"
#include "ui/designed_group_box.h"
#include "ui/idle_work.h"
#include "ui/side_by_side_layout.h"
#include "ui/widgets.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The window size of each page decides how much of it shows (page 0 at 720 pixels shows only the
// calculators). Some pages still place their contents at fixed positions inside their group boxes.
constexpr int kPageBoxTop = 4;
constexpr int kPageBoxHeight = 598;
// The widest pages show everything; the share-link page widens to it on request.
constexpr int kFullWidth = 1113;

// Each page sits in a scroll area: on a screen too small for the page's window size, the window stays
// on the screen and what does not fit can be scrolled to. At the designed size nothing scrolls.
QWidget* addPage(QTabWidget* tabs, const QString& caption) {
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* page = new QWidget;
    scroll->setWidget(page);
    tabs->addTab(scroll, caption);
    return page;
}

QWidget* pageAt(const QTabWidget* tabs, int index) {
    const auto* scroll = qobject_cast<const QScrollArea*>(tabs->widget(index));
    return scroll ? scroll->widget() : nullptr;
}

// The tabs' side padding at their designed look, and the least that still leaves the captions room.
constexpr int kTabPadding = 14;
constexpr int kLeastTabPadding = 2;
// What a tab adds beside its caption and padding: its two borders and the gap to the next tab (the skin).
constexpr int kTabChrome = 4;

// The side padding that lets every caption show whole in a tab bar `width` pixels wide: narrow pages
// would otherwise hide tabs behind scroll arrows.
int tabPaddingFor(const QTabBar* bar, int width) {
    int captions = 0;
    for (int i = 0; i < bar->count(); ++i)
        captions += bar->fontMetrics().horizontalAdvance(bar->tabText(i)) + kTabChrome;
    const int spare = (width - captions) / (2 * std::max(1, bar->count()));
    return std::clamp(spare, kLeastTabPadding, kTabPadding);
}

// Page 0: the calculators, and beside them the AI assistant where the window leaves room for it (at the
// page's own width it does not).
void buildCalculatorsPage(QWidget* page, QWidget* mainWindow) {
    auto* box4 = new QGroupBox(page);
    box4->setObjectName(QStringLiteral("分组框4"));
    auto* fill = new QVBoxLayout(page);
    fill->setContentsMargins(7, kPageBoxTop, 7, 4);
    fill->addWidget(box4);
    auto* beside = new ui::SideBySideLayout(box4, new CalculatorsPanel, new AiPanel(nullptr, mainWindow),
                                            ui::SideBySideLayout::ShowSide::WhenBothFitAtMinimum);
    beside->setContentsMargins(8, 10, 5, 8);
    beside->setSpacing(10);
}

// Page 1: the tracking query, and the empty box beside it where the window is as wide as the design.
void buildTrackingPage(QWidget* page) {
    auto* box1 = new ui::DesignedGroupBox(QStringLiteral("分组框1"), {544, kPageBoxHeight});
    box1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* fill = new QVBoxLayout(box1);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(new TrackingPanel);
    auto* box2 = new ui::DesignedGroupBox(QStringLiteral("分组框2"), {552, kPageBoxHeight});
    auto* beside =
        new ui::SideBySideLayout(page, box1, box2, ui::SideBySideLayout::ShowSide::WhenBothFitAsDesigned);
    beside->setContentsMargins(5, kPageBoxTop, 0, 4);
    beside->setSpacing(4);
}

// A page box whose tool lays itself out: it stands at its designed place and fills the page from there,
// up to `largest` (the room beyond stays empty), so on a small screen it shrinks with the window instead
// of being cut.
QGroupBox* addLaidOutPageBox(QWidget* page, const QString& name, QPoint place, QSize largest) {
    auto* box = new QGroupBox(page);
    box->setObjectName(name);
    box->setMaximumSize(largest);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(box, 1);
    row->addStretch(0);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(place.x(), place.y(), 0, 0);
    layout->setSpacing(0);
    layout->addLayout(row, 1);
    layout->addStretch(0);
    return box;
}

} // namespace

MainWindow::MainWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Varrow电商综合工具箱 V0.1   By：Varrow"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setModal(true);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("选择夹1"));
    m_tabs->setUsesScrollButtons(true);

    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("状态条1"));
    m_statusBar->setSizeGripEnabled(false);
    // Two parts of 554 and 553 pixels; on narrow pages they shrink rather than widen the window.
    for (const int partWidth : {554, 553}) {
        auto* part = new QLabel(m_statusBar);
        part->setMaximumWidth(partWidth);
        part->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        m_statusBar->addWidget(part, partWidth);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_tabs, 1);
    layout->addWidget(m_statusBar);

    buildCalculatorsPage(addPage(m_tabs, QStringLiteral("折扣计算器")), this);
    buildTrackingPage(addPage(m_tabs, QStringLiteral("快递信息查询")));

    new LinksPanel(addPage(m_tabs, QStringLiteral("商品链接生成")));

    m_decorationPage = addPage(m_tabs, QStringLiteral("C店详情编辑"));
    // Placed as the other page boxes are: the designed tops count the tab bar, which the page does not
    // hold (designed at 26, a page box stands at 4).
    m_decoration = new DecorationPanel(
        addLaidOutPageBox(m_decorationPage, QStringLiteral("分组框11"), {9, 31 - 22}, {475, 310}));

    QWidget* sharePage = addPage(m_tabs, QStringLiteral("直播视频下载"));
    auto* sharePanel = new ShareLinkPanel(
        addLaidOutPageBox(sharePage, QStringLiteral("分组框3"), {8, kPageBoxTop}, {545, kPageBoxHeight}));
    connect(sharePanel, &ShareLinkPanel::widenRequested, this,
            [this] { fitOnScreen(this, QSize(kFullWidth, sizeForPage(m_tabs->currentIndex()).height())); });

    QWidget* channelPage = addPage(m_tabs, QStringLiteral("淘系二维码生成"));
    new ChannelQrPanel(addLaidOutPageBox(channelPage, QStringLiteral("分组框14"), {7, kPageBoxTop},
                                         {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX}));

    connect(m_tabs, &QTabWidget::currentChanged, this, &MainWindow::onPageChanged);
    resize(sizeForPage(0)); // fitted to the screen when shown
}

void MainWindow::setVisible(bool visible) {
    if (visible && !isVisible()) {
        QScreen* target = parentWidget() ? parentWidget()->screen() : screen();
        // Placed before the window exists, so that the window system puts the frame, title bar
        // included, where it is asked to; a dialog would centre itself on the small floating window.
        if (!m_opened)
            placeForOpening(this, target, sizeForPage(m_tabs->currentIndex()));
        else if (!isWhollyOn(this, target))
            placeForOpening(this, target, size());
        m_opened = true;
    }
    QDialog::setVisible(visible);
}

MainWindow::~MainWindow() {
    m_decoration->releaseHotkeys();
}

QSize MainWindow::sizeForPage(int index) {
    switch (index) {
    case 0:
        return {720, 657};
    case 1:
    case 4:
        return {555, 657};
    case 2:
    case 5:
        return {kFullWidth, 657};
    case 3:
        return {500, 400};
    default:
        return {};
    }
}

void MainWindow::onPageChanged(int index) {
    if (pageAt(m_tabs, index) == m_decorationPage)
        m_decoration->activateHotkeys();
    applyPageSize(index);
}

void MainWindow::applyPageSize(int index) {
    const QSize size = sizeForPage(index);
    if (!size.isValid())
        return;
    fitOnScreen(this, size);
    updatePageMinimum(index);
}

void MainWindow::updatePageMinimum(int index) {
    QWidget* page = pageAt(m_tabs, index);
    const QSize designed = sizeForPage(index);
    // Laid-out pages (the first two, the links, decoration, share-link and channel pages) ask for what
    // they need through their layouts: they scroll only where the window is smaller than that. The others
    // place theirs at fixed positions and scroll to them.
    if (!page || page->layout() || !designed.isValid() || !m_chrome.isValid())
        return;
    // At its designed size a page shows exactly its designed part (page 0 leaves the AI assistant
    // beyond the edge); a window the screen makes smaller scrolls to that part.
    QSize minimum = designed - m_chrome;
    // Widened past that, the window is to show what lies beyond: all of the page can then be scrolled
    // into view, even where the screen is too narrow to show it at once.
    if (width() > designed.width())
        minimum.setWidth(std::max(minimum.width(), page->childrenRect().right() + 1));
    page->setMinimumSize(minimum);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    updatePageMinimum(m_tabs->currentIndex());
    fitTabCaptions();
}

void MainWindow::fitTabCaptions() {
    QTabBar* bar = m_tabs->tabBar();
    const int padding = tabPaddingFor(bar, m_tabs->width() - 2);
    if (padding == m_tabPadding)
        return;
    m_tabPadding = padding;
    bar->setStyleSheet(
        QStringLiteral("QTabBar::tab { padding-left: %1px; padding-right: %1px; }").arg(padding));
    // The tab widget lays its bar out again at once, not after the page has been drawn with arrows.
    QEvent relayout(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(m_tabs, &relayout);
}

void MainWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Tab bar, status bar and margins: what the window adds around a page; the same for every page.
    if (!m_chrome.isValid()) {
        m_chrome = size() - m_tabs->currentWidget()->size();
        // The widest pages grow the window's buffer: grown ahead, while the user only looks, switching
        // to them repaints without making a new one.
        ui::runWhenUserIdle(this, std::chrono::milliseconds(300), [this] {
            ui::reserveWindowBuffer(this, sizeForPage(2).boundedTo(screen()->availableGeometry().size()));
        });
    }
    updatePageMinimum(m_tabs->currentIndex());
    // Reopened on the decoration page: F7 and F8 are the decoration's again.
    if (pageAt(m_tabs, m_tabs->currentIndex()) == m_decorationPage)
        m_decoration->activateHotkeys();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    m_decoration->releaseHotkeys();
    QDialog::closeEvent(event);
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    // A dialog closes on Escape; a stray key press must not throw away the user's work.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void MainWindow::done(int result) {
    m_decoration->releaseHotkeys();
    QDialog::done(result);
}
