#include "app/shell/skin.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QProxyStyle>

namespace {

// The platform's style, except that each standard icon is decoded once. Qt's styles decode a standard
// icon's pictures (up to 128 px, from PNG) every time they are asked for it, and each file list asks for
// its folder and file icons anew: making the import's file dialog spent a third of its time there.
class StandardIconsKept : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option,
                       const QWidget* widget) const override {
        if (option)
            return QProxyStyle::standardIcon(icon, option, widget);
        auto kept = m_icons.constFind(icon);
        if (kept == m_icons.cend())
            kept = m_icons.insert(icon, QProxyStyle::standardIcon(icon, nullptr, widget));
        return *kept;
    }

private:
    mutable QHash<StandardPixmap, QIcon> m_icons;
};

} // namespace

void applySkin(QApplication& application) {
    // Before the sheet: the sheet's style draws on top of the application's.
    QApplication::setStyle(new StandardIconsKept);
    QFile sheet(QStringLiteral(":/assets/skin.qss"));
    if (!sheet.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    application.setStyleSheet(QString::fromUtf8(sheet.readAll()));
}
