#include "tools/links/ui/share_link_panel.h"

#include "net/endpoints.h"
#include "tools/links/link_messages.h"
#include "tools/links/share_link.h"
#include "ui/message_box.h"
#include "ui/widgets.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The page's design: two rows of a box and a button, and the large box below them.
constexpr int kInputWidth = 399;
constexpr int kOutputWidth = 400;
constexpr int kRowHeight = 32;
constexpr QSize kButtonSize{48, 32};
constexpr QSize kLargeBoxSize{528, 504};

// A sample of what users paste: a product link of the mobile marketplace site with share tracking.
QString sampleShareLink() {
    // Only a sample: a host setting that cannot be used is reported where links are made, not here.
    const QString host = QString::fromStdString(
        net::endpoint(net::Endpoint::PinduoduoMobileHost)
            .value_or(std::string(net::builtInValue(net::Endpoint::PinduoduoMobileHost))));
    return QStringLiteral("https://%1/goods.html?goods_id=238541782354&page_from=1&share_uid=1017365098"
                          "&refer_share_channel=copy_link")
        .arg(host);
}

QLineEdit* addRowBox(QWidget* parent, const QString& name, int width) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setMaximumWidth(width);
    box->setFixedHeight(kRowHeight);
    return box;
}

// A widget as large as designed where there is room and smaller only where there is not, followed by
// whatever room is left: the stretch of `widget` takes space up to its maximum, the spacer the rest.
QHBoxLayout* leftAligned(QWidget* widget, QWidget* beside = nullptr) {
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(widget, 1);
    if (beside) {
        row->addSpacing(7); // the buttons stand at 415, right of boxes 399 and 400 wide from 8
        row->addWidget(beside);
    }
    row->addStretch(0);
    return row;
}

QPushButton* addButton(QWidget* parent, const QString& name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setFixedSize(kButtonSize);
    return button;
}

} // namespace

ShareLinkPanel::ShareLinkPanel(QWidget* pageBox) : QWidget(pageBox) {
    if (pageBox)
        ui::fillBox(pageBox, this);

    m_input = addRowBox(this, QStringLiteral("编辑框3"), kInputWidth);
    // The sample shows what to paste; it is a hint, never a link to trim.
    m_input->setPlaceholderText(sampleShareLink());
    auto* trimButton = addButton(this, QStringLiteral("按钮2"), QStringLiteral("解析"));
    connect(trimButton, &QPushButton::clicked, this, &ShareLinkPanel::trim);
    ui::pressOnEnter(m_input, trimButton);

    m_output = addRowBox(this, QStringLiteral("编辑框4"), kOutputWidth);
    // A result: it can be selected and copied, not typed over.
    m_output->setReadOnly(true);
    auto* playButton = addButton(this, QStringLiteral("按钮3"), QStringLiteral("播放"));
    connect(playButton, &QPushButton::clicked, this, &ShareLinkPanel::widenRequested);

    auto* unused = new QPlainTextEdit(this);
    unused->setObjectName(QStringLiteral("编辑框5"));
    unused->setMaximumSize(kLargeBoxSize);
    unused->setTabChangesFocus(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 16, 8, 8);
    layout->setSpacing(8);
    layout->addLayout(leftAligned(m_input, trimButton));
    layout->addLayout(leftAligned(m_output, playButton));
    layout->addLayout(leftAligned(unused), 1);
    layout->addStretch(0); // room below the design stays empty
}

void ShareLinkPanel::trim() {
    const QString pasted = m_input->text();
    if (pasted.trimmed().isEmpty()) {
        m_output->clear();
        ui::showMessage(this, ui::fromUtf8(links::emptyShareTextText()), {}, ui::MessageIcon::Warning);
        return;
    }
    // One pass over at most the box's 32,767 characters takes well under a millisecond (links_bench
    // measures it): quick enough for the UI thread.
    const std::string link = links::trimShareLink(pasted.toStdString());
    // An old result must not pass for the answer to the new paste.
    m_output->setText(QString::fromStdString(link));
    if (link.empty())
        ui::showMessage(this, ui::fromUtf8(links::noShareLinkText()), {}, ui::MessageIcon::Warning);
}
