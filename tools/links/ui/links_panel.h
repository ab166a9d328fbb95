#pragma once

#include "tools/links/marketplace.h"
#include "ui/file_dialog.h"
#include "ui/latest_job.h"

#include <QString>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <optional>

class LinkListModel;
class QAction;
class QButtonGroup;
class QHBoxLayout;
class QLabel;
class QMenu;
class QProgressBar;
namespace ui {
class UniformRowsView;
}

/// Page "商品链接生成": product links made from a file of IDs, listed in `超级列表框1` and exported
/// to "商品链接.xlsx" in the run directory. An ID file dropped on the list is imported as one chosen in
/// the dialog.
class LinksPanel : public QWidget {
    Q_OBJECT
public:
    /// Lays itself out over all of `page`.
    explicit LinksPanel(QWidget* page);
    ~LinksPanel() override;

    /// Shows the open-file dialog and returns the chosen path, or "" when cancelled.
    using OpenFileChooser =
        std::function<QString(QWidget* parent, const QString& directory, const QString& filter)>;
    /// Replaces the open-file dialog (tests answer it without a window); an empty chooser restores it.
    void setOpenFileChooser(OpenFileChooser chooser);

    /// Shows a folder in the desktop's file manager; false when it could not.
    using FolderOpener = std::function<bool(const std::filesystem::path& folder)>;
    /// Replaces the desktop's file manager (tests record the folder); an empty opener restores it.
    void setFolderOpener(FolderOpener opener);

    /// The filter of the open-file dialog, in Qt's form.
    static QString idFileFilter();

    /// "导入商品ID": asks for a file and fills the list from it, for the selected marketplace.
    void importIds();
    /// Fills the list from `path` for the selected marketplace, as if it had been chosen in the dialog.
    void importFile(const std::filesystem::path& path);
    /// "导出商品链接": writes the list to the workbook in the run directory.
    void exportLinks();
    /// "清空": deletes all rows (and stops an import still running).
    void clearRows();

    bool importRunning() const { return m_importRunning; }
    int exportsRunning() const { return m_exportsRunning; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

Q_SIGNALS:
    /// An import ended (filled the list, failed or was superseded).
    void importFinished();
    /// An export ended, whatever its outcome; its message has been shown.
    void exportFinished();

private:
    /// The status text, the marketplaces' radio buttons and the progress bar (shown while a task runs).
    QHBoxLayout* makeChoiceRow();
    /// The list of IDs and links, which takes dropped ID files.
    void makeList();
    /// The list's context menu: import, export, clear.
    void makeMenu();

    /// The template of the selected marketplace's links, after the status shows the marketplace; nullopt
    /// (having said why) when no marketplace with links is selected.
    std::optional<links::LinkTemplate> chosenLinks();
    std::optional<links::Marketplace> selectedMarketplace() const;
    void showStatus(links::Marketplace marketplace);
    void showExported(const std::filesystem::path& workbook);
    void startImport(const std::filesystem::path& path, links::LinkTemplate link);
    void stopImport();
    void showProgress(const QString& format, int percent);
    void updateProgressVisibility();

    QLabel* m_status = nullptr;
    QButtonGroup* m_marketplaces = nullptr;
    QProgressBar* m_progress = nullptr;
    ui::UniformRowsView* m_view = nullptr;
    LinkListModel* m_model = nullptr;
    QMenu* m_menu = nullptr;
    OpenFileChooser m_chooseFile;
    ui::ReusedOpenFileDialog m_fileDialog; ///< what m_chooseFile shows while m_ownDialog
    bool m_ownDialog = true;
    bool m_dialogPreparing = false; ///< its making is due at idle, or done
    FolderOpener m_openFolder;

    // The import in progress: a newer import or "清空" supersedes it, and its late rows are dropped.
    ui::LatestJob m_imports; // only the latest import may fill the list; an older one stops
    bool m_importRunning = false;
    bool m_importDelivering = false; // its rows have started to replace the list
    int m_exportsRunning = 0;
};
