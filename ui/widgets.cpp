#include "ui/widgets.h"

#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>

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
        return std::filesystem::path(QFile::encodeName(path).toStdString());
}

void clearOnPress(QLineEdit* box, const QString& onlyWhileText) {
    box->installEventFilter(new ClearOnPress(box, onlyWhileText));
}

} // namespace ui
