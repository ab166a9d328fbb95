// Start-up: Qt's own Chinese texts and the services' settings file, both from the real thing (Qt's
// installed translation file, a real INI file in a configuration folder).
#include "app/chinese_texts.h"
#include "app/service_settings.h"
#include "platform/utf8_path.h"

#include "environment_guard.h"
#include "settings_file_guard.h"
#include "temporary_directory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

using net::Endpoint;
using net::SettingsFile;

// Keeps each action's text up to the first tab, dropping any shortcut after a tab, so items
// compare with plain captions.
QStringList textsOf(const QList<QAction*>& actions) {
    QStringList texts;
    for (const QAction* action : actions)
        texts << action->text().section(QLatin1Char('\t'), 0, 0);
    return texts;
}

TEST(ChineseTexts, QtsOwnButtonsDialogsAndMenusSpeakChinese) {
    // Every check below depends on the translation, so the test stops here if it fails to install;
    // installing it also makes Chinese the default locale.
    ASSERT_TRUE(installChineseTexts(*qApp)) << "qtbase_zh_CN.qm (Debian qt6-translations-l10n) is missing";
    EXPECT_EQ(QLocale().language(), QLocale::Chinese);

    QMessageBox box(QMessageBox::Warning, QStringLiteral("查询失败"), QStringLiteral("说明"),
                    QMessageBox::Ok);
    EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));

    QLineEdit edit;
    // createStandardContextMenu hands ownership to the caller, and the unique_ptr deletes the
    // menu.
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    const QStringList items = textsOf(menu->actions());
    for (const QString& wanted :
         {QStringLiteral("撤消(&U)"), QStringLiteral("剪切(&T)"), QStringLiteral("复制(&C)"),
          QStringLiteral("粘贴(&P)"), QStringLiteral("全选")})
        EXPECT_TRUE(items.contains(wanted))
            << wanted.toStdString() << " in " << items.join(u'|').toStdString();

    QFileDialog dialog;
    // Without a native dialog the labels are QLabel children built by Qt, which the search below
    // can find.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QStringList labels;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        labels << label->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("查找范围："))) << labels.join(u'|').toStdString();
    EXPECT_TRUE(labels.contains(QStringLiteral("文件名称(&N)："))) << labels.join(u'|').toStdString();
    // The file list's type names, which the translation file keeps under the dialog's own name.
    EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "Folder"), QStringLiteral("文件夹"));
    EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "%1 File"), QStringLiteral("%1 文件"));
}

// The settings tests move the configuration folder with XDG_CONFIG_HOME, which Qt reads on Linux only (on
// Windows it is the user's local application data, see settings_location_win_test.cpp).
#ifndef _WIN32
class ServiceSettingsTest : public testing::Test {
protected:
    // m_name's initializer runs before this body, so it keeps the previous application name for
    // the destructor to restore.
    ServiceSettingsTest() { QCoreApplication::setApplicationName(QStringLiteral("varrow-toolbox")); }
    ~ServiceSettingsTest() override { QCoreApplication::setApplicationName(m_name); }

    std::filesystem::path settingsFile() const {
        // The settings path is the configuration folder, then the application name, then the file
        // name; the u8 literal keeps the Chinese file name in UTF-8.
        return m_config.path() / "varrow-toolbox" / std::filesystem::path(u8"服务设置.ini");
    }
    void writeSettings(const std::string& text) const {
        std::filesystem::create_directories(settingsFile().parent_path());
        // Binary mode writes the bytes exactly as given, including the test's raw byte strings.
        std::ofstream(settingsFile(), std::ios::binary) << text;
    }

    QString m_name = QCoreApplication::applicationName();
    TemporaryDirectory m_config;
    // XDG_CONFIG_HOME points at the temporary folder, and the host variable is unset so the file
    // and the built-in values are tested first.
    EnvironmentGuard m_configHome{"XDG_CONFIG_HOME", m_config.path().string()};
    EnvironmentGuard m_serviceHost{"VARROW_AI_SERVICE_HOST", std::nullopt};
    SettingsFileGuard m_installed{{}};
};

TEST_F(ServiceSettingsTest, TheFileInTheConfigurationFolderComesBetweenEnvironmentAndDefault) {
    EXPECT_EQ(platform::pathFromUtf8(serviceSettingsPath().toStdString()), settingsFile());
    loadServiceSettings(); // no file yet
    // With no file, the built-in value is used.
    EXPECT_EQ(net::endpoint(Endpoint::AiServiceHost).value(), net::builtInValue(Endpoint::AiServiceHost));

    writeSettings("; 服务设置\n"
                  "VARROW_AI_SERVICE_HOST = https://ai.settings.test:8443\n"
                  "VARROW_TAOBAO_ITEM_HOST=例子.中国\n"
                  "[其他]\n"
                  "VARROW_AI_WEB_HOST=web.section.test\n");
    // The settings are loaded again after the file is written; the key with spaces around '=' is
    // accepted and overrides the built-in value.
    loadServiceSettings();
    EXPECT_EQ(net::endpoint(Endpoint::AiServiceHost).value(), "https://ai.settings.test:8443");
    // Values are UTF-8; this one is read as written, then refused as no host.
    const SettingsFile read = readServiceSettings(serviceSettingsPath());
    EXPECT_EQ(read.values.at("VARROW_TAOBAO_ITEM_HOST"), "例子.中国");
    EXPECT_EQ(net::endpoint(Endpoint::TaobaoItemHost).error().kind, net::EndpointError::Kind::Malformed);
    // Keys inside a section are not the program's.
    EXPECT_EQ(net::endpoint(Endpoint::AiWebFrontEndHost).value(),
              net::builtInValue(Endpoint::AiWebFrontEndHost));

    m_serviceHost.set("http://127.0.0.1:8080");
    // The environment variable takes effect with no reload and wins over the file's value.
    EXPECT_EQ(net::endpoint(Endpoint::AiServiceHost).value(), "http://127.0.0.1:8080");
}

TEST_F(ServiceSettingsTest, AFileThatCannotBeReadOrParsedIsReportedNeverHalfUsed) {
    // Bytes no settings file holds: a picture, random bytes, a file saved as UTF-16.
    std::string randomBytes(4096, '\0');
    // The fixed seed gives the same 4096 bytes on every run.
    std::mt19937 random(26);
    std::ranges::generate(randomBytes, [&] { return static_cast<char>(random()); });
    // Both strings pass their length because they hold NUL bytes.
    const std::string picture("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10", 20);
    const std::string utf16("\xff\xfeV\0A\0R\0=\0x\0\n\0", 16);
    struct Case {
        const char* name;
        std::function<void()> make;
        SettingsFile::State state;
        // Unreadable cases leave the fault at its zero default; it is checked only for Malformed
        // cases.
        net::SettingsFileFault fault{};
    };
    using Fault = net::SettingsFileFault::Kind;
    const Case cases[] = {
        {"UnclosedSection",
         [&] { writeSettings("VARROW_AI_SERVICE_HOST=ai.test\n[服务\n"); },
         SettingsFile::State::Malformed,
         {Fault::BadLine, 2}},
        {"LineWithoutEquals",
         [&] { writeSettings("; 服务设置\nVARROW_AI_SERVICE_HOST shop.example.com\n"); },
         SettingsFile::State::Malformed,
         {Fault::BadLine, 2}},
        {"Prose",
         [&] { writeSettings("VARROW_AI_SERVICE_HOST=ai.test\n请使用我们的服务器。\n"); },
         SettingsFile::State::Malformed,
         {Fault::BadLine, 2}},
        {"Picture", [&] { writeSettings(picture); }, SettingsFile::State::Malformed, {Fault::NotText, 2}},
        {"RandomBytes",
         [&] { writeSettings(randomBytes); },
         SettingsFile::State::Malformed,
         {Fault::NotText, 0}}, // wherever the first control byte falls
        {"Utf16", [&] { writeSettings(utf16); }, SettingsFile::State::Malformed, {Fault::NotText, 1}},
        {"Folder", [&] { std::filesystem::create_directories(settingsFile()); },
         SettingsFile::State::Unreadable},
        // A FIFO would block the start-up for good if it were opened.
        {"Fifo",
         [&] {
             std::filesystem::create_directories(settingsFile().parent_path());
             // A FIFO at the settings path must come back as Unreadable, without start-up waiting
             // on it.
             ASSERT_EQ(::mkfifo(settingsFile().c_str(), 0600), 0);
         },
         SettingsFile::State::Unreadable},
        {"Huge", [&] { writeSettings("VARROW_AI_SERVICE_HOST=ai.test\n" + std::string(2 << 20, ';')); },
         SettingsFile::State::Unreadable},
    };
    for (const Case& c : cases) {
        // remove_all clears the previous case's file, folder or FIFO alike.
        std::filesystem::remove_all(settingsFile());
        c.make();
        loadServiceSettings();
        const auto host = net::endpoint(Endpoint::AiServiceHost);
        ASSERT_FALSE(host.has_value()) << c.name;
        // Even where an earlier line sets a valid host, a faulty file leaves the endpoint with no
        // value at all.
        EXPECT_EQ(host.error().kind, c.state == SettingsFile::State::Malformed
                                         ? net::EndpointError::Kind::FileMalformed
                                         : net::EndpointError::Kind::FileUnreadable)
            << c.name;
        EXPECT_EQ(std::filesystem::path(host.error().settingsFile), settingsFile()) << c.name;
        if (c.state == SettingsFile::State::Malformed) {
            const net::SettingsFileFault& fault = host.error().fileFault;
            EXPECT_EQ(fault.kind, c.fault.kind) << c.name;
            // An expected line of 0 turns this into fault.line == max(fault.line, 1), which holds
            // for any line from 1 up; other cases must match exactly.
            EXPECT_EQ(fault.line, c.fault.line ? c.fault.line : std::max<std::size_t>(fault.line, 1))
                << c.name;
        }
    }

    // A value QSettings, which read the file before, took for something other than text is a malformed
    // value, not a crash.
    std::filesystem::remove_all(settingsFile());
    // A value in QSettings' @Variant form, written as raw text into the file.
    writeSettings("VARROW_AI_ACCESS_TOKEN=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\0)\n");
    loadServiceSettings();
    EXPECT_EQ(net::endpoint(Endpoint::AiAccessToken).error().kind, net::EndpointError::Kind::Malformed);
}

#endif

} // namespace
