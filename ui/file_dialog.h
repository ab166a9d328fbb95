#pragma once

#include <QPointer>
#include <QString>

class QFileDialog;
class QWidget;

namespace ui {

/// Sets `dialog` up to ask for one existing file in `directory`, offering `filter`: always Qt's own
/// dialog, which speaks the program's Chinese (a desktop's native one speaks the desktop's language),
/// with dates in the program's locale rather than the desktop's.
void setUpOpenFileDialog(QFileDialog& dialog, const QString& directory, const QString& filter);

/// One such dialog, made once and shown again for each question. Making Qt's dialog keeps the UI thread
/// busy for 40-60 ms and its first showing for about 20 more: prepare() pays that ahead, at a moment the
/// user is not waiting, so that asking later shows the dialog within a frame.
class ReusedOpenFileDialog {
public:
    /// The dialog will be a child of `parent` (and go with it) and offer `filter`.
    ReusedOpenFileDialog(QWidget* parent, QString filter) : m_parent(parent), m_filter(std::move(filter)) {}

    /// Makes the dialog, open at `directory`, and lays it out, unless that is done.
    void prepare(const QString& directory);
    /// Asks for one existing file in `directory`; "" when the user cancels.
    QString choose(const QString& directory);

private:
    QWidget* m_parent;
    QString m_filter;
    QPointer<QFileDialog> m_dialog;
};

} // namespace ui
