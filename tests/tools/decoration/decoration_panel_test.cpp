// The tab's controls, its refusals and its behaviour without a desktop (offscreen, no X server).
#include "environment_guard.h"
#include "message_recorder.h"
#include "panel_test_support.h"
#include "tools/decoration/ui/decoration_panel.h"
#include "ui/widgets.h"

#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

class DecorationPanelTest : public testing::Test {
protected:
    DecorationPanelTest() {
        m_box.setObjectName(QStringLiteral("分组框11"));
        m_box.setGeometry(9, 31, 475, 310);
        m_panel = new DecorationPanel(&m_box);
    }

    template <class T> T* find(const char* name) {
        T* widget = m_box.findChild<T*>(QString::fromUtf8(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    void setSettings(const char* action, const char* generation, const char* pages) {
        find<QLineEdit>("编辑框21")->setText(QString::fromUtf8(action));
        find<QLineEdit>("编辑框22")->setText(QString::fromUtf8(generation));
        find<QLineEdit>("编辑框29")->setText(QString::fromUtf8(pages));
    }

    QGroupBox m_box;
    DecorationPanel* m_panel = nullptr;
    MessageRecorder m_messages;
};

TEST_F(DecorationPanelTest, ControlsWithTheirNamesTextsAndSizes) {
    m_box.show(); // the layouts place everything
    QCoreApplication::processEvents();
    QLabel* help = find<QLabel>("标签34");
    QTextDocument shown;
    shown.setHtml(help->text());
    EXPECT_EQ(shown.toPlainText(),
              QStringLiteral("操作步骤：\n"
                             "1、打开谷歌浏览器，登录批量投放的详情装修页面。\n"
                             "2、点击“开始”按钮，程序会在后台开始运行。\n"
                             "*、系统默认操作延时500毫秒，可以根据网络延迟、电脑配置调参数\n"
                             "(动作延迟数值越低，操作越快，生成延迟建议根据生成速度调整)\n"
                             "*、网络延迟或者电脑性能因素影响，如果操作出错，可以从新开始。"))
        << "the lines in order (empty lines are space between them)";
    EXPECT_EQ(help->size(), QSize(432, 157));
    EXPECT_LE(help->heightForWidth(help->width()), help->height())
        << "the whole text shows, the last line too";
    EXPECT_EQ(find<QGroupBox>("分组框12")->size(), QSize(456, 140));

    struct Row {
        const char* edit;
        const char* initial;
        const char* label;
        const char* unit;
    };
    for (const Row& row :
         {Row{"编辑框21", "500", "动作延迟：", "毫秒"}, Row{"编辑框22", "22000", "生成延迟：", "毫秒"},
          Row{"编辑框29", "20", "商品页数：", "页"}}) {
        QLineEdit* edit = find<QLineEdit>(row.edit);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), QString::fromUtf8(row.initial));
        // The label sits to the left of its box and the unit to the right, on the same row.
        bool labelFound = false;
        bool unitFound = false;
        for (QLabel* label : edit->parentWidget()->findChildren<QLabel*>()) {
            if (label->geometry().center().y() != edit->geometry().center().y())
                continue;
            labelFound |= label->text() == QString::fromUtf8(row.label) && label->x() < edit->x();
            unitFound |= label->text() == QString::fromUtf8(row.unit) && label->x() > edit->x();
        }
        EXPECT_TRUE(labelFound) << row.edit;
        EXPECT_TRUE(unitFound) << row.edit;
    }
    EXPECT_EQ(find<QPushButton>("按钮10")->text(), QStringLiteral("开始（F7）"));
    EXPECT_EQ(find<QPushButton>("按钮11")->text(), QStringLiteral("结束（F8）"));
    EXPECT_EQ(find<QPushButton>("按钮10")->size(), QSize(120, 120));
    EXPECT_EQ(find<QPushButton>("按钮11")->size(), QSize(120, 120));
    EXPECT_NE(find<QLabel>("标签41"), nullptr) << "the status line";
    // Everything fits inside the 475 x 310 group.
    for (QWidget* child : m_box.findChildren<QWidget*>())
        EXPECT_TRUE(QRect(0, 0, 475, 310).contains(QRect(child->mapTo(&m_box, QPoint(0, 0)), child->size())))
            << child->objectName().toStdString();
}

// With the program's skin, whose group boxes draw their frames lower down, every control still lies
// whole inside its box: the 120-pixel buttons too.
TEST_F(DecorationPanelTest, EveryControlStaysInsideItsBoxWithTheSkin) {
    QFile skin(QStringLiteral(VARROW_SKIN_FILE));
    ASSERT_TRUE(skin.open(QIODevice::ReadOnly));
    m_box.setStyleSheet(QString::fromUtf8(skin.readAll()));
    m_box.show();
    QCoreApplication::processEvents();
    const QWidget* settings = find<QWidget>("分组框12");
    for (const char* name : {"编辑框21", "编辑框22", "编辑框29", "标签41", "按钮10", "按钮11"}) {
        const QWidget* control = find<QWidget>(name);
        const QRect inBox(control->mapTo(settings, QPoint(0, 0)), control->size());
        EXPECT_TRUE(settings->rect().contains(inBox)) << name;
    }
    EXPECT_TRUE(
        QRect(0, 0, 475, 310).contains(QRect(settings->mapTo(&m_box, QPoint(0, 0)), settings->size())));
}

TEST_F(DecorationPanelTest, SettingsThatAreNotPositiveWholeNumbersAreRefused) {
    ScopedRunDirectory runDirectory;
    struct Row {
        const char* action;
        const char* generation;
        const char* pages;
        const char* named;
    };
    const Row rows[] = {
        {"0", "22000", "20", "动作延迟"},
        {"abc", "22000", "20", "动作延迟"},
        {"500", "-1", "20", "生成延迟"},
        {"500", "2.5", "20", "生成延迟"},
        {"500", "22000", "", "商品页数"},
        {"500", "22000", "0", "商品页数"},
        {"500", "22000", "99999999999", "商品页数"},
    };
    for (const Row& row : rows) {
        m_messages.clear();
        setSettings(row.action, row.generation, row.pages);
        find<QPushButton>("按钮10")->click();
        ASSERT_EQ(m_messages.messages().size(), 1u) << row.named;
        EXPECT_TRUE(m_messages.last().text.contains(QString::fromUtf8(row.named))) << row.named;
        EXPECT_EQ(m_messages.last().icon, ui::MessageIcon::Warning);
        EXPECT_FALSE(m_panel->isRunning());
    }
    EXPECT_FALSE(std::filesystem::exists(runDirectory.path() / std::filesystem::path(u8"详情装修步骤.txt")))
        << "refused before anything else happens";
}

// Enter in any setting presses "开始（F7）", the form's main button: here its check of the settings.
TEST_F(DecorationPanelTest, EnterInASettingStarts) {
    ScopedRunDirectory runDirectory;
    m_box.show();
    m_box.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_box));
    for (const char* edit : {"编辑框21", "编辑框22", "编辑框29"}) {
        m_messages.clear();
        setSettings("500", "22000", "20");
        find<QLineEdit>(edit)->setText(QStringLiteral("x"));
        find<QLineEdit>(edit)->setFocus();
        QTest::keyClick(find<QLineEdit>(edit), Qt::Key_Return);
        ASSERT_EQ(m_messages.messages().size(), 1u) << edit;
        EXPECT_EQ(m_messages.last().caption, QStringLiteral("设置有误")) << edit;
    }
}

TEST_F(DecorationPanelTest, AFaultyStepFileIsNamedWithItsLine) {
    ScopedRunDirectory runDirectory;
    runDirectory.writeSteps("press Tab\nclick nowhere\n");
    find<QPushButton>("按钮10")->click();
    ASSERT_EQ(m_messages.messages().size(), 1u);
    EXPECT_TRUE(m_messages.last().text.contains(QStringLiteral("第 2 行")));
    EXPECT_TRUE(m_messages.last().text.contains(QStringLiteral("click nowhere")));
    EXPECT_EQ(m_messages.last().caption, QStringLiteral("步骤文件有误"));
    EXPECT_FALSE(m_panel->isRunning());
}

// Failures made with POSIX permissions, and a session without an X display: neither is Windows's.
#ifndef _WIN32
TEST_F(DecorationPanelTest, ADefaultStepFileThatCannotBeWrittenIsNamedWithTheReason) {
    struct Row {
        const char* name;
        bool folderExists;
        QString reason;
    };
    const Row rows[] = {
        // A missing run folder is made on first use, so only a folder the user may not write is left.
        {"read-only run folder", true, QStringLiteral("没有访问权限")},
    };
    EnvironmentGuard noDisplay("DISPLAY", std::nullopt); // the run itself ends at once for want of a desktop
    for (const Row& row : rows) {
        ScopedRunDirectory runDirectory;
        const std::filesystem::path folder =
            row.folderExists ? runDirectory.path() : runDirectory.path() / "gone";
        EnvironmentGuard runFolder("VARROW_RUN_DIR", folder.string());
        if (row.folderExists)
            std::filesystem::permissions(runDirectory.path(), std::filesystem::perms::owner_read |
                                                                  std::filesystem::perms::owner_exec);
        m_messages.clear();
        find<QPushButton>("按钮10")->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !m_panel->isRunning(); }, 10000)) << row.name;
        ASSERT_GE(m_messages.messages().size(), 1u) << row.name;
        const auto& message = m_messages.messages().front();
        EXPECT_EQ(message.caption, QStringLiteral("步骤文件没有写出")) << row.name;
        EXPECT_EQ(message.icon, ui::MessageIcon::Warning) << row.name;
        // The file the user is to edit, what went wrong with it and why, all in Chinese.
        const QString file = ui::fromPath(folder / std::filesystem::path(u8"详情装修步骤.txt"));
        const QString sentence = QStringLiteral("无法创建文件“%1”（%2）。").arg(file, row.reason);
        EXPECT_TRUE(message.text.contains(sentence)) << row.name << ": " << message.text.toStdString();
        QString withoutFile = message.text;
        withoutFile.remove(file);
        EXPECT_FALSE(withoutFile.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))))
            << row.name << ": no system English, no other file: " << message.text.toStdString();
    }
}

TEST_F(DecorationPanelTest, AnOutputFolderThatCannotBeMadeIsSaidAndNothingStarts) {
    ScopedRunDirectory runDirectory;
    const std::filesystem::path unreachable = runDirectory.path() / "outputs";
    std::filesystem::permissions(runDirectory.path(),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const EnvironmentGuard unreachableRunDirectory("VARROW_RUN_DIR", unreachable.string());
    find<QPushButton>("按钮10")->click();
    ASSERT_EQ(m_messages.messages().size(), 1u);
    EXPECT_EQ(m_messages.last().icon, ui::MessageIcon::Error);
    EXPECT_EQ(m_messages.last().text,
              QString::fromStdString("无法创建输出文件夹“" + unreachable.string() + "”（没有访问权限）。"));
    EXPECT_FALSE(m_panel->isRunning());
    EXPECT_FALSE(std::filesystem::exists(unreachable));
}

TEST_F(DecorationPanelTest, WithoutADesktopHotkeysAreQuietAndStartSaysWhy) {
    ScopedRunDirectory runDirectory;
    EnvironmentGuard noDisplay("DISPLAY", std::nullopt);
    m_panel->activateHotkeys();
    m_panel->activateHotkeys();
    m_panel->releaseHotkeys();
    EXPECT_TRUE(m_messages.empty()) << "no message until the user starts";

    find<QPushButton>("按钮10")->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_panel->isRunning(); }, 10000));
    ASSERT_EQ(m_messages.messages().size(), 1u);
    EXPECT_EQ(m_messages.last().icon, ui::MessageIcon::Error);
    EXPECT_TRUE(m_messages.last().text.contains(QStringLiteral("无法连接到桌面")));
    EXPECT_TRUE(find<QPushButton>("按钮10")->isEnabled());
    EXPECT_TRUE(std::filesystem::exists(runDirectory.path() / std::filesystem::path(u8"详情装修步骤.txt")))
        << "the default steps are written out for the user to edit";
}
#endif

} // namespace
