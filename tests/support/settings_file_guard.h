#pragma once

#include "net/endpoints.h"

/// Installs a settings file for the endpoints while it lives, then puts back the one before (tests that
/// use it link varrow_net).
class SettingsFileGuard {
public:
    explicit SettingsFileGuard(net::SettingsFile file) : m_previous(net::setSettingsFile(std::move(file))) {}
    ~SettingsFileGuard() { net::setSettingsFile(std::move(m_previous)); }
    SettingsFileGuard(const SettingsFileGuard&) = delete;
    SettingsFileGuard& operator=(const SettingsFileGuard&) = delete;

private:
    net::SettingsFile m_previous;
};
