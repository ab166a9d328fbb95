/*
 * Drives CalculatorsPanel through Qt Test. The fixture places the panel in a group box the size of
 * its host page and finds controls by object name. It types with setText, clicks buttons and reads
 * the result boxes. MessageRecorder captures the message boxes the panel raises, and expectWarning
 * checks and clears them one at a time. The tests cover the designed layout and default values,
 * the four calculators, how input is read or refused, Enter handling and emptying the listed price
 * on click. A refused input must leave every result box as it was.
 */
#include "message_recorder.h"
#include "tools/calculators/ui/calculators_panel.h"

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// The host box gets its page's object name and size before the panel is built into it.
class CalculatorsPanelTest : public testing::Test {
protected:
    CalculatorsPanelTest() {
        m_pageBox.setObjectName(QStringLiteral("分组框4"));
        m_pageBox.resize(1096, 598);
        // The group box is the parent, so it owns and deletes the panel. No pointer is kept, and
        // tests find the panel with findChild.
        new CalculatorsPanel(&m_pageBox);
        // Shown so that layouts run and the geometry checks see real sizes.
        m_pageBox.show();
    }

    // A missing box is reported but still returned as null.
    QLineEdit* box(const char* name) {
        auto* edit = m_pageBox.findChild<QLineEdit*>(QString::fromUtf8(name));
        EXPECT_NE(edit, nullptr) << name;
        return edit;
    }
    QString textOf(const char* name) { return box(name)->text(); }
    // setText, not key events, so only the value changes and no typing is simulated.
    void type(const char* name, const char* text) { box(name)->setText(QString::fromUtf8(text)); }
    // ASSERT_NE here returns only from this helper, not from the calling test.
    void click(const char* name) {
        auto* button = m_pageBox.findChild<QPushButton*>(QString::fromUtf8(name));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QCheckBox* toggle(const char* name) {
        auto* check = m_pageBox.findChild<QCheckBox*>(QString::fromUtf8(name));
        EXPECT_NE(check, nullptr) << name;
        return check;
    }
    // Requires exactly one recorded message since the last clear, then clears it so the next check
    // starts from zero.
    void expectWarning(const char* caption, const char* text) {
        ASSERT_EQ(m_messages.messages().size(), 1u) << "expected: " << text;
        EXPECT_EQ(m_messages.last().caption, QString::fromUtf8(caption));
        EXPECT_EQ(m_messages.last().text, QString::fromUtf8(text));
        EXPECT_EQ(m_messages.last().icon, ui::MessageIcon::Warning);
        m_messages.clear();
    }

    void expectNothingCutOff();

    QGroupBox m_pageBox;
    MessageRecorder m_messages;
};

// The 701 limit keeps every calculator left of the AI assistant, which starts at 706. The geometry
// checks pin the stacking: 7 above 5 above 6, and 8 to the right of 7.
TEST_F(CalculatorsPanelTest, DesignedControls) {
    struct Group {
        const char* name;
        const char* title;
        QSize size;
    };
    for (const Group& g :
         {Group{"分组框5", "计算打了几折", {320, 186}}, Group{"分组框6", "计算原价多少钱", {320, 186}},
          Group{"分组框7", "我要打折", {320, 186}}, Group{"分组框8", "计算到手价是多少", {362, 580}}}) {
        auto* group = m_pageBox.findChild<QGroupBox*>(QString::fromUtf8(g.name));
        ASSERT_NE(group, nullptr) << g.name;
        EXPECT_EQ(group->title(), QString::fromUtf8(g.title));
        EXPECT_EQ(group->size(), g.size) << g.name;
        EXPECT_LE(group->mapTo(&m_pageBox, QPoint(group->width(), 0)).x(), 701)
            << "the AI assistant starts at 706";
    }
    auto top = [this](const char* name) {
        return m_pageBox.findChild<QGroupBox*>(QString::fromUtf8(name))->geometry();
    };
    EXPECT_LT(top("分组框7").bottom(), top("分组框5").top());
    EXPECT_LT(top("分组框5").bottom(), top("分组框6").top());
    EXPECT_LT(top("分组框7").right(), top("分组框8").left());
    EXPECT_EQ(m_pageBox.findChild<QGroupBox*>(QStringLiteral("分组框9"))->parent(),
              m_pageBox.findChild<QGroupBox*>(QStringLiteral("分组框8")));

    struct Default {
        const char* name;
        const char* text;
    };
    // These are the designed defaults. The later tests read the pairs as threshold and amount:
    // 28/18, 27/19 and 26/20 for coupons 1–3, 25/24 for the platform offer and 32/33 for the shop
    // offer.
    for (const Default& d :
         {Default{"编辑框28", "99"},  Default{"编辑框18", "5"},   Default{"编辑框27", "199"},
          Default{"编辑框19", "10"},  Default{"编辑框26", "299"}, Default{"编辑框20", "20"},
          Default{"编辑框25", "200"}, Default{"编辑框24", "20"},  Default{"编辑框32", "300"},
          Default{"编辑框33", "10"},  Default{"编辑框17", ""},    Default{"编辑框23", ""},
          Default{"编辑框6", ""},     Default{"编辑框7", ""},     Default{"编辑框8", ""},
          Default{"编辑框9", ""},     Default{"编辑框10", ""},    Default{"编辑框11", ""},
          Default{"编辑框12", ""},    Default{"编辑框13", ""},    Default{"编辑框14", ""},
          Default{"编辑框15", ""},    Default{"编辑框16", ""}})
        EXPECT_EQ(textOf(d.name), QString::fromUtf8(d.text)) << d.name;

    struct Switch {
        const char* name;
        const char* text;
        bool ticked;
    };
    // The shop offer is the only switch that starts unticked.
    for (const Switch& s : {Switch{"选择框4", "使用优惠券", true}, Switch{"选择框1", "上不封顶", true},
                            Switch{"选择框3", "平台满减", true}, Switch{"选择框2", "店铺满减", false}}) {
        EXPECT_EQ(toggle(s.name)->text(), QString::fromUtf8(s.text));
        EXPECT_EQ(toggle(s.name)->isChecked(), s.ticked) << s.name;
    }

    struct Button {
        const char* name;
        const char* text;
    };
    for (const Button& b :
         {Button{"按钮4", "计算折扣"}, Button{"按钮5", "清除归零"}, Button{"按钮8", "计算打折"},
          Button{"按钮9", "清除归零"}, Button{"按钮6", "计算原价"}, Button{"按钮7", "清除归零"},
          Button{"按钮12", "计算"}, Button{"按钮13", "归零"}})
        EXPECT_EQ(m_pageBox.findChild<QPushButton*>(QString::fromUtf8(b.name))->text(),
                  QString::fromUtf8(b.text));

    // Only membership is checked, so order and repeated texts such as "元" do not matter.
    QStringList labels;
    for (const QLabel* label : m_pageBox.findChildren<QLabel*>())
        labels << label->text();
    for (const char* expected : {"原价：",
                                 "现价：",
                                 "折扣：",
                                 "优惠了：",
                                 "没有任何优惠前的价格",
                                 "优惠后的价格",
                                 "打折：",
                                 "折后价格：",
                                 "没有任何折扣前的价格",
                                 "你想要打几折就写几折",
                                 "优惠过后的价格",
                                 "优惠的折扣",
                                 "没有任何优惠时候的价格",
                                 "活动挂牌价格：",
                                 "元",
                                 "优惠券1金额：",
                                 "优惠券2金额：",
                                 "优惠券3金额：",
                                 "平台满减：",
                                 "店铺满减：",
                                 "到手价：",
                                 "满",
                                 "减"})
        EXPECT_TRUE(labels.contains(QString::fromUtf8(expected))) << expected;
}

// Every text must show whole: no control narrower than its text needs, none outside its group box,
// and no two controls of one group on top of each other; at the designed size and squeezed as far as the
// layout goes on a small screen.
TEST_F(CalculatorsPanelTest, NothingIsCutOffOrOverlaps) {
    auto* panel = m_pageBox.findChild<CalculatorsPanel*>();
    ASSERT_NE(panel, nullptr);
    // 688×580 is the designed size inside the 1096×598 page box.
    EXPECT_EQ(panel->size(), QSize(688, 580));
    expectNothingCutOff();
    panel->resize(panel->minimumSizeHint());
    // Lets the layout reposition the children after the resize, before geometry is read.
    QCoreApplication::processEvents(); // laid out again
    EXPECT_LT(panel->width(), 688) << "the calculators give up width on a small screen";
    expectNothingCutOff();
}

// Only labels, buttons and line edits are checked. A control with no object name is named by its
// text in failure output. Line edits skip the width check and keep the height check.
void CalculatorsPanelTest::expectNothingCutOff() {
    const QList<QWidget*> controls = m_pageBox.findChildren<QWidget*>();
    for (QWidget* control : controls) {
        if (!qobject_cast<QLabel*>(control) && !qobject_cast<QAbstractButton*>(control) &&
            !qobject_cast<QLineEdit*>(control))
            continue;
        const QString name =
            control->objectName().isEmpty() ? control->property("text").toString() : control->objectName();
        if (!qobject_cast<QLineEdit*>(control)) {
            EXPECT_GE(control->width(), control->sizeHint().width()) << name.toStdString();
        }
        EXPECT_GE(control->height(), control->minimumSizeHint().height()) << name.toStdString();
        const QWidget* group = control->parentWidget();
        // Geometry is in parent coordinates, so comparing it with the parent's own rect checks
        // that the control lies fully inside its group.
        EXPECT_TRUE(group->rect().contains(control->geometry())) << name.toStdString();
        for (QWidget* other : controls) {
            // Compares only siblings that share a parent. Group boxes are skipped, so a nested
            // group such as 分组框9 is not counted as an overlap.
            if (other != control && other->parentWidget() == group && !qobject_cast<QGroupBox*>(other)) {
                EXPECT_FALSE(control->geometry().intersects(other->geometry()))
                    << name.toStdString() << " / " << other->objectName().toStdString();
            }
        }
    }
    for (const char* name : {"分组框5", "分组框6", "分组框7", "分组框8"}) {
        const QWidget* group = m_pageBox.findChild<QGroupBox*>(QString::fromUtf8(name));
        // The 701×598 area is the page height up to the assistant boundary.
        EXPECT_TRUE(QRect(0, 0, 701, 598).contains(group->geometry())) << name;
    }
}

// 199 / 299 × 10 = 6.655…, shown as 6.66折. The saving is 299 − 199 = 100元.
TEST_F(CalculatorsPanelTest, DiscountRate) {
    type("编辑框9", "299");
    type("编辑框8", "199");
    click("按钮4");
    EXPECT_EQ(textOf("编辑框6"), QStringLiteral("6.66折"));
    EXPECT_EQ(textOf("编辑框7"), QStringLiteral("100元"));
    EXPECT_TRUE(m_messages.empty());

    type("编辑框9", "");
    click("按钮4");
    expectWarning("请输入数值", "原价数据不能为空！");
    // A full-width zero is read as 0, yet the empty current price is refused first. Only after 80
    // is typed does the zero-price refusal appear.
    type("编辑框9", "０");
    type("编辑框8", "");
    click("按钮4");
    expectWarning("请输入数值", "打折数据不能为空！");
    type("编辑框8", "80");
    click("按钮4");
    expectWarning("请输入数值", "原价不能为0，无法计算折扣！");
    EXPECT_EQ(textOf("编辑框6"), QStringLiteral("6.66折")) << "a refused input changes no box";

    // The clear button empties both inputs and both results.
    click("按钮5");
    for (const char* name : {"编辑框6", "编辑框7", "编辑框8", "编辑框9"})
        EXPECT_EQ(textOf(name), QString()) << name;
}

// 26.75 at 1折 gives 2.675, shown as 2.68元.
TEST_F(CalculatorsPanelTest, DiscountedPrice) {
    type("编辑框13", "26.75");
    type("编辑框14", "1");
    click("按钮8");
    EXPECT_EQ(textOf("编辑框15"), QStringLiteral("2.68元"));
    EXPECT_EQ(textOf("编辑框16"), QStringLiteral("24.07元"));

    type("编辑框14", "");
    click("按钮8");
    expectWarning("请输入数值", "折扣数据不能为空！");
    // With both boxes empty, the refusal names the original price, so that box is checked before
    // the discount.
    type("编辑框13", "");
    click("按钮8");
    expectWarning("请输入数值", "原价数据不能为空！");
    // 1e39 is accepted as a number, but the result is refused and the earlier result stays.
    type("编辑框13", "1e39");
    type("编辑框14", "8");
    click("按钮8");
    expectWarning("计算错误", "计算结果不是有效的数值，请检查输入的数值是否过大！");
    EXPECT_EQ(textOf("编辑框15"), QStringLiteral("2.68元"));

    click("按钮9");
    for (const char* name : {"编辑框13", "编辑框14", "编辑框15", "编辑框16"})
        EXPECT_EQ(textOf(name), QString()) << name;
}

// 88 ÷ (7 / 10) = 125.714…, shown as 125.7元.
TEST_F(CalculatorsPanelTest, FullPrice) {
    type("编辑框12", "88");
    type("编辑框11", "7");
    click("按钮6");
    EXPECT_EQ(textOf("编辑框10"), QStringLiteral("125.7元"));

    // Each pass refills both boxes and empties one, so either empty box gives the same refusal.
    for (const char* emptied : {"编辑框12", "编辑框11"}) {
        type("编辑框12", "88");
        type("编辑框11", "7");
        type(emptied, "");
        click("按钮6");
        expectWarning("请输入数值", "计算数据不能为空！");
    }
    // A discount of 0 is outside the range above 0 and up to 10.
    type("编辑框12", "88");
    type("编辑框11", "0");
    click("按钮6");
    expectWarning("请输入数值", "“折扣”要大于 0、不超过 10！折扣按十分制填写：8.5 表示八五折，即按原价的 85% "
                                "付款；10 表示不打折。");
    EXPECT_EQ(textOf("编辑框10"), QStringLiteral("125.7元"));

    click("按钮7");
    for (const char* name : {"编辑框10", "编辑框11", "编辑框12"})
        EXPECT_EQ(textOf(name), QString()) << name;
}

// The first click runs with no price at all.
TEST_F(CalculatorsPanelTest, FinalPriceFollowsTheSwitches) {
    click("按钮12");
    expectWarning("请输入数值", "活动价格数据不能为空！");

    type("编辑框17", "1000");
    struct Step {
        const char* toggled; // nullptr: defaults
        const char* expected;
    };
    // Each step flips one more switch: 850 = 1000 - 20 - 5×20 - 3×10 with the shop offer on.
    for (const Step& step : {Step{nullptr, "880元"}, Step{"选择框2", "850元"}, Step{"选择框1", "950元"},
                             Step{"选择框3", "970元"}, Step{"选择框4", "990元"}}) {
        if (step.toggled)
            toggle(step.toggled)->click();
        click("按钮12");
        EXPECT_EQ(textOf("编辑框23"), QString::fromUtf8(step.expected))
            << (step.toggled ? step.toggled : "defaults");
    }
    EXPECT_TRUE(m_messages.empty());
}

// Full-width digits are read: 199 − 10 from coupon 2 (满199减10) = 189. Coupon 1 saves less, and the
// platform threshold of 200 is not reached.
TEST_F(CalculatorsPanelTest, FinalPriceReadsTheOfferBoxes) {
    type("编辑框17", "１９９");
    click("按钮12");
    EXPECT_EQ(textOf("编辑框23"), QStringLiteral("189元"));

    type("编辑框27", "150");
    type("编辑框19", "30.9");
    click("按钮12");
    EXPECT_EQ(textOf("编辑框23"), QStringLiteral("169元")) << "coupon 2 reads 满150减30";

    // A zero threshold is refused only while 上不封顶 is ticked. The shop threshold is checked once
    // its switch is on.
    type("编辑框25", "0");
    click("按钮12");
    expectWarning("请输入数值", "勾选“上不封顶”时，平台满减的门槛金额不能为0！");
    EXPECT_EQ(textOf("编辑框23"), QStringLiteral("169元"));
    toggle("选择框2")->click();
    type("编辑框32", "0");
    click("按钮12");
    expectWarning("请输入数值", "勾选“上不封顶”时，店铺满减的门槛金额不能为0！");
    type("编辑框32", "abc");
    click("按钮12");
    expectWarning(
        "请输入数值",
        "店铺满减“满”后面的金额填的不是数值！请只填写数字，后面可以带“元”，例如 1,299.00 或 80元。");

    // The final-price clear empties only the listed price and the result. The offer boxes and
    // switches keep their values.
    click("按钮13");
    EXPECT_EQ(textOf("编辑框17"), QString());
    EXPECT_EQ(textOf("编辑框23"), QString());
    EXPECT_EQ(textOf("编辑框27"), QStringLiteral("150")) << "the offers stay as set";
    EXPECT_EQ(textOf("编辑框32"), QStringLiteral("abc"));
    EXPECT_TRUE(toggle("选择框2")->isChecked());
}

// What a seller may type, and what is refused with a word naming the box; a refusal changes no box.
TEST_F(CalculatorsPanelTest, InputsAreReadRightOrRefusedWithAWord) {
    // Each case fills its own boxes on top of whatever the earlier cases left.
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> typed;
        const char* button;
        const char* resultBox;
        const char* result;  // nullptr: refused
        const char* message; // the refusal's text
    };
    // 999 / 1299 × 10 = 7.690…, shown as 7.69折. 199 × 8.5 / 10 = 169.15元. A comma is read only as
    // a thousands separator, so "12,5" is refused. "85" is refused because a discount must be 10
    // or less.
    const Case cases[] = {
        {"GroupedPrice",
         {{"编辑框9", "1,299.00"}, {"编辑框8", "999元"}},
         "按钮4",
         "编辑框6",
         "7.69折",
         nullptr},
        {"UnitsAndFullWidth",
         {{"编辑框13", "１９９元"}, {"编辑框14", "8.5折"}},
         "按钮8",
         "编辑框15",
         "169.15元",
         nullptr},
        {"DecimalComma",
         {{"编辑框9", "12,5"}, {"编辑框8", "10"}},
         "按钮4",
         "编辑框6",
         nullptr,
         "“原价”填的不是数值！请只填写数字，后面可以带“元”，例如 1,299.00 或 80元。"},
        {"Letters",
         {{"编辑框12", "88"}, {"编辑框11", "八折"}},
         "按钮6",
         "编辑框10",
         nullptr,
         "“折扣”填的不是数值！请只填写数字，后面可以带“折”，例如 8.5 或 8.5折。"},
        {"PercentFigure",
         {{"编辑框13", "1000"}, {"编辑框14", "85"}},
         "按钮8",
         "编辑框15",
         nullptr,
         "“打折”要大于 0、不超过 10！折扣按十分制填写：8.5 表示八五折，即按原价的 85% 付款；10 表示不打折。"},
        {"NegativePrice",
         {{"编辑框17", "-450"}},
         "按钮12",
         "编辑框23",
         nullptr,
         "“活动挂牌价格”不能是负数！请填写 0 或更大的数。"},
        {"PriceRaised",
         {{"编辑框9", "100"}, {"编辑框8", "120"}},
         "按钮4",
         "编辑框6",
         nullptr,
         "“现价”比“原价”还高，没有打折！请检查两个价格是否填反了。"},
        {"EmptyCoupon",
         {{"编辑框17", "450"}, {"编辑框20", ""}},
         "按钮12",
         "编辑框23",
         nullptr,
         "优惠券3“减”后面的金额没有填写！请填写数字，例如 99。"},
    };
    for (const Case& c : cases) {
        // A marker text shows whether the click wrote a result or left the box alone.
        box(c.resultBox)->setText(QStringLiteral("上一次"));
        for (const auto& [name, text] : c.typed)
            type(name, text);
        click(c.button);
        if (c.result) {
            EXPECT_EQ(textOf(c.resultBox), QString::fromUtf8(c.result)) << c.name;
            EXPECT_TRUE(m_messages.empty()) << c.name;
        } else {
            EXPECT_EQ(textOf(c.resultBox), QStringLiteral("上一次")) << c.name;
            expectWarning("请输入数值", c.message);
        }
        m_messages.clear();
        // Puts back coupon 3's amount after every case, because EmptyCoupon empties it and later
        // final-price cases need it.
        type("编辑框20", "20");
    }
}

// Enter in any box of a calculator computes it, also inside a dialog whose default button belongs to
// another form: the key must reach neither that button nor another calculator.
TEST(CalculatorsPanelKeyboard, EnterInAnyBoxComputesItsOwnCalculator) {
    // Captures message boxes so the test can check that none appeared.
    MessageRecorder messages;
    QDialog window;
    auto* other = new QPushButton(QStringLiteral("别的表单"), &window);
    // In a dialog, Return normally presses the default button, and otherClicks counts whether that
    // happened.
    other->setDefault(true);
    int otherClicks = 0;
    QObject::connect(other, &QPushButton::clicked, [&] { ++otherClicks; });
    auto* panel = new CalculatorsPanel(&window);
    // Moved below the other button so the two do not overlap.
    panel->move(0, 40);
    window.resize(720, 640);
    window.show();
    window.activateWindow();
    // Key clicks go to the focus widget of the active window, so the test waits until the window
    // is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto edit = [&](const char* name) { return window.findChild<QLineEdit*>(QString::fromUtf8(name)); };

    struct Case {
        std::vector<std::pair<const char*, const char*>> typed;
        const char* pressedIn;
        const char* resultBox;
        const char* result;
    };
    // 80 / 100 × 10 = 8折. 80 ÷ 0.8 = 100元. 450 − 20 (coupon 3) − 2 × 20 (platform) = 390元. The
    // last case reuses discount 8 left in 编辑框14 by the first case: 200 × 0.8 = 160元.
    const Case cases[] = {
        {{{"编辑框13", "100"}, {"编辑框14", "8"}}, "编辑框14", "编辑框15", "80元"},
        {{{"编辑框9", "100"}, {"编辑框8", "80"}}, "编辑框9", "编辑框6", "8折"},
        {{{"编辑框12", "80"}, {"编辑框11", "8"}}, "编辑框11", "编辑框10", "100元"},
        {{{"编辑框17", "450"}}, "编辑框17", "编辑框23", "390元"},
        {{{"编辑框17", "1000"}}, "编辑框24", "编辑框23", "880元"}, // an offer box of the form
        {{{"编辑框13", "200"}}, "编辑框16", "编辑框15", "160元"},  // a result box of the form
    };
    for (const Case& c : cases) {
        for (const auto& [name, text] : c.typed)
            edit(name)->setText(QString::fromUtf8(text));
        QLineEdit* pressed = edit(c.pressedIn);
        pressed->setFocus();
        QTest::keyClick(pressed, Qt::Key_Return);
        EXPECT_EQ(edit(c.resultBox)->text(), QString::fromUtf8(c.result)) << c.pressedIn;
    }
    QTest::keyClick(edit("编辑框9"), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(edit("编辑框6")->text(), QStringLiteral("8折")) << "the keypad's Enter as well";
    EXPECT_EQ(otherClicks, 0);
    EXPECT_TRUE(window.isVisible()) << "Enter did not end the dialog";
    EXPECT_TRUE(messages.empty());

    // Result boxes can be read and copied, not typed into; Tab moves on from them.
    for (const char* name : {"编辑框6", "编辑框7", "编辑框15", "编辑框16", "编辑框10", "编辑框23"}) {
        QLineEdit* result = edit(name);
        EXPECT_TRUE(result->isReadOnly()) << name;
        result->setFocus();
        QTest::keyClicks(result, QStringLiteral("9"));
        QTest::keyClick(result, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(result->selectedText(), result->text()) << name;
        QTest::keyClick(result, Qt::Key_Tab);
        EXPECT_FALSE(result->hasFocus()) << name;
    }
    EXPECT_EQ(edit("编辑框15")->text(), QStringLiteral("160元"));
    for (const char* name :
         {"编辑框9", "编辑框8", "编辑框13", "编辑框14", "编辑框12", "编辑框11", "编辑框17"})
        EXPECT_FALSE(edit(name)->isReadOnly()) << name;
}

// The window must be active so the click gives the box focus.
TEST_F(CalculatorsPanelTest, PressInListedPriceEmptiesItEveryTime) {
    m_pageBox.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_pageBox));
    QLineEdit* price = box("编辑框17");
    // In the second pass the box already has focus from typing "12", and the click still empties
    // it.
    for (const char* typed : {"450", "99"}) {
        price->setText(QString::fromUtf8(typed));
        // Clicks inside the text area, 5 px from the left edge, at half the height.
        QTest::mouseClick(price, Qt::LeftButton, {}, QPoint(5, price->height() / 2));
        EXPECT_EQ(price->text(), QString()) << "after " << typed;
        EXPECT_TRUE(price->hasFocus());
        QTest::keyClicks(price, QStringLiteral("12"));
        EXPECT_EQ(price->text(), QStringLiteral("12"));
    }
    price->setText(QStringLiteral("77"));
    QTest::mouseClick(price, Qt::RightButton);
    EXPECT_EQ(price->text(), QStringLiteral("77")) << "only the left button empties it";
    QLineEdit* result = box("编辑框23");
    result->setText(QStringLiteral("5元"));
    QTest::mouseClick(result, Qt::LeftButton);
    EXPECT_EQ(result->text(), QStringLiteral("5元")) << "other boxes keep their text";
}

} // namespace
