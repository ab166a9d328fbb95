#pragma once

#include "net/endpoints.h"

#include <QString>

/// The user's settings file for the outside services: "服务设置.ini" in the program's configuration
/// folder (on Linux ~/.config/varrow-toolbox/, on Windows %LOCALAPPDATA%\varrow-toolbox\). Set the
/// application name first.
QString serviceSettingsPath();

/// Reads the settings file at `path` (see net/settings_file.h) into what net/endpoints.h falls back to
/// after the environment. A missing file is Absent; a file that is not a regular file, is over 1 MiB or
/// cannot be read is Unreadable; one whose text cannot be trusted is Malformed, with the line that shows it.
net::SettingsFile readServiceSettings(const QString& path);

/// Reads the user's settings file and installs it for net::endpoint().
void loadServiceSettings();
