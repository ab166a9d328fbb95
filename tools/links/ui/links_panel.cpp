#include "tools/links/ui/links_panel.h"

#include "net/service_messages.h"
#include "platform/file_messages.h"
#include "platform/run_directory.h"
#include "platform/utf8_path.h"
#include "tools/links/id_import.h"
#include "tools/links/link_messages.h"
#include "tools/links/link_workbook.h"
#include "tools/links/ui/link_list_model.h"
#include "ui/background_job.h"
#include "ui/file_dialog.h"
#include "ui/idle_work.h"
#include "ui/message_box.h"
#include "ui/setting_message.h"
#include "ui/uniform_rows_view.h"
#include "ui/widgets.h"

#include <QButtonGroup>
#include <QDropEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

#include <array>
#include <expected>
#include <utility>

namespace {

struct MarketplaceChoice {
    links::Marketplace marketplace;
    const char16_t* name;   // form name of the radio button
    const char16_t* label;  // its caption
    const char16_t* status; // the status text an import shows
};

constexpr std::array kChoices{
    MarketplaceChoice{links::Marketplace::Douyin, u"单选框1", u"抖店地址", u"当前生成地址为抖店地址"},
    MarketplaceChoice{links::Marketplace::Taobao, u"单选框2", u"淘宝地址", u"当前生成地址为淘宝地址"},
    MarketplaceChoice{links::Marketplace::Pinduoduo, u"单选框3", u"拼多多地址", u"当前生成地址为拼多多地址"},
    MarketplaceChoice{links::Marketplace::Jd, u"单选框4", u"京东地址", u"当前生成地址为京东地址"},
    MarketplaceChoice{links::Marketplace::Alibaba1688, u"单选框5", u"1688地址", u"当前生成地址为1688地址"},
};

const QString kInitialStatus = QStringLiteral("先勾选要生成的地址选项，再导入ID");

using ui::fromPath;
using ui::fromUtf8;
using ui::toPath;

// The one local file a drag carries, or nothing: several files, or anything else, are not an ID file.
std::optional<QString> droppedFile(const QMimeData* data) {
    if (!data || !data->hasUrls() || data->urls().size() != 1 || !data->urls().constFirst().isLocalFile())
        return std::nullopt;
    return data->urls().constFirst().toLocalFile();
}

// Turns a worker's progress into at most one UI update per percent.
class PercentPoster {
public:
    PercentPoster(const ui::JobContext& context, std::function<void(int)> show)
        : m_context(context), m_show(std::move(show)) {}
    void operator()(std::uint64_t done, std::uint64_t total) {
        const int percent = total == 0 ? 100 : static_cast<int>(done * 100 / total);
        if (percent == m_last)
            return;
        m_last = percent;
        m_context.postToUi([show = m_show, percent] { show(percent); });
    }

private:
    const ui::JobContext& m_context;
    std::function<void(int)> m_show;
    int m_last = -1;
};

} // namespace

LinksPanel::LinksPanel(QWidget* page)
    : QWidget(page), m_fileDialog(this, idFileFilter()), m_openFolder(ui::openFolder) {
    setOpenFileChooser({});
    if (page) {
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        pageLayout->addWidget(this);
    }

    QHBoxLayout* top = makeChoiceRow();
    makeList();
    makeMenu();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 4);
    layout->setSpacing(6);
    layout->addLayout(top);
    layout->addWidget(m_view, 1);
}

QHBoxLayout* LinksPanel::makeChoiceRow() {
    m_status = new QLabel(kInitialStatus, this);
    m_status->setObjectName(QStringLiteral("透明标签1"));
    m_status->setAttribute(Qt::WA_TranslucentBackground);
    // Wide enough for every status text, so the radio buttons never move when it changes.
    int statusWidth = m_status->fontMetrics().horizontalAdvance(kInitialStatus);
    for (const MarketplaceChoice& choice : kChoices)
        statusWidth = std::max(statusWidth,
                               m_status->fontMetrics().horizontalAdvance(QString::fromUtf16(choice.status)));
    m_status->setMinimumWidth(statusWidth + 8);

    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(m_status);
    m_marketplaces = new QButtonGroup(this);
    for (int index = 0; index < static_cast<int>(kChoices.size()); ++index) {
        auto* radio =
            new QRadioButton(QString::fromUtf16(kChoices[static_cast<std::size_t>(index)].label), this);
        radio->setObjectName(QString::fromUtf16(kChoices[static_cast<std::size_t>(index)].name));
        m_marketplaces->addButton(radio, index);
        top->addWidget(radio);
    }
    top->addStretch(1);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("进度条1"));
    m_progress->setRange(0, 100);
    // As wide as designed where there is room; on a small screen it gives way to the radio buttons.
    m_progress->setMinimumWidth(120);
    m_progress->setMaximumWidth(240);
    m_progress->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_progress->hide();
    top->addWidget(m_progress);
    return top;
}

void LinksPanel::makeList() {
    m_model = new LinkListModel(this);
    // A million rows arrive in a few blocks: the view takes each block without any work per row.
    m_view = new ui::UniformRowsView(this);
    m_view->setObjectName(QStringLiteral("超级列表框1"));
    m_view->setModel(m_model);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The list only shows results: Tab moves on to the next control instead of from cell to cell.
    m_view->setTabKeyNavigation(false);
    // An ID file dropped on the list is imported like one chosen from the menu.
    m_view->viewport()->setAcceptDrops(true);
    m_view->viewport()->installEventFilter(this);
    QHeaderView* header = m_view->horizontalHeader();
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setStretchLastSection(false);
    header->resizeSection(0, 200);
    header->resizeSection(1, 882);
}

void LinksPanel::makeMenu() {
    m_menu = new QMenu(QStringLiteral("菜单"), this);
    m_menu->setObjectName(QStringLiteral("菜单"));
    connect(m_menu->addAction(QStringLiteral("导入商品ID")), &QAction::triggered, this,
            &LinksPanel::importIds);
    m_menu->addSeparator();
    connect(m_menu->addAction(QStringLiteral("导出商品链接")), &QAction::triggered, this,
            &LinksPanel::exportLinks);
    m_menu->addSeparator();
    connect(m_menu->addAction(QStringLiteral("清空")), &QAction::triggered, this, &LinksPanel::clearRows);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { m_menu->popup(m_view->viewport()->mapToGlobal(position)); });
}

LinksPanel::~LinksPanel() {
    // Jobs also see their receiver gone; telling the import directly stops it a little sooner.
    m_imports.dropAll();
}

bool LinksPanel::eventFilter(QObject* watched, QEvent* event) {
    if (m_view && watched == m_view->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDropEvent*>(event);
            if (droppedFile(drag->mimeData()))
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const std::optional<QString> file = droppedFile(drop->mimeData());
            if (!file)
                return true;
            drop->acceptProposedAction();
            // The drag's source waits for the drop to end: the import, and any message it shows, come
            // after.
            QMetaObject::invokeMethod(
                this, [this, path = toPath(*file)] { importFile(path); }, Qt::QueuedConnection);
            return true;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LinksPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Making the file dialog takes the UI thread 50-100 ms: done once, while the user does nothing, in
    // steps that each fit in a frame, rather than when they ask for a file.
    if (!m_dialogPreparing) {
        m_dialogPreparing = true;
        ui::runWhenUserIdle(this, std::chrono::seconds(1), [this] {
            if (m_ownDialog)
                m_fileDialog.prepareInSteps(fromPath(platform::runDirectoryLocation()));
        });
    }
}

void LinksPanel::setOpenFileChooser(OpenFileChooser chooser) {
    m_ownDialog = !chooser;
    if (chooser)
        m_chooseFile = std::move(chooser);
    else
        m_chooseFile = [this](QWidget*, const QString& directory, const QString&) {
            return m_fileDialog.choose(directory);
        };
}

void LinksPanel::setFolderOpener(FolderOpener opener) {
    m_openFolder = opener ? std::move(opener) : FolderOpener(ui::openFolder);
}

QString LinksPanel::idFileFilter() {
    return QStringLiteral("商品ID（*.txt） (*.txt)");
}

std::optional<links::Marketplace> LinksPanel::selectedMarketplace() const {
    const int checked = m_marketplaces->checkedId();
    if (checked < 0)
        return std::nullopt;
    return kChoices[static_cast<std::size_t>(checked)].marketplace;
}

void LinksPanel::showStatus(links::Marketplace marketplace) {
    for (const MarketplaceChoice& choice : kChoices)
        if (choice.marketplace == marketplace)
            m_status->setText(QString::fromUtf16(choice.status));
    QPalette palette = m_status->palette();
    palette.setColor(QPalette::WindowText, QColor(255, 0, 0));
    m_status->setPalette(palette);
}

std::optional<links::LinkTemplate> LinksPanel::chosenLinks() {
    const std::optional<links::Marketplace> marketplace = selectedMarketplace();
    if (!marketplace) {
        ui::showMessage(this, fromUtf8(links::noMarketplaceChosenText()), {}, ui::MessageIcon::Warning);
        return std::nullopt;
    }
    showStatus(*marketplace);
    if (!links::hasProductLinks(*marketplace)) {
        ui::showMessage(this, fromUtf8(links::noProductLinksText(*marketplace)), {},
                        ui::MessageIcon::Warning);
        return std::nullopt;
    }
    auto link = links::linkTemplateFor(*marketplace);
    if (!link) {
        ui::showSettingMessage(this, QString::fromStdString(net::endpointErrorText(link.error())), {},
                               ui::MessageIcon::Error);
        return std::nullopt;
    }
    return std::move(*link);
}

void LinksPanel::importIds() {
    auto link = chosenLinks();
    if (!link)
        return;
    // The dialog starts where the outputs go; an import does not need that folder, so it is not made
    // here: one that does not exist yet leaves the dialog where it would open anyway.
    const QString chosen = m_chooseFile(this, fromPath(platform::runDirectoryLocation()), idFileFilter());
    // Cancelling keeps the rows the user already has.
    if (chosen.isEmpty())
        return;
    startImport(toPath(chosen), std::move(*link));
}

void LinksPanel::importFile(const std::filesystem::path& path) {
    if (auto link = chosenLinks())
        startImport(path, std::move(*link));
}

void LinksPanel::startImport(const std::filesystem::path& path, links::LinkTemplate link) {
    stopImport();
    const ui::LatestJob::Number token = m_imports.start();
    m_importRunning = true;
    m_importDelivering = false;
    showProgress(QStringLiteral("正在导入 %p%"), 0);

    const std::string shownPath = platform::shownPath(path);
    ui::runInBackground(
        this,
        [this, path, link, token, overtaken = m_imports.overtaken(token)](ui::JobContext& context) {
            PercentPoster percent(context, [this, token](int value) {
                if (m_imports.isLatest(token))
                    showProgress(QStringLiteral("正在导入 %p%"), value);
            });
            const links::TaskObserver observer{std::ref(percent),
                                               [&] { return overtaken() || context.stopRequested(); }};
            // Rows reach the list in blocks, in file order, and only once the file was read whole: a file
            // that fails leaves the list as it was.
            return links::importIdFile(path, observer, [&](const links::IdBlock& block) {
                context.postToUi([this, token, link, block] {
                    if (!m_imports.isLatest(token))
                        return;
                    if (!m_importDelivering) {
                        m_model->restart(link);
                        m_importDelivering = true;
                    }
                    m_model->appendBlock(block);
                });
            });
        },
        [this, token, shownPath](auto finished) {
            if (!m_imports.isLatest(token))
                return;
            m_importRunning = false;
            updateProgressVisibility();
            ui::unpackJobResult(
                finished,
                [&](const links::IdRows& rows) {
                    // A file without IDs is most likely the wrong one: the list keeps what it had.
                    if (rows.empty())
                        ui::showMessage(this, fromUtf8(links::emptyIdFileText(shownPath)), {},
                                        ui::MessageIcon::Warning);
                },
                [&](const links::ImportError& error) {
                    if (error.failure != links::ImportFailure::Cancelled)
                        ui::showMessage(this, fromUtf8(links::importErrorText(error, shownPath)), {},
                                        ui::MessageIcon::Error);
                },
                [&](const ui::JobFailure& failure) {
                    // The list keeps what it had, unless rows of this import had begun to replace it.
                    if (m_importDelivering)
                        m_model->clear();
                    m_importDelivering = false;
                    ui::showJobFailure(this, failure, QStringLiteral("导入商品ID"));
                });
            m_importDelivering = false;
            Q_EMIT importFinished();
        });
}

void LinksPanel::stopImport() {
    if (!m_importRunning)
        return;
    m_imports.dropAll(); // stops the import and drops whatever it still delivers
    m_importRunning = false;
    // A list the stopped import had half replaced would pass for a whole one: leave it empty instead.
    if (m_importDelivering)
        m_model->clear();
    m_importDelivering = false;
    updateProgressVisibility();
    Q_EMIT importFinished();
}

void LinksPanel::clearRows() {
    stopImport();
    m_model->clear();
}

void LinksPanel::exportLinks() {
    if (m_model->rowCount() == 0) {
        ui::showMessage(this, QStringLiteral("没有内容"), {}, ui::MessageIcon::Warning);
        return;
    }
    if (m_importRunning) {
        // The list is still filling; exporting now would write part of it.
        ui::showMessage(this, QStringLiteral("正在导入商品ID，请在导入完成后再导出。"), {},
                        ui::MessageIcon::Warning);
        return;
    }
    const auto directory = platform::runDirectory();
    if (!directory) {
        ui::showMessage(this, ui::fromUtf8(platform::runDirectoryErrorText(directory.error())), {},
                        ui::MessageIcon::Error);
        return;
    }
    // The workbook gets the list as it is now, whatever happens to the list while it is written.
    links::LinkRows rows = m_model->snapshot();
    const std::filesystem::path target = *directory / platform::pathFromUtf8(links::kWorkbookFileName);
    ++m_exportsRunning;
    showProgress(QStringLiteral("正在导出 %p%"), 0);
    ui::runInBackground(
        this,
        [this, rows = std::move(rows), target](ui::JobContext& context) {
            PercentPoster percent(context, [this](int value) {
                if (!m_importRunning)
                    showProgress(QStringLiteral("正在导出 %p%"), value);
            });
            const links::TaskObserver observer{std::ref(percent), [&] { return context.stopRequested(); }};
            return links::writeLinkWorkbook(target, rows, observer);
        },
        [this, target](auto finished) {
            --m_exportsRunning;
            updateProgressVisibility();
            ui::unpackJobResult(
                finished, [&] { showExported(target); },
                [&](const links::ExportError& error) {
                    if (error.failure != links::ExportFailure::Cancelled)
                        ui::showMessage(this, fromUtf8(links::exportErrorText(error, target)), {},
                                        ui::MessageIcon::Error);
                },
                [&](const ui::JobFailure& failure) {
                    ui::showJobFailure(this, failure, QStringLiteral("导出商品链接"));
                });
            Q_EMIT exportFinished();
        });
}

void LinksPanel::showExported(const std::filesystem::path& workbook) {
    // The whole file on a line of its own, and a way to its folder.
    ui::showMessageWithAction(
        this, fromUtf8(links::exportedText(platform::shownPath(workbook))), {}, ui::MessageIcon::Information,
        fromUtf8(links::openFolderActionText()), [this, folder = workbook.parent_path()] {
            if (!m_openFolder(folder))
                ui::showMessage(this, fromUtf8(links::folderNotOpenedText(platform::shownPath(folder))), {},
                                ui::MessageIcon::Warning);
        });
}

void LinksPanel::showProgress(const QString& format, int percent) {
    m_progress->setFormat(format);
    m_progress->setValue(percent);
    m_progress->show();
}

void LinksPanel::updateProgressVisibility() {
    if (m_importRunning)
        return;
    if (m_exportsRunning > 0)
        m_progress->setFormat(QStringLiteral("正在导出 %p%"));
    else
        m_progress->hide();
}
