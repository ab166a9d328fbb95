/*
 * Shows messages either in a modal Qt box or through a handler installed with setMessageHandler,
 * which is kept in a function-local static. Both public functions build a Message and pass it to
 * show. show fills in an empty caption first, so a handler sees the same caption the box would.
 */
#include "ui/message_box.h"

#include <QMessageBox>
#include <QPushButton>

namespace ui {
namespace {

// Created on first use and shared by every call. It stays empty, meaning the modal box is used,
// until a handler is set.
MessageHandler& installedHandler() {
    static MessageHandler handler;
    return handler;
}

QMessageBox::Icon toQtIcon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Information:
        return QMessageBox::Information;
    // None, and any value outside the four, maps to NoIcon.
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

void show(QWidget* parent, Message message) {
    if (message.caption.isEmpty())
        message.caption = QStringLiteral("信息：");
    if (const MessageHandler& handler = installedHandler()) {
        handler(message);
        return;
    }
    QMessageBox box(toQtIcon(message.icon), message.caption, message.text, QMessageBox::Ok, parent);
    // The main window stays on top; its boxes must not hide behind it.
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // The button exists only for a non-empty action text. After exec, clickedButton is compared
    // with it, so onAction runs once the box has closed. It runs only when that button was chosen,
    // not OK or closing the window.
    QAbstractButton* action =
        message.action.isEmpty() ? nullptr : box.addButton(message.action, QMessageBox::ActionRole);
    box.exec();
    if (action && box.clickedButton() == action && message.onAction)
        message.onAction();
}

} // namespace

void showMessage(QWidget* parent, const QString& text, const QString& caption, MessageIcon icon) {
    show(parent, Message{text, caption, icon, {}, {}});
}

void showMessageWithAction(QWidget* parent, const QString& text, const QString& caption, MessageIcon icon,
                           const QString& action, std::function<void()> onAction) {
    show(parent, Message{text, caption, icon, action, std::move(onAction)});
}

MessageHandler setMessageHandler(MessageHandler handler) {
    // The old handler is moved out before the new one goes in, so the caller can put it back
    // later.
    MessageHandler previous = std::move(installedHandler());
    installedHandler() = std::move(handler);
    return previous;
}

} // namespace ui
