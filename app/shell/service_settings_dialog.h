#pragma once

#include "net/endpoints.h"
#include "net/services.h"
#include "ui/latest_job.h"

#include <QDialog>

#include <chrono>
#include <filesystem>
#include <list>
#include <optional>
#include <span>
#include <string>

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

/// The 服务设置 window: every host and token of the outside services, where each value comes from
/// (environment, settings file or built-in), a check of each value as it is typed, a test of each
/// service with the values shown, and saving them to the settings file without touching its other lines.
class ServiceSettingsDialog : public QDialog {
    Q_OBJECT
public:
    /// Shows the settings of the file `settingsFile`, read now (and installed, so that what the window
    /// shows is what the program uses), under what the environment sets.
    explicit ServiceSettingsDialog(std::filesystem::path settingsFile, QWidget* parent = nullptr);

    /// The size the window is designed for; a smaller screen gets as much of it as fits, and the list
    /// scrolls.
    static constexpr QSize kDesignedSize{700, 720};

    /// How long a test waits for its service.
    void setCheckDeadline(std::chrono::milliseconds deadline) { m_checkDeadline = deadline; }

    /// Saves the changed values and closes; a save that fails says why and leaves the window open.
    void accept() override;

private:
    struct Row {
        net::Endpoint which;
        QLineEdit* edit = nullptr;
        QLabel* source = nullptr;
        QLabel* problem = nullptr;
        std::optional<std::string> environment{}; ///< overrides the file while set
        std::optional<std::string> inFile{};      ///< the file's value when the window opened
    };
    struct Check {
        net::Service service;
        QPushButton* button = nullptr;
        QLabel* result = nullptr;
        ui::LatestJob runs{}; ///< an edit or a newer test leaves a running test's answer out of date
    };

    QWidget* buildFileNote();
    QWidget* buildGroup(const QString& title, std::span<const net::Endpoint> endpoints,
                        std::optional<net::Service> service);
    void addRow(QGridLayout* grid, net::Endpoint which);
    void edited(Row& row);
    void showTokens(bool shown);
    void updateRow(Row& row);
    void updateButtons();
    void runCheck(Check& check);

    bool fileUsable() const;
    std::string typedValue(const Row& row) const;
    /// The value a test uses: the environment's, else what is typed, else the built-in one.
    std::string effectiveValue(const Row& row) const;
    bool isWellFormed(const Row& row) const;
    Row& rowOf(net::Endpoint which);
    Check* checkUsing(net::Endpoint which);

    std::filesystem::path m_settingsFile;
    net::SettingsFile m_file;
    std::list<Row> m_rows; // stable addresses: the widgets' connections hold them
    std::list<Check> m_checks;
    QCheckBox* m_showTokens = nullptr;
    QPushButton* m_save = nullptr;
    std::chrono::milliseconds m_checkDeadline{20000};
};
