// Where a Windows user's settings file is: the folder the command line's --help names,
// %LOCALAPPDATA%\varrow-toolbox.
#include "app/service_settings.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

TEST(ServiceSettingsWin, TheFileIsInTheUsersLocalApplicationData) {
    const QString name = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(QStringLiteral("varrow-toolbox"));
    const std::filesystem::path file(serviceSettingsPath().toStdWString());
    QCoreApplication::setApplicationName(name);
    const wchar_t* localAppData = _wgetenv(L"LOCALAPPDATA");
    ASSERT_NE(localAppData, nullptr);
    EXPECT_EQ(file, std::filesystem::path(localAppData) / L"varrow-toolbox" / L"服务设置.ini");
}

} // namespace
