// Runs GoogleTest inside a QApplication, so widget tests can create windows without a desktop: on Qt's
// offscreen platform on Linux, on its windows platform on Windows (the kit has no offscreen plugin; under
// Wine the prefix's null display driver stands in for a screen).
#include "file_access.h"
#include "test_process.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

#ifdef _WIN32
constexpr char kDefaultPlatform[] = "windows";
#else
constexpr char kDefaultPlatform[] = "offscreen";
#endif

// Every message goes to standard error, where CTest shows it (Qt on Windows would send it to a debugger's
// output instead). A fatal one, such as a platform plugin that cannot load, ends the test at once as a
// failure, not in a modal error box that waits for a click that never comes.
void printMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, message).toUtf8().constData());
    std::fflush(stderr);
    if (type == QtFatalMsg)
        std::_Exit(EXIT_FAILURE);
}

#ifdef _WIN32
// Before a fatal start-up error (a platform plugin that cannot load) Qt shows a system message box when the
// program has no console window of its own, as under CTest. While the application starts, dialogs are
// refused: the box fails at once, and the fatal message comes to printMessage instead.
LRESULT CALLBACK refuseDialogs(int code, WPARAM wParam, LPARAM lParam) {
    constexpr ULONG_PTR kDialogClass = 0x8002; // #32770, the class of every system dialog
    if (code == HCBT_CREATEWND) {
        const LPCWSTR windowClass = reinterpret_cast<const CBT_CREATEWNDW*>(lParam)->lpcs->lpszClass;
        if (IS_INTRESOURCE(windowClass) && reinterpret_cast<ULONG_PTR>(windowClass) == kDialogClass)
            return 1;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

class DialogsRefused {
public:
    DialogsRefused() : m_hook(SetWindowsHookExW(WH_CBT, refuseDialogs, nullptr, GetCurrentThreadId())) {}
    ~DialogsRefused() { UnhookWindowsHookEx(m_hook); }
    DialogsRefused(const DialogsRefused&) = delete;
    DialogsRefused& operator=(const DialogsRefused&) = delete;

private:
    HHOOK m_hook;
};
#else
struct DialogsRefused {};
#endif

std::unique_ptr<QApplication> startApplication(int& argc, char** argv) {
    [[maybe_unused]] const DialogsRefused whileStarting;
    return std::make_unique<QApplication>(argc, argv);
}

} // namespace

int main(int argc, char** argv) {
    dropFileAccessOverride();
    failWithoutDialogs();
    qInstallMessageHandler(printMessage);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", kDefaultPlatform);
    const std::unique_ptr<QApplication> application = startApplication(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
