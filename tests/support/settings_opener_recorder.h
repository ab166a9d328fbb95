#pragma once

#include "ui/setting_message.h"

#include <QWidget>

#include <vector>

/// Stands in, while it lives, for the services' settings window that messages blaming a setting open:
/// it records the windows it was opened over.
class SettingsOpenerRecorder {
public:
    SettingsOpenerRecorder() {
        m_previous = ui::setSettingsOpener([this](QWidget* over) { m_openedOver.push_back(over); });
    }
    ~SettingsOpenerRecorder() { ui::setSettingsOpener(std::move(m_previous)); }
    SettingsOpenerRecorder(const SettingsOpenerRecorder&) = delete;
    SettingsOpenerRecorder& operator=(const SettingsOpenerRecorder&) = delete;

    /// Whether `message` offers the settings and, when that is chosen, opens them once, over `over`.
    bool opensSettingsOver(const ui::Message& message, QWidget* over) {
        if (message.action != QString::fromUtf8(ui::kOpenSettingsAction) || !message.onAction)
            return false;
        m_openedOver.clear();
        message.onAction();
        return m_openedOver == std::vector<QWidget*>{over};
    }

private:
    std::vector<QWidget*> m_openedOver;
    ui::SettingsOpener m_previous;
};
