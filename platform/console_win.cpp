#include "platform/console.h"

#include "platform/wide_text_win.h"

#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <ostream>
#include <streambuf>

namespace platform {
namespace {

// UTF-8 text written whole characters at a time (a character split between two writes waits for its end)
// to `write`, as UTF-16.
class WholeCharacterBuffer final : public std::streambuf {
public:
    explicit WholeCharacterBuffer(std::function<void(std::wstring_view)> write) : m_write(std::move(write)) {}
    ~WholeCharacterBuffer() override { writeWhole(); }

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
        if (!wide.empty())
            m_write(wide);
        m_pending.erase(0, end);
    }

    std::function<void(std::wstring_view)> m_write;
    std::string m_pending;
};

bool isConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode);
}

// Output that goes into a file or a pipe is written in the code page of the console the program runs in
// (what `chcp` shows), the one cmd writes its own lines in: `a.bat > log.txt` gives a log in one
// encoding. Without a console it is the system's ANSI code page; after `chcp 65001` it is UTF-8. A
// character the code page lacks becomes '?'.
UINT redirectedCodePage() {
    const UINT console = GetConsoleOutputCP();
    return console != 0 ? console : GetACP();
}

std::string inCodePage(std::wstring_view wide, UINT codePage) {
    const int size = static_cast<int>(wide.size());
    const int length = WideCharToMultiByte(codePage, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(std::max(length, 0)), '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), size, bytes.data(), length, nullptr, nullptr);
    return bytes;
}

std::function<void(std::wstring_view)> writerFor(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    if (isConsole(handle)) {
        return [handle](std::wstring_view wide) {
            DWORD written = 0;
            WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        };
    }
    // Through the C library's stream, which ends lines with CR LF as cmd does.
    std::FILE* const file = which == STD_OUTPUT_HANDLE ? stdout : stderr;
    return [file, codePage = redirectedCodePage()](std::wstring_view wide) {
        const std::string bytes = inCodePage(wide, codePage);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fflush(file);
    };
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
    static WholeCharacterBuffer outBuffer(writerFor(STD_OUTPUT_HANDLE));
    static WholeCharacterBuffer errBuffer(writerFor(STD_ERROR_HANDLE));
    static std::ostream out(&outBuffer);
    static std::ostream err(&errBuffer);
    return {out, err, isConsole(GetStdHandle(STD_ERROR_HANDLE))};
}

} // namespace platform
