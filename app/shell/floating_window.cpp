#include "app/shell/floating_window.h"

#include "app/service_settings.h"
#include "app/shell/balloon_tip.h"
#include "app/shell/main_window.h"
#include "app/shell/screen_fit.h"
#include "app/shell/service_settings_dialog.h"
#include "ui/widgets.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>

namespace {

const QString kBalloonText = QStringLiteral("我在这儿噢！双击打开主程序，右键可以退出程序 ");

// Left at the screen's width minus 1100, top at 50.
QRect specifiedFrame(const QRect& screen) {
    return {QPoint(screen.x() + screen.width() - 1100, 50), FloatingWindow::kSize};
}

} // namespace

FloatingWindow::FloatingWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("FloatingWindow"));
    setFixedSize(kSize);

    // The picture box is larger than the window: the window shows the middle of the picture.
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("图片框1"));
    m_picture->setGeometry(-32, -13, 112, 104);
    m_picture->setPixmap(QPixmap(QStringLiteral(":/assets/floating.png"))
                             .scaled(112, 104, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    m_picture->installEventFilter(this);

    m_menu = new QMenu(QStringLiteral("菜单"), this);
    m_menu->addAction(QStringLiteral("打开主界面"), this, &FloatingWindow::openMainWindow);
    m_menu->addAction(QStringLiteral("服务设置"), this, [this] { openServiceSettings(); });
    m_menu->addAction(QStringLiteral("关闭程序"), this, &FloatingWindow::quitRequested);

    setToolTip(kBalloonText);
    m_picture->setToolTip(kBalloonText);

    placeOnScreen();

    m_runMainWindow = [this] { mainWindow()->exec(); };

    m_settingsFile = ui::toPath(serviceSettingsPath());
    m_previousOpener = ui::setSettingsOpener([this](QWidget* over) { openServiceSettings(over); });
}

FloatingWindow::~FloatingWindow() {
    ui::setSettingsOpener(std::move(m_previousOpener));
}

QPoint FloatingWindow::placeFor(const QRect& screen, const QRect& available) {
    // On a narrow screen the specified place cuts the window off, and once the balloon tip fades
    // nothing would show where the program is.
    return keptInside(specifiedFrame(screen), available);
}

void FloatingWindow::placeOnScreen() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return;
    // The screen that holds the window's middle, or the primary screen when none does.
    const QScreen* holder = QGuiApplication::screenAt(specifiedFrame(primary->geometry()).center());
    if (!holder)
        holder = primary;
    move(placeFor(primary->geometry(), holder->availableGeometry()));
}

MainWindow* FloatingWindow::mainWindow() {
    // Made once and only hidden when closed: an imported list and what was typed are still there when
    // the window is opened again.
    if (!m_mainWindow)
        m_mainWindow = new MainWindow(this);
    return m_mainWindow;
}

void FloatingWindow::openServiceSettings(QWidget* over) {
    if (m_settingsOpen)
        return; // one settings window at a time
    m_settingsOpen = true;
    ServiceSettingsDialog dialog(m_settingsFile, over ? over->window() : this);
    // Placed before it is shown, where this window is: a dialog would centre itself on its parent,
    // which may be this small window at the screen's edge.
    placeForOpening(&dialog, screen(), ServiceSettingsDialog::kDesignedSize);
    dialog.exec();
    m_settingsOpen = false;
}

void FloatingWindow::showBalloonTip() {
    if (!m_balloonTip)
        m_balloonTip = new BalloonTip(kBalloonText, this);
    // With the client area too: while a window manager frames the window, Qt may briefly take the frame
    // for smaller than the window itself.
    const QRect window = frameGeometry().united(geometry());
    m_balloonTip->showPointingAt(QPoint(x() + 20, y() - 5), window, screen()->availableGeometry());
}

void FloatingWindow::openMainWindow() {
    if (!isVisible())
        return; // already working in the main window: never a second one
    hide();
    m_runMainWindow();
    show();
}

bool FloatingWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_picture) {
        if (event->type() == QEvent::MouseButtonDblClick &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            openMainWindow();
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
            m_menu->popup(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
