#pragma once

#include "platform/hotkeys.h"
#include "tools/decoration/run_settings.h"
#include "tools/decoration/step_script.h"
#include "ui/message_box.h"

#include <QString>
#include <QWidget>

#include <atomic>
#include <memory>
#include <optional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace decoration {
struct RunEndText;
}

/// The tab "C店详情编辑": drives the browser's decoration page page by page, started with 按钮10 or
/// F7 and stopped with 按钮11 or F8.
class DecorationPanel : public QWidget {
    Q_OBJECT
public:
    explicit DecorationPanel(QWidget* pageBox);
    ~DecorationPanel() override;

    /// Registers F7 and F8 while the page is current; a second call while they are held does nothing.
    void activateHotkeys();
    /// Stops a running routine (between two actions) and releases F7 and F8 (button 按钮11 and
    /// closing the main window).
    void releaseHotkeys();

    /// True while a routine runs; only one runs at a time.
    bool isRunning() const { return m_running; }

private:
    /// The group of the three settings, the status line and the start and end buttons.
    QGroupBox* makeSettingsBox();
    /// The three settings' rows and the status line under them, in a column.
    QVBoxLayout* makeSettingFields(QWidget* settings);

    void start();
    /// The three settings, or nothing after saying which one is wrong.
    std::optional<decoration::RunSettings> readSettings();
    /// The step file's steps (written out first when there is none), or nothing after saying why not.
    std::optional<decoration::StepList> loadSteps();
    /// Runs the steps page by page on a worker; the status line follows the pages.
    void run(decoration::StepList steps, const decoration::RunSettings& settings);
    void showRunEnd(const decoration::RunEndText& text, ui::MessageIcon icon);
    void stop();
    void onHotkey(platform::Hotkey key);
    void setStatus(const QString& text);

    QLineEdit* m_actionDelay = nullptr;
    QLineEdit* m_generationDelay = nullptr;
    QLineEdit* m_pages = nullptr;
    QPushButton* m_startButton = nullptr;
    QLabel* m_status = nullptr;

    std::unique_ptr<platform::GlobalHotkeys> m_hotkeys;
    std::optional<platform::DesktopError> m_hotkeysUnavailable; // no desktop: not tried again

    bool m_running = false;
    std::shared_ptr<std::atomic<bool>> m_stopRequest;
};
