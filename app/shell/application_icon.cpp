#include "app/shell/application_icon.h"

#include <QApplication>

// The built-in sizes are what QIcon::fromTheme returns when the desktop theme has no icon of that
// name.
QIcon applicationIcon() {
    QIcon builtIn;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        builtIn.addFile(QStringLiteral(":/assets/icons/hicolor/%1x%1/apps/cn.varrow.toolbox.png").arg(size),
                        QSize(size, size));
    return QIcon::fromTheme(QStringLiteral("cn.varrow.toolbox"), builtIn);
}

void installApplicationIcon(QApplication& application) {
    application.setWindowIcon(applicationIcon());
}
