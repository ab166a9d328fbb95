#include "ui/file_dialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QRect>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <array>
#include <chrono>

namespace ui {
namespace {

constexpr int kDateModifiedColumn = 3;

// The file list writes its modification dates in the desktop's locale; the program's is Chinese.
class DatesInProgramLocale : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole && index.column() == kDateModifiedColumn)
            if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel()))
                return QLocale().toString(files->lastModified(mapToSource(index)), QLocale::ShortFormat);
        return QIdentityProxyModel::data(index, role);
    }
};

// What the dialog's buttons and its file list show; the program's style keeps each once decoded. The
// first one asked for also reads the icon theme's index.
constexpr std::array kDialogsIcons = {
    QStyle::SP_DialogOkButton,
    QStyle::SP_DialogCancelButton,
    QStyle::SP_DialogOpenButton,
    QStyle::SP_ArrowBack,
    QStyle::SP_ArrowForward,
    QStyle::SP_FileDialogToParent,
    QStyle::SP_FileDialogNewFolder,
    QStyle::SP_FileDialogListView,
    QStyle::SP_FileDialogDetailedView,
    QStyle::SP_DirIcon,
    QStyle::SP_DirHomeIcon,
    QStyle::SP_FileIcon,
    QStyle::SP_DirLinkIcon,
    QStyle::SP_FileLinkIcon,
    QStyle::SP_DriveHDIcon,
    QStyle::SP_ComputerIcon,
};

// A frame of rest after each step: on a busy machine the steps do not follow each other so closely that
// the window answers late.
constexpr std::chrono::milliseconds kBetweenSteps(16);

// The dialog is drawn once in this many bands: each band's picture is new memory, and where a page fault
// costs as much as drawing the page (in a virtual machine), the whole picture at once takes most of a frame.
constexpr int kDrawnBands = 4;

// Making the dialog: what file lists share, the dialog itself, its set-up, polish and layout (each a
// step), drawing it band by band, and its window.
constexpr std::size_t kFirstBandStep = 5;
constexpr std::size_t kDialogSteps = kFirstBandStep + kDrawnBands + 1;

// Reading the icon theme's index, decoding each icon, then making the dialog.
constexpr std::size_t kSteps = 1 + kDialogsIcons.size() + kDialogSteps;

// A file list of `directory`, made and dropped: what all file lists share (the sorting's collation, the
// file types and their icons' theme look-ups, the watcher) is loaded before the dialog makes its own.
void loadWhatFileListsShare(const QString& directory) {
    auto* files = new QFileSystemModel;
    files->setRootPath(directory);
    files->index(directory);
    files->sort(0);
    files->deleteLater();
}

// The places beside the file list (the computer, the home folder) as wide as their longest name: Qt's
// default width cuts "我的电脑" under Windows. A width the user dragged wider is kept.
void fitPlaces(QFileDialog& dialog) {
    auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter"));
    auto* places = dialog.findChild<QAbstractItemView*>(QStringLiteral("sidebar"));
    if (!splitter || !places || splitter->count() != 2)
        return;
    int widest = 0;
    for (int row = 0; row < places->model()->rowCount(); ++row)
        widest = std::max(widest, places->sizeHintForIndex(places->model()->index(row, 0)).width());
    const int wanted = widest + 2 * places->frameWidth();
    const QList<int> sizes = splitter->sizes();
    if (sizes.constFirst() >= wanted)
        return;
    const int total = std::max(sizes.constFirst() + sizes.constLast(), dialog.width());
    splitter->setSizes({wanted, total - wanted});
}

} // namespace

void setUpOpenFileDialog(QFileDialog& dialog, const QString& directory, const QString& filter) {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDirectory(directory);
    dialog.setNameFilter(filter);
    // The filter's label already names the pattern; do not show it twice.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setProxyModel(new DatesInProgramLocale(&dialog));
    // Room for the list's columns, the whole date among them, on any screen of 800 x 600 and more.
    dialog.resize(760, 460);
    fitPlaces(dialog);
    if (auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView")))
        list->header()->setSectionResizeMode(kDateModifiedColumn, QHeaderView::ResizeToContents);
}

void ReusedOpenFileDialog::prepareInSteps(const QString& directory) {
    if (takeNextStep(directory))
        QTimer::singleShot(kBetweenSteps, m_parent, [this, directory] { prepareInSteps(directory); });
}

void ReusedOpenFileDialog::prepare(const QString& directory) {
    while (takeNextStep(directory)) {
    }
}

// Each step keeps the UI thread for well under a frame (the longest, Qt's constructor, about 9 ms here, the
// icons it asks for already decoded): the icon theme's index is read, the icons are decoded one by one,
// what file lists share is loaded before the dialog makes its own, and what showing the dialog the first
// time would do comes in seven parts.
bool ReusedOpenFileDialog::takeNextStep(const QString& directory) {
    if (m_stepsTaken == kSteps)
        return false;
    const std::size_t step = m_stepsTaken++;
    if (step == 0)
        QIcon::hasThemeIcon(QStringLiteral("folder")); // reads the theme's index, where there is a theme
    else if (step <= kDialogsIcons.size())
        QApplication::style()->standardIcon(kDialogsIcons[step - 1]);
    else
        takeDialogStep(step - 1 - kDialogsIcons.size(), directory);
    return m_stepsTaken < kSteps;
}

void ReusedOpenFileDialog::takeDialogStep(std::size_t step, const QString& directory) {
    if (step >= kFirstBandStep && step < kFirstBandStep + kDrawnBands) {
        drawBand(static_cast<int>(step - kFirstBandStep));
        return;
    }
    switch (step) {
    case 0:
        loadWhatFileListsShare(directory);
        break;
    case 1:
        // Qt's own dialog: where a native one is offered (Windows), its widgets are made here.
        m_dialog = new QFileDialog(m_parent);
        m_dialog->setOption(QFileDialog::DontUseNativeDialog);
        break;
    case 2:
        setUpOpenFileDialog(*m_dialog, directory, m_filter);
        break;
    case 3:
        m_dialog->ensurePolished();
        break;
    case 4:
        m_dialog->layout()->activate();
        break;
    default:
        m_dialog->winId();
        break;
    }
}

// Drawn once: what the dialog draws with (glyphs, the style's pictures, the list's rows) is loaded and its
// views are laid out before it is first shown.
void ReusedOpenFileDialog::drawBand(int band) {
    const QRect whole = m_dialog->rect();
    const int height = (whole.height() + kDrawnBands - 1) / kDrawnBands;
    m_dialog->grab(QRect(0, band * height, whole.width(), height));
}

QString ReusedOpenFileDialog::choose(const QString& directory) {
    prepare(directory);
    m_dialog->setDirectory(directory);
    // The last answer is no suggestion for the next question: neither the name box (selectFile cannot
    // empty it) nor the list's selection, which is taken before a name typed in the box. Emptying the
    // box selects the folder itself, as a name typed is read against it: the selection goes after it.
    // The list and the detail view share one selection.
    if (auto* name = m_dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        name->clear();
    if (auto* list = m_dialog->findChild<QAbstractItemView*>(QStringLiteral("listView")))
        list->selectionModel()->clear();
    if (m_dialog->exec() != QDialog::Accepted || m_dialog->selectedFiles().isEmpty())
        return {};
    return m_dialog->selectedFiles().constFirst();
}

} // namespace ui
