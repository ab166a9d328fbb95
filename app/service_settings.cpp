/*
 * Locates and reads the services' settings file; loadServiceSettings hands the result to
 * net::setSettingsFile and needs the application name set first, since the path depends on it.
 */
#include "app/service_settings.h"

#include "net/settings_store.h"
#include "platform/utf8_path.h"

#include <QDir>
#include <QStandardPaths>

QString serviceSettingsPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("服务设置.ini"));
}

net::SettingsFile readServiceSettings(const QString& path) {
    return net::readSettingsFile(platform::pathFromUtf8(path.toStdString()));
}

void loadServiceSettings() {
    net::setSettingsFile(readServiceSettings(serviceSettingsPath()));
}
