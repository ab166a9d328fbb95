#pragma once

// Small helpers for the tools' widgets: texts between the cores' UTF-8 and Qt, paths, and the box that
// a press empties.

#include <QSize>
#include <QString>

#include <filesystem>
#include <string_view>

class QAbstractButton;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace ui {

/// UTF-8 text as a QString (broken bytes become U+FFFD).
QString fromUtf8(std::string_view text);

/// `text` (UTF-8) as a QString of at most `limit` characters, never cut inside a surrogate pair: what a
/// box is given, made on a worker so that the UI thread only sets it (laying out a longer text would
/// stall the window).
QString limitedText(std::string_view text, qsizetype limit);

/// Like limitedText, with "…" after a text that was cut: for a cell of a list, which must never lay out a
/// huge text (the value itself stays whole where it is kept).
QString elidedText(std::string_view text, qsizetype limit);

/// A path as the user reads it, and back.
QString fromPath(const std::filesystem::path& path);
std::filesystem::path toPath(const QString& path);

/// From now on every left press into `box` empties it before it places the caret, so a new value can be
/// typed at once; with `onlyWhileText`, only while the box still holds exactly that text (a prompt
/// written into the box).
void clearOnPress(QLineEdit* box, const QString& onlyWhileText = {});

/// From now on Enter (Return or the keypad's) in `box` clicks `button`, the main button of the box's
/// form, when it is enabled. The key goes no further either way: it never reaches the window's
/// default button, which may belong to another form.
void pressOnEnter(QWidget* box, QAbstractButton* button);

/// Keeps `content` over all of `box`, the frame of a group box included (the pages' contents keep clear
/// of it themselves, as designed): `content` follows the box's size and the box asks its own layout for
/// the room `content` needs.
void fillBox(QWidget* box, QWidget* content);

/// Asks the desktop to show `folder` in its file manager; false when it could not.
bool openFolder(const std::filesystem::path& folder);

/// Grows the buffer that top-level `window` is painted into to `largest`, and has the window painted
/// again (at its own size). Growing the buffer with the window costs the UI thread about 10 ms (a new
/// shared image, its pages faulted in as it is painted) the first time: done ahead, at a quiet moment,
/// a window that widens later mostly reuses it.
void reserveWindowBuffer(QWidget* window, QSize largest);

/// Makes `box` a result box: read-only, its text selectable and copyable with the mouse and the keyboard,
/// and Tab moving on to the next control instead of being swallowed.
void makeResultBox(QPlainTextEdit* box);

/// What a result box is given of a long text: at most `maxCharacters` in all and `maxLineCharacters` in
/// any one line, so that laying it out never stalls the window. `cut` says whether anything was left out
/// (a cut line ends in "…").
struct ShownText {
    QString text;
    bool cut = false;
};
ShownText shownText(std::string_view text, qsizetype maxCharacters, qsizetype maxLineCharacters);

} // namespace ui
