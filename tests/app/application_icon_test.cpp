// The program's icon on its windows, as the platform gets it: the desktop theme's where the theme has it,
// the sizes built into the program otherwise.
#include "app/shell/application_icon.h"
#include "app/shell/floating_window.h"
#include "app/shell/main_window.h"

#include "temporary_directory.h"
#include "ui/widgets.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QPixmap>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

QImage at32(const QIcon& icon) {
    return icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32);
}

class ApplicationIconTest : public testing::Test {
protected:
    void TearDown() override {
        QApplication::setWindowIcon(QIcon());
        QIcon::setThemeSearchPaths(m_searchPaths);
        QIcon::setThemeName(m_themeName);
    }

    /// For each kind of window the program opens, the icon its platform window was given.
    static void expectOnEveryWindow(const QImage& expected) {
        const std::function<std::unique_ptr<QWidget>()> windows[] = {
            [] { return std::make_unique<FloatingWindow>(); },
            [] { return std::make_unique<MainWindow>(); },
            [] {
                return std::make_unique<QMessageBox>(QMessageBox::Information, QStringLiteral("信息："),
                                                     QStringLiteral("导出成功！"));
            },
        };
        for (const auto& make : windows) {
            const std::unique_ptr<QWidget> window = make();
            window->show();
            ASSERT_NE(window->windowHandle(), nullptr);
            SCOPED_TRACE(window->metaObject()->className());
            EXPECT_EQ(at32(window->windowHandle()->icon()), expected);
        }
    }

    const QStringList m_searchPaths = QIcon::themeSearchPaths();
    const QString m_themeName = QIcon::themeName();
};

TEST_F(ApplicationIconTest, WithoutAThemeEveryWindowShowsTheBuiltInIcon) {
    QIcon::setThemeSearchPaths({});
    installApplicationIcon(*qApp);
    // As a pixmap, the way an icon hands out its pictures (half-transparent edges round the same way).
    const QImage builtIn = QPixmap(QStringLiteral(":/assets/icons/hicolor/32x32/apps/cn.varrow.toolbox.png"))
                               .toImage()
                               .convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(builtIn.isNull());
    expectOnEveryWindow(builtIn);
}

TEST_F(ApplicationIconTest, ADesktopThemeWithTheIconIsPreferred) {
    // A theme that holds the program's icon, as the installed package puts it into the desktop's theme.
    TemporaryDirectory themes;
    const QString theme = QDir(ui::fromPath(themes.path())).filePath(QStringLiteral("test"));
    ASSERT_TRUE(QDir().mkpath(theme + QStringLiteral("/32x32/apps")));
    QFile index(theme + QStringLiteral("/index.theme"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=test\nDirectories=32x32/apps\n\n[32x32/apps]\nSize=32\nType=Fixed\n");
    index.close();
    QImage themed(32, 32, QImage::Format_ARGB32);
    themed.fill(QColor(0, 128, 255));
    ASSERT_TRUE(themed.save(theme + QStringLiteral("/32x32/apps/cn.varrow.toolbox.png")));
    QIcon::setThemeSearchPaths({ui::fromPath(themes.path())});
    QIcon::setThemeName(QStringLiteral("test"));

    installApplicationIcon(*qApp);
    expectOnEveryWindow(themed);
}

} // namespace
