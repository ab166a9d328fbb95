#pragma once

#include <QPointer>
#include <QString>
#include <cstddef>

class QFileDialog;
class QWidget;

namespace ui {

/// Sets `dialog` up to ask for one existing file in `directory`, offering `filter`: always Qt's own
/// dialog, which speaks the program's Chinese (a desktop's native one speaks the desktop's language),
/// with dates in the program's locale rather than the desktop's.
void setUpOpenFileDialog(QFileDialog& dialog, const QString& directory, const QString& filter);

/// One such dialog, made once and shown again for each question. Making Qt's dialog at once keeps the UI
/// thread busy for 50-100 ms and its first showing for about 20 more: prepareInSteps() pays that ahead,
/// at a moment the user is not waiting, in steps that each fit in a frame, so that asking later shows the
/// dialog within a frame.
class ReusedOpenFileDialog {
public:
    /// The dialog will be a child of `parent` (and go with it) and offer `filter`.
    ReusedOpenFileDialog(QWidget* parent, QString filter) : m_parent(parent), m_filter(std::move(filter)) {}

    /// Makes the dialog, open at `directory`, and lays it out, unless that is done: one step a frame, the
    /// user's input handled between them.
    void prepareInSteps(const QString& directory);
    /// The same, at once.
    void prepare(const QString& directory);
    /// Asks for one existing file in `directory`; "" when the user cancels.
    QString choose(const QString& directory);

private:
    /// Takes the next step of preparing; false once there is none left.
    bool takeNextStep(const QString& directory);
    /// Takes step `step` of making the dialog itself, counted from 0.
    void takeDialogStep(std::size_t step, const QString& directory);
    /// Draws band `band` of the dialog's picture, from the top.
    void drawBand(int band);

    QWidget* m_parent;
    QString m_filter;
    std::size_t m_stepsTaken = 0;
    QPointer<QFileDialog> m_dialog;
};

} // namespace ui
