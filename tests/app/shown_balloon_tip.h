#pragma once

#include <QApplication>
#include <QLabel>

/// The floating window's start-up balloon tip as the user sees it: the shown tooltip window with its
/// words, whatever draws it; null while none shows.
inline const QWidget* shownBalloonTip() {
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        const auto* label = qobject_cast<const QLabel*>(window);
        if (label && label->isVisible() && label->windowType() == Qt::ToolTip &&
            label->text() == QStringLiteral("我在这儿噢！双击打开主程序，右键可以退出程序 "))
            return label;
    }
    return nullptr;
}
