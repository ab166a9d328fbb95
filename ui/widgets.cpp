#include "ui/widgets.h"

#include <QAbstractButton>
#include <QBackingStore>
#include <QDesktopServices>
#include <QEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <type_traits>
#include <utility>

namespace ui {
namespace {

class ClearOnPress : public QObject {
public:
    ClearOnPress(QLineEdit* box, QString onlyWhileText)
        : QObject(box), m_box(box), m_onlyWhile(std::move(onlyWhileText)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_box && event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
            (m_onlyWhile.isEmpty() || m_box->text() == m_onlyWhile))
            m_box->clear(); // the press itself goes on and places the caret
        return false;
    }

private:
    QLineEdit* m_box;
    QString m_onlyWhile;
};

class PressOnEnter : public QObject {
public:
    PressOnEnter(QWidget* box, QAbstractButton* button) : QObject(box), m_box(box), m_button(button) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_box || event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (!enter || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        if (m_button && m_button->isEnabled())
            m_button->click();
        return true;
    }

private:
    QWidget* m_box;
    QPointer<QAbstractButton> m_button;
};

// Keeps a box's content over all of the box, and the box asking for the room the content needs. Not a
// layout of the box: that would keep the content off a group box's frame, where the pages' designs
// place their margins, and ask for the frame's width besides.
class BoxFill : public QObject {
public:
    BoxFill(QWidget* box, QWidget* content) : QObject(box), m_box(box), m_content(content) {
        content->setParent(box);
        content->setGeometry(box->rect());
        box->installEventFilter(this);
        content->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_box && event->type() == QEvent::Resize)
            m_content->setGeometry(m_box->rect());
        else if (watched == m_content && event->type() == QEvent::LayoutRequest)
            m_box->setMinimumSize(m_box->minimumSize().expandedTo(m_content->minimumSizeHint()));
        return false;
    }

private:
    QWidget* m_box;
    QWidget* m_content;
};

} // namespace

QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

namespace {

// `text` as at most `limit` UTF-16 units, and whether anything was cut. Only the bytes that can matter
// are converted: a character takes at most four bytes and at least one unit.
std::pair<QString, bool> cutText(std::string_view text, qsizetype limit) {
    const auto mostBytes = static_cast<std::size_t>(std::max<qsizetype>(limit, 0)) * 4;
    bool cut = text.size() > mostBytes;
    QString shown = fromUtf8(text.substr(0, mostBytes));
    if (shown.size() > limit) {
        shown.truncate(limit);
        if (!shown.isEmpty() && shown.back().isHighSurrogate())
            shown.chop(1);
        cut = true;
    }
    return {shown, cut};
}

} // namespace

QString limitedText(std::string_view text, qsizetype limit) {
    return cutText(text, limit).first;
}

ShownText shownText(std::string_view text, qsizetype maxCharacters, qsizetype maxLineCharacters) {
    auto [whole, cut] = cutText(text, maxCharacters);
    // A line is laid out as a whole, so one long line stalls the window as much as a long text.
    QString shown;
    shown.reserve(whole.size());
    for (qsizetype start = 0;;) {
        qsizetype end = whole.indexOf(u'\n', start);
        const bool last = end < 0;
        if (last)
            end = whole.size();
        const QStringView line = QStringView(whole).mid(start, end - start);
        if (line.size() > maxLineCharacters) {
            qsizetype keep = std::max<qsizetype>(maxLineCharacters - 1, 0);
            if (keep > 0 && line[keep - 1].isHighSurrogate())
                --keep;
            shown += line.left(keep);
            shown += QChar(0x2026); // …
            cut = true;
        } else {
            shown += line;
        }
        if (last)
            break;
        shown += u'\n';
        start = end + 1;
    }
    return {shown, cut};
}

QString elidedText(std::string_view text, qsizetype limit) {
    auto [shown, cut] = cutText(text, limit);
    if (cut)
        shown += QChar(0x2026); // …
    return shown;
}

// Windows names files in UTF-16; Linux in bytes of the locale's encoding, which QFile converts as Qt's
// own dialogs do.
constexpr bool kWideFileNames = std::is_same_v<std::filesystem::path::value_type, wchar_t>;

QString fromPath(const std::filesystem::path& path) {
    if constexpr (kWideFileNames)
        return QString::fromStdWString(path.wstring());
    else
        return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

std::filesystem::path toPath(const QString& path) {
    if constexpr (kWideFileNames)
        return std::filesystem::path(path.toStdWString());
    else
        // NOLINT(narrow-path): a POSIX file name is bytes in the locale's encoding, as QFile makes them
        return std::filesystem::path(QFile::encodeName(path).toStdString());
}

void clearOnPress(QLineEdit* box, const QString& onlyWhileText) {
    box->installEventFilter(new ClearOnPress(box, onlyWhileText));
}

void pressOnEnter(QWidget* box, QAbstractButton* button) {
    box->installEventFilter(new PressOnEnter(box, button));
}

void fillBox(QWidget* box, QWidget* content) {
    new BoxFill(box, content);
}

void reserveWindowBuffer(QWidget* window, QSize largest) {
    QBackingStore* buffer = window->backingStore();
    if (!buffer || buffer->size().expandedTo(largest) == buffer->size())
        return;
    buffer->resize(buffer->size().expandedTo(largest));
    // The next paint sizes the buffer back to the window (keeping the larger image) and fills it anew.
    window->update();
}

bool openFolder(const std::filesystem::path& folder) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(fromPath(folder)));
}

void makeResultBox(QPlainTextEdit* box) {
    box->setReadOnly(true);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box->setTabChangesFocus(true);
}

} // namespace ui
