#include "app/chinese_texts.h"
#include "app/cli/command_line.h"
#include "app/service_settings.h"
#include "app/shell/application_icon.h"
#include "app/shell/floating_window.h"
#include "app/shell/skin.h"
#include "platform/console.h"
#include "platform/unfinished_writes.h"
#include "qr/qr_module.h"
#include "ui/background_job.h"

#include <QApplication>
#include <QTimer>

#include <cstdlib>

int main(int argc, char* argv[]) {
    // Ctrl-C, a closed terminal or a logout must not leave half-written files beside the user's.
    platform::removeTemporariesOnTerminationSignals();
    // The name decides the configuration folder; both front ends read the services' settings there.
    QCoreApplication::setApplicationName(QStringLiteral("varrow-toolbox"));
    loadServiceSettings();

    if (argc > 1) {
        // Sub-commands never open a window, so they run before (and without) any display connection.
        qr::initModule();
        const platform::StandardStreams streams = platform::standardStreams();
        cli::Console console{streams.out, streams.err, streams.errIsTerminal};
        return cli::run(platform::commandLineArguments(argc, argv), console);
    }

    QApplication application(argc, argv);
    installChineseTexts(application);
    // Names the installed menu entry, so a desktop shows its icon for the program's windows.
    QGuiApplication::setDesktopFileName(QStringLiteral("cn.varrow.toolbox"));
    installApplicationIcon(application);
    // The floating window is a tool window; hiding it for the main window must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    applySkin(application);
    qr::initModule(); // the QR tables, once, before any window can ask for a code

    FloatingWindow floating;
    QObject::connect(&floating, &FloatingWindow::quitRequested, &application, &QApplication::quit);
    floating.show();
    QTimer::singleShot(300, &floating, &FloatingWindow::showBalloonTip);

    const int exitCode = application.exec();
    if (!ui::finishBackgroundJobs(2000)) {
        // The temporaries of writes still running are gone by now (their files stay as they were);
        // what runs on is a worker in a slow step, whose result has nowhere to go any more.
        std::_Exit(exitCode); // no destructors: they would wait for that worker
    }
    return exitCode;
}
