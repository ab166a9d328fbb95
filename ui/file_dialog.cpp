#include "ui/file_dialog.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHash>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QProxyStyle>
#include <QTimer>
#include <QTreeView>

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

// Qt's styles decode a standard icon's pictures (up to 128 px, from PNG) every time they are asked for
// it, and the dialog asks for nine as it is made: this style decodes each once.
class StandardIconsKept : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option,
                       const QWidget* widget) const override {
        if (option)
            return QProxyStyle::standardIcon(icon, option, widget);
        auto kept = m_icons.constFind(icon);
        if (kept == m_icons.cend())
            kept = m_icons.insert(icon, QProxyStyle::standardIcon(icon, nullptr, widget));
        return *kept;
    }

private:
    mutable QHash<StandardPixmap, QIcon> m_icons;
};

// What the dialog's buttons show. The first one asked for also reads the icon theme's index.
constexpr std::array kDialogsIcons = {
    QStyle::SP_DialogOkButton,      QStyle::SP_DialogCancelButton, QStyle::SP_DialogOpenButton,
    QStyle::SP_ArrowBack,           QStyle::SP_ArrowForward,       QStyle::SP_FileDialogToParent,
    QStyle::SP_FileDialogNewFolder, QStyle::SP_FileDialogListView, QStyle::SP_FileDialogDetailedView,
};

// A frame of rest after each step: on a busy machine the steps do not follow each other so closely that
// the window answers late.
constexpr std::chrono::milliseconds kBetweenSteps(16);

// Making the style, decoding each icon, then the seven steps of the file list and the dialog itself.
constexpr std::size_t kSteps = 1 + kDialogsIcons.size() + 7;

// A file list of `directory`, made and dropped: what all file lists share (the sorting's collation, the
// file types and their icons' theme look-ups, the watcher) is loaded before the dialog makes its own.
void loadWhatFileListsShare(const QString& directory) {
    auto* files = new QFileSystemModel;
    files->setRootPath(directory);
    files->index(directory);
    files->sort(0);
    files->deleteLater();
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

// Each step keeps the UI thread for less than a frame (the longest, making the dialog, about 14 ms here):
// the icons are decoded one by one, what file lists share is loaded before the dialog makes its own, and
// what showing the dialog the first time would do comes in four parts.
bool ReusedOpenFileDialog::takeNextStep(const QString& directory) {
    if (m_stepsTaken == kSteps)
        return false;
    const std::size_t step = m_stepsTaken++;
    if (step == 0)
        makeStyleCarrier();
    else if (step <= kDialogsIcons.size())
        m_styleCarrier->style()->standardIcon(kDialogsIcons[step - 1]);
    else
        takeDialogStep(step - 1 - kDialogsIcons.size(), directory);
    return m_stepsTaken < kSteps;
}

void ReusedOpenFileDialog::makeStyleCarrier() {
    // Under the program's style sheet a style set on a widget reaches the widgets made inside it.
    m_styleCarrier = new QWidget(m_parent);
    m_styleCarrier->hide();
    auto* style = new StandardIconsKept;
    style->setParent(m_styleCarrier);
    m_styleCarrier->setStyle(style);
}

void ReusedOpenFileDialog::takeDialogStep(std::size_t step, const QString& directory) {
    switch (step) {
    case 0:
        loadWhatFileListsShare(directory);
        break;
    case 1:
        // Qt's own dialog: where a native one is offered (Windows), its widgets are made here.
        m_dialog = new QFileDialog(m_styleCarrier);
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
    case 5:
        m_dialog->grab(); // drawn once: what it draws with is loaded and laid out
        break;
    default:
        m_dialog->winId();
        break;
    }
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
