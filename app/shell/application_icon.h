#pragma once

#include <QIcon>

class QApplication;

/// The program's icon: the desktop theme's "cn.varrow.toolbox" where a theme has it (the installed Linux
/// package puts it there), else the sizes built into the program.
QIcon applicationIcon();

/// Makes it the icon of every window the program opens (title bars, task bars, dialogs).
void installApplicationIcon(QApplication& application);
