#include "platform/console.h"

#include "platform/wide_text_win.h"

#include <windows.h>

#include <shellapi.h>

#include <iostream>
#include <ostream>
#include <streambuf>

namespace platform {
namespace {

// Writes UTF-8 text to a console as UTF-16, whole characters at a time (a character split between two
// writes waits for its end).
class ConsoleBuffer final : public std::streambuf {
public:
    explicit ConsoleBuffer(HANDLE console) : m_console(console) {}

protected:
    int_type overflow(int_type character) override {
        if (traits_type::eq_int_type(character, traits_type::eof()))
            return traits_type::not_eof(character);
        m_pending.push_back(traits_type::to_char_type(character));
        if (character == '\n')
            writeWhole();
        return character;
    }

    std::streamsize xsputn(const char* text, std::streamsize count) override {
        m_pending.append(text, static_cast<std::size_t>(count));
        if (m_pending.find('\n') != std::string::npos || m_pending.size() > 4096)
            writeWhole();
        return count;
    }

    int sync() override {
        writeWhole();
        return 0;
    }

private:
    // The pending text up to its last whole character goes out; a cut-off sequence at its end stays.
    void writeWhole() {
        std::size_t end = m_pending.size();
        for (std::size_t back = 1; back <= 3 && back <= m_pending.size(); ++back) {
            const auto byte = static_cast<unsigned char>(m_pending[m_pending.size() - back]);
            if ((byte & 0xC0) == 0x80)
                continue; // a continuation byte: look further back for its lead
            const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            if (length > back)
                end = m_pending.size() - back;
            break;
        }
        const std::wstring wide = widen(std::string_view(m_pending).substr(0, end));
        DWORD written = 0;
        if (!wide.empty())
            WriteConsoleW(m_console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        m_pending.erase(0, end);
    }

    HANDLE m_console;
    std::string m_pending;
};

bool isConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode);
}

std::ostream& streamFor(DWORD which, std::ostream& plain) {
    const HANDLE handle = GetStdHandle(which);
    if (!isConsole(handle))
        return plain;
    static ConsoleBuffer outBuffer(GetStdHandle(STD_OUTPUT_HANDLE));
    static ConsoleBuffer errBuffer(GetStdHandle(STD_ERROR_HANDLE));
    static std::ostream out(&outBuffer);
    static std::ostream err(&errBuffer);
    return which == STD_OUTPUT_HANDLE ? out : err;
}

} // namespace

std::vector<std::string> commandLineArguments(int, char**) {
    std::vector<std::string> words;
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments)
        return words;
    for (int i = 1; i < count; ++i)
        words.push_back(narrow(arguments[i]));
    LocalFree(arguments);
    return words;
}

StandardStreams standardStreams() {
    return {streamFor(STD_OUTPUT_HANDLE, std::cout), streamFor(STD_ERROR_HANDLE, std::cerr),
            isConsole(GetStdHandle(STD_ERROR_HANDLE))};
}

} // namespace platform
