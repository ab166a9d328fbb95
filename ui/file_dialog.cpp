#include "ui/file_dialog.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QLocale>
#include <QTreeView>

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

void ReusedOpenFileDialog::prepare(const QString& directory) {
    if (m_dialog)
        return;
    m_dialog = new QFileDialog(m_parent);
    setUpOpenFileDialog(*m_dialog, directory, m_filter);
    // Polished, laid out and given its window now: the first showing would do it otherwise.
    m_dialog->grab();
    m_dialog->winId();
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
