/*
 * Shows messages about service settings that cannot be used. When a SettingsOpener is installed,
 * the box gets a button that opens the settings. The opener is kept in a function-local static
 * that setSettingsOpener swaps. showServiceFailure turns a service error into text and routes it
 * through the settings path only when the error blames a setting.
 */
#include "ui/setting_message.h"

#include "net/service_messages.h"

#include <QPointer>
#include <QWidget>

namespace ui {
namespace {

SettingsOpener& installedOpener() {
    static SettingsOpener opener;
    return opener;
}

} // namespace

SettingsOpener setSettingsOpener(SettingsOpener opener) {
    SettingsOpener previous = std::move(installedOpener());
    installedOpener() = std::move(opener);
    return previous;
}

void showSettingMessage(QWidget* parent, const QString& text, const QString& caption, MessageIcon icon) {
    if (!installedOpener()) {
        showMessage(parent, text, caption, icon);
        return;
    }
    // The box runs its own loop: the window it belongs to may be gone by the time it closes.
    showMessageWithAction(parent, text, caption, icon, QString::fromUtf8(kOpenSettingsAction),
                          [window = QPointer<QWidget>(parent)] {
                              // The opener is looked up when the button is pressed, not when the
                              // box is made. A window that is gone by then reaches it as null
                              // through the QPointer.
                              if (const SettingsOpener& open = installedOpener())
                                  open(window.data());
                          });
}

void showServiceFailure(QWidget* parent, std::string_view service, const net::ServiceError& error,
                        const QString& caption, MessageIcon icon) {
    const QString text = QString::fromStdString(net::serviceErrorText(service, error));
    // An empty text means there is nothing to tell, and no box opens.
    if (text.isEmpty())
        return;
    if (net::blamesSetting(error))
        showSettingMessage(parent, text, caption, icon);
    else
        showMessage(parent, text, caption, icon);
}

} // namespace ui
