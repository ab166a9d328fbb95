/*
 * Drives a ShareLinkPanel placed in a fixed-size group box and reaches its child widgets by object
 * name. The tests check the layout, the trim of a pasted share link into 编辑框4, the warnings the
 * panel records, and the widenRequested signal. Each test gets a fresh window from the fixture
 * constructor. trimWith fills 编辑框3 and clicks 按钮2, which is the path most tests take.
 * MessageRecorder collects the message boxes the panel would show, so tests can count and read
 * them.
 */
#include "tools/links/ui/share_link_panel.h"

#include "message_recorder.h"
#include "net/endpoints.h"
#include "tools/links/link_messages.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class ShareLinkPanelTest : public testing::Test {
protected:
    // The control sizes asserted in ControlsFitTheirBoxAndTheirTexts depend on these window and
    // box geometries, so changing either changes the expected numbers. The window is shown here,
    // so geometries are laid out before any test body runs.
    ShareLinkPanelTest() {
        m_window.resize(555, 657);
        m_box = new QGroupBox(&m_window);
        m_box->setObjectName(QStringLiteral("分组框3"));
        m_box->setGeometry(8, 4, 545, 598);
        m_panel = new ShareLinkPanel(m_box);
        m_window.show();
    }

    // Searches under the panel, not the window, so a name resolves only to the panel's own
    // widgets. A null return means no child has that name and that type.
    template <class Widget> Widget* find(const char* name) const {
        return m_panel->findChild<Widget*>(QString::fromUtf8(name));
    }

    // Sets the text directly rather than typing it, then clicks the trim button, so the result and
    // any message are already there when this returns.
    void trimWith(const QString& pasted) {
        find<QLineEdit>("编辑框3")->setText(pasted);
        QTest::mouseClick(find<QPushButton>("按钮2"), Qt::LeftButton);
    }

    QWidget m_window;
    QGroupBox* m_box = nullptr;
    ShareLinkPanel* m_panel = nullptr;
    // A fixture member, so it records messages for exactly the lifetime of the panel under test.
    MessageRecorder m_messages;
};

// Sizes are exact pixels, and the paste and result boxes differ by one pixel (399 against 400).
// Every control must lie inside the box's rect, and each button must fit its caption plus 8 pixels
// of margin.
TEST_F(ShareLinkPanelTest, ControlsFitTheirBoxAndTheirTexts) {
    struct Expected {
        const char* name;
        QSize size;
    };
    for (const Expected& expected : {Expected{"编辑框3", {399, 32}}, Expected{"按钮2", {48, 32}},
                                     Expected{"编辑框4", {400, 32}}, Expected{"按钮3", {48, 32}}}) {
        const QWidget* widget = find<QWidget>(expected.name);
        ASSERT_NE(widget, nullptr) << expected.name;
        EXPECT_EQ(widget->size(), expected.size) << expected.name;
        EXPECT_TRUE(m_box->rect().contains(widget->geometry())) << expected.name;
    }
    const auto* big = find<QPlainTextEdit>("编辑框5");
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->width(), 528);
    EXPECT_TRUE(m_box->rect().contains(big->geometry()));
    for (const char* name : {"按钮2", "按钮3"}) {
        const auto* button = find<QPushButton>(name);
        EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()) + 8, button->width()) << name;
    }
    EXPECT_EQ(find<QPushButton>("按钮2")->text(), QString::fromUtf8("解析"));
    EXPECT_EQ(find<QPushButton>("按钮3")->text(), QString::fromUtf8("播放"));
    // The result box starts empty, so nothing looks trimmed before the first paste.
    EXPECT_TRUE(find<QLineEdit>("编辑框4")->text().isEmpty());
}

// The sample share link is a hint in the empty box: pasted, it trims to an openable link; untouched, it
// is never taken for a paste.
TEST_F(ShareLinkPanelTest, TheSampleIsAHintThatTrimsToAnOpenableLink) {
    const QString host = QString::fromStdString(net::endpoint(net::Endpoint::PinduoduoMobileHost).value());
    auto* input = find<QLineEdit>("编辑框3");
    EXPECT_TRUE(input->text().isEmpty());
    EXPECT_TRUE(input->placeholderText().contains(host));

    // Clicking 按钮2 while only the placeholder shows counts as an empty paste. It gives exactly one
    // warning with the empty-share-text text, and the result stays empty.
    QTest::mouseClick(find<QPushButton>("按钮2"), Qt::LeftButton);
    ASSERT_EQ(m_messages.messages().size(), 1u);
    EXPECT_EQ(m_messages.last().text, QString::fromStdString(links::emptyShareTextText()));
    EXPECT_EQ(m_messages.last().icon, ui::MessageIcon::Warning);
    EXPECT_TRUE(find<QLineEdit>("编辑框4")->text().isEmpty());

    // The placeholder itself, pasted, must trim to the host's goods link with only goods_id kept.
    // The message count staying at 1 shows that a successful trim adds no message.
    trimWith(input->placeholderText());
    EXPECT_EQ(find<QLineEdit>("编辑框4")->text(),
              QStringLiteral("https://%1/goods.html?goods_id=238541782354").arg(host));
    EXPECT_EQ(m_messages.messages().size(), 1u);
}

// A paste without a usable link says so, and the result of an earlier paste does not stay as its answer.
TEST_F(ShareLinkPanelTest, TextWithoutALinkIsNamedAndEmptiesTheResult) {
    // A successful trim comes first, so the loop shows that a failing paste empties an earlier
    // result rather than leaving it.
    trimWith(QStringLiteral("https://m.example.test/goods.html?goods_id=1&page_from=1&x=2"));
    ASSERT_FALSE(find<QLineEdit>("编辑框4")->text().isEmpty());
    ASSERT_TRUE(m_messages.empty());
    // Plain words, a link without the end marker, and blanks each fail the trim. Each gives
    // exactly one warning, since the recorder is cleared before each paste.
    for (const char* pasted : {"没有链接的文字", "https://m.example.test/goods.html?goods_id=1", "   "}) {
        m_messages.clear();
        trimWith(QString::fromUtf8(pasted));
        EXPECT_TRUE(find<QLineEdit>("编辑框4")->text().isEmpty()) << pasted;
        ASSERT_EQ(m_messages.messages().size(), 1u) << pasted;
        EXPECT_EQ(m_messages.last().icon, ui::MessageIcon::Warning) << pasted;
    }
    // The last case, blank-only text, is reported with the same text as an empty paste.
    EXPECT_EQ(m_messages.last().text, QString::fromStdString(links::emptyShareTextText()));
}

// Enter in the paste box trims, as "解析" does; the result can be copied, not typed over, and Tab moves
// on from it.
TEST_F(ShareLinkPanelTest, EnterTrimsAndTheResultIsReadOnly) {
    // Key events reach a widget only in an active window, so the test waits for activation before
    // giving focus and typing.
    m_window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
    auto* input = find<QLineEdit>("编辑框3");
    auto* output = find<QLineEdit>("编辑框4");
    input->setFocus();
    QTest::keyClicks(input, QStringLiteral("https://m.example.test/goods.html?goods_id=7&page_from=1"));
    QTest::keyClick(input, Qt::Key_Return);
    EXPECT_EQ(output->text(), QStringLiteral("https://m.example.test/goods.html?goods_id=7"));

    output->setFocus();
    // Typing into the result leaves it unchanged, yet Ctrl+A still selects all of it, so it can be
    // copied but not edited.
    QTest::keyClicks(output, QStringLiteral("typed"));
    EXPECT_EQ(output->text(), QStringLiteral("https://m.example.test/goods.html?goods_id=7"));
    QTest::keyClick(output, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(output->selectedText(), output->text());
    QTest::keyClick(output, Qt::Key_Tab);
    EXPECT_FALSE(output->hasFocus());
}

TEST_F(ShareLinkPanelTest, PlayAsksToWidenTheWindow) {
    // The spy is attached before the click, so the single emission the click causes is counted.
    QSignalSpy widen(m_panel, &ShareLinkPanel::widenRequested);
    QTest::mouseClick(find<QPushButton>("按钮3"), Qt::LeftButton);
    EXPECT_EQ(widen.count(), 1);
}

} // namespace
