#pragma once

class QCoreApplication;

/// Makes the texts Qt itself shows (standard buttons, file dialog, context menus) Chinese, whatever the
/// desktop's language: the Chinese locale, and Qt's own translations (qtbase_zh_CN.qm from Qt's
/// translations folder). Without that file the program still runs, with Qt's English texts; returns
/// whether it was loaded.
bool installChineseTexts(QCoreApplication& application);
