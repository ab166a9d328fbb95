#pragma once

#include <QString>

class QFileDialog;
class QWidget;

namespace ui {

/// Sets `dialog` up to ask for one existing file in `directory`, offering `filter`: always Qt's own
/// dialog, which speaks the program's Chinese (a desktop's native one speaks the desktop's language),
/// with dates in the program's locale rather than the desktop's.
void setUpOpenFileDialog(QFileDialog& dialog, const QString& directory, const QString& filter);

/// Asks for one existing file with such a dialog; "" when the user cancels.
QString chooseFileToOpen(QWidget* parent, const QString& directory, const QString& filter);

} // namespace ui
