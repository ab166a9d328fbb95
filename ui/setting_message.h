#pragma once

// Messages that ask the user to mend a setting of the outside services offer to open the settings
// window, so that the setting can be mended where the message is read.

#include "net/service_answer.h"
#include "ui/message_box.h"

#include <QString>

#include <functional>
#include <string_view>

class QWidget;

namespace ui {

/// The caption of the button that opens the settings from a message.
inline constexpr char kOpenSettingsAction[] = "服务设置…";

/// Opens the services' settings window over `parent`, the window the message belonged to.
using SettingsOpener = std::function<void(QWidget* parent)>;

/// Installs how the settings window is opened (the floating window does); returns the one before.
/// Without one, the messages show no such button.
SettingsOpener setSettingsOpener(SettingsOpener opener);

/// Shows `text`, which asks the user to mend a setting, as showMessage does, with a button that opens the
/// settings once the box has closed.
void showSettingMessage(QWidget* parent, const QString& text, const QString& caption, MessageIcon icon);

/// Shows why a request to `service` brought no answer to use, offering the settings where the sentence
/// blames one (an address, a token); nothing for a request stopped on purpose.
void showServiceFailure(QWidget* parent, std::string_view service, const net::ServiceError& error,
                        const QString& caption, MessageIcon icon);

} // namespace ui
