#pragma once

#include "ui/setting_message.h"

#include <QWidget>

#include <filesystem>
#include <functional>

class BalloonTip;
class MainWindow;
class QLabel;
class QMenu;

/// The small always-on-top start window: double-click opens the main window, right-click offers the menu.
class FloatingWindow : public QWidget {
    Q_OBJECT
public:
    explicit FloatingWindow(QWidget* parent = nullptr);
    ~FloatingWindow() override;

    /// Hides this window and runs the main window modally; shows this window again when it closes.
    void openMainWindow();

    /// The one main window of the run, made when first asked for.
    MainWindow* mainWindow();

    /// Tests replace how the main window is run (the default runs a MainWindow modally).
    void setMainWindowRunner(std::function<void()> runner) { m_runMainWindow = std::move(runner); }

    QMenu* popupMenu() const { return m_menu; }

    /// Runs the 服务设置 window modally over `over` (this window when null), on this window's screen.
    /// Messages that blame a setting open it too, while this window lives.
    void openServiceSettings(QWidget* over = nullptr);

    /// The settings file the window reads and saves (the user's, unless a test says otherwise).
    void setServiceSettingsFile(std::filesystem::path file) { m_settingsFile = std::move(file); }

    /// Shows the start-up balloon tip above the window, pointing at it (below it at the screen's top edge).
    void showBalloonTip();

    static constexpr QSize kSize{50, 50};

    /// Where the window stands on a screen with geometry `screen` whose area without panels is
    /// `available`: at (screen width - 1100, 50), moved just far enough to lie wholly inside `available`.
    static QPoint placeFor(const QRect& screen, const QRect& available);

Q_SIGNALS:
    void quitRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeOnScreen();

    QLabel* m_picture = nullptr;
    QMenu* m_menu = nullptr;
    BalloonTip* m_balloonTip = nullptr;
    std::function<void()> m_runMainWindow;
    MainWindow* m_mainWindow = nullptr;
    std::filesystem::path m_settingsFile;
    bool m_settingsOpen = false;
    ui::SettingsOpener m_previousOpener;
};
