#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

/// Sets an environment variable (or removes it, given nullopt) for the guard's lifetime, then puts back
/// what was there before: the one way tests change the environment. Values are UTF-8.
class EnvironmentGuard {
public:
    EnvironmentGuard(std::string name, const std::optional<std::string>& value) : m_name(std::move(name)) {
        m_before = get(m_name);
        set(value);
    }
    ~EnvironmentGuard() { set(m_before); }
    EnvironmentGuard(const EnvironmentGuard&) = delete;
    EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;

    /// Changes the value while guarded (nullopt removes the variable).
    void set(const std::optional<std::string>& value) const {
#ifdef _WIN32
        // The wide call: the program reads its environment in UTF-16, and a folder's name may hold any
        // character. An empty value removes the variable.
        _wputenv_s(widen(m_name).c_str(), value ? widen(*value).c_str() : L"");
#else
        if (value)
            ::setenv(m_name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
#endif
    }

private:
#ifdef _WIN32
    static std::wstring widen(const std::string& utf8) {
        std::wstring wide(utf8.size(), L'\0');
        const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                               wide.data(), static_cast<int>(wide.size()));
        wide.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
        return wide;
    }
    static std::optional<std::string> get(const std::string& name) {
        const wchar_t* value = _wgetenv(widen(name).c_str());
        if (!value)
            return std::nullopt;
        const int length = WideCharToMultiByte(CP_UTF8, 0, value, -1, nullptr, 0, nullptr, nullptr);
        std::string utf8(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
        WideCharToMultiByte(CP_UTF8, 0, value, -1, utf8.data(), length, nullptr, nullptr);
        utf8.pop_back(); // the terminating zero
        return utf8;
    }
#else
    static std::optional<std::string> get(const std::string& name) {
        if (const char* value = std::getenv(name.c_str()))
            return value;
        return std::nullopt;
    }
#endif

    std::string m_name;
    std::optional<std::string> m_before;
};
