#include "app/service_settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

// A settings file is a few lines; anything larger is not one, and is not read into memory.
constexpr qint64 kMaxSettingsBytes = qint64{1} << 20;

// A value as the file gives it; nullopt when it is not text (an "@Variant(...)" form and the like).
std::optional<std::string> textOf(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString().toStdString();
    case QMetaType::QByteArray:
        return value.toByteArray().toStdString();
    case QMetaType::QStringList:
        // QSettings splits an unquoted value at its commas; joined again, it is the value as written.
        return value.toStringList().join(QLatin1Char(',')).toStdString();
    default:
        return std::nullopt;
    }
}

} // namespace

QString serviceSettingsPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("服务设置.ini"));
}

net::SettingsFile readServiceSettings(const QString& path) {
    net::SettingsFile file;
    file.path = QDir::toNativeSeparators(path).toStdString();
    const QFileInfo info(path);
    if (!info.exists())
        return file;
    // QSettings would block on a FIFO and read a device or a huge file whole.
    if (!info.isFile() || info.size() > kMaxSettingsBytes) {
        file.state = net::SettingsFile::State::Unreadable;
        return file;
    }
    const QSettings settings(path, QSettings::IniFormat);
    switch (settings.status()) {
    case QSettings::AccessError:
        file.state = net::SettingsFile::State::Unreadable;
        return file;
    case QSettings::FormatError:
        file.state = net::SettingsFile::State::Malformed;
        return file;
    case QSettings::NoError:
        break;
    }
    file.state = net::SettingsFile::State::Read;
    for (const QString& key : settings.childKeys())
        file.values.emplace(key.toStdString(), textOf(settings.value(key)));
    return file;
}

void loadServiceSettings() {
    net::setSettingsFile(readServiceSettings(serviceSettingsPath()));
}
