#pragma once

#include "net/endpoints.h"

#include <QString>

/// The user's settings file for the outside services: "服务设置.ini" in the program's configuration
/// folder (on Linux ~/.config/varrow-toolbox/). Set the application name first.
QString serviceSettingsPath();

/// Reads the INI file at `path` (UTF-8) into what net/endpoints.h falls back to after the environment.
/// Only keys outside any [section] count. A missing file is Absent; a file that is not a regular file,
/// is over 1 MiB or cannot be opened is Unreadable; one QSettings cannot parse is Malformed.
net::SettingsFile readServiceSettings(const QString& path);

/// Reads the user's settings file and installs it for net::endpoint(); once, before any worker runs.
void loadServiceSettings();
