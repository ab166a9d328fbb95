/*
 * Lays out the calculators panel in Qt: three small calculators stacked in a column, the
 * final-price calculator beside them, each a group box of input boxes, read-only result boxes and
 * a compute and a clear button. The build functions, all run from the constructor, create the
 * widgets and store the boxes in member pointers that the compute slots later read. A compute slot
 * takes each box's text as UTF-8, hands it to the matching function in price_calculators, and
 * either writes the result with its unit into the result boxes or shows the warning problemMessage
 * gives for the returned Problem. Clear buttons only empty boxes.
 */
#include "tools/calculators/ui/calculators_panel.h"

#include "tools/calculators/calculator_messages.h"
#include "tools/calculators/price_calculators.h"
#include "ui/designed_group_box.h"
#include "ui/message_box.h"
#include "ui/widgets.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>
#include <utility>

namespace {

using calculators::Problem;

// The designed sizes: what the calculators take where there is room; they shrink on a smaller screen.
constexpr QSize kSmallSize{320, 186};
// The three small heights and the two gaps between them come to 3 × 186 + 2 × 10 = 578.
constexpr QSize kFinalSize{362, 580};
// kColumnGap parts the column of small calculators from the final-price calculator; kRowGap parts
// the small calculators from each other.
constexpr int kColumnGap = 6;
constexpr int kRowGap = 10;

// Every caption, label and object name here is a UTF-8 literal, so it is turned into a QString
// with fromUtf8.
QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Each widget gets its parent here, so Qt deletes it with that parent; the object names, such as
// "编辑框13", are the ones Box's comments give.
QLineEdit* makeEdit(QWidget* parent, const char* name, const char* initial = "") {
    auto* edit = new QLineEdit(text(initial), parent);
    edit->setObjectName(text(name));
    return edit;
}

QPushButton* makeButton(QWidget* parent, const char* name, const char* caption) {
    auto* button = new QPushButton(text(caption), parent);
    button->setObjectName(text(name));
    return button;
}

QCheckBox* makeSwitch(QWidget* parent, const char* name, const char* caption, bool ticked) {
    auto* box = new QCheckBox(text(caption), parent);
    box->setObjectName(text(name));
    box->setChecked(ticked);
    return box;
}

// DesignedGroupBox is handed the object name and the designed size; the title is set afterwards.
QGroupBox* makeGroup(QWidget* parent, const char* name, const char* caption, QSize designed) {
    auto* box = new ui::DesignedGroupBox(text(name), designed, parent);
    box->setTitle(text(caption));
    return box;
}

// One row of a small calculator: label, box and, for inputs, the hint to the right.
QLineEdit* addRow(QGridLayout* grid, int row, const char* name, const char* label,
                  const char* hint = nullptr) {
    // The new widgets are parented to the grid's own widget, so the grid must already be installed
    // on its group box, as smallCalculatorGrid does.
    QWidget* owner = grid->parentWidget();
    auto* edit = makeEdit(owner, name);
    grid->addWidget(new QLabel(text(label), owner), row, 0, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(edit, row, 1);
    if (hint)
        grid->addWidget(new QLabel(text(hint), owner), row, 2);
    return edit;
}

QGridLayout* smallCalculatorGrid(QGroupBox* box) {
    // Constructing the layout with the box installs it as the box's layout, which addRow relies
    // on.
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(10, 14, 10, 10);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(1, 1);
    // The same label and hint columns in all three, so their boxes line up one under the other.
    const QFontMetrics metrics = box->fontMetrics();
    // Both minimum widths are measured in the box's font, on the widest label and the widest hint
    // of the three calculators.
    grid->setColumnMinimumWidth(0, metrics.horizontalAdvance(text("折后价格：")));
    grid->setColumnMinimumWidth(2, metrics.horizontalAdvance(text("没有任何优惠时候的价格")));
    return grid;
}

// The two buttons stand in the hint column beside the result rows, where there is no hint.
void addButtons(QGridLayout* grid, int firstRow, QPushButton* compute, QPushButton* clear) {
    for (QPushButton* button : {compute, clear})
        button->setMinimumWidth(96);
    // Aligned left, so the buttons keep their own width inside the wide hint column.
    grid->addWidget(compute, firstRow, 2, Qt::AlignLeft);
    grid->addWidget(clear, firstRow + 1, 2, Qt::AlignLeft);
}

// Enter in any box of a calculator presses its compute button.
void computeOnEnter(QGroupBox* calculator, QPushButton* compute) {
    // findChildren searches recursively and sees only the boxes that exist when it runs, read-only
    // result boxes included, so it must come after the last box is made.
    for (QLineEdit* box : calculator->findChildren<QLineEdit*>())
        ui::pressOnEnter(box, compute);
}

// A price box on a line of its own: its label before it and, where there is one, its unit after it.
void addPriceLine(QVBoxLayout* column, QLineEdit* edit, const char* label, const char* unit) {
    QWidget* owner = column->parentWidget();
    // The line layout has no parent until addLayout hands it to the column.
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    line->addWidget(new QLabel(text(label), owner));
    // Stretch factor 1: the box takes the spare width, while the label and the unit keep their
    // size.
    line->addWidget(edit, 1);
    if (unit)
        line->addWidget(new QLabel(text(unit), owner));
    column->addLayout(line);
}

// One offer of the final-price calculator: 满 threshold 减 amount, with its switches.
struct Offer {
    const char* caption;
    const char* thresholdName;
    const char* threshold;
    const char* amountName;
    const char* amount;
    // A null besideCaption or besideAmount leaves that cell of column 5 empty.
    QCheckBox* besideCaption;
    QCheckBox* besideAmount;
};

// The offers one under the other: each its caption on one line, then 满 threshold 减 amount, with the
// switches to the right. Empty stretching rows spread the offers evenly over the height of the box.
class OfferGrid {
public:
    // The grid is made without a parent and is adopted when buildFinalPriceInputs adds it to its
    // column. Column 4 holds nothing and stretches, pushing the switches in column 5 to the right;
    // row 0 becomes the first empty stretching row.
    explicit OfferGrid(QWidget* owner) : m_owner(owner), m_grid(new QGridLayout) {
        m_grid->setHorizontalSpacing(6);
        m_grid->setVerticalSpacing(6);
        m_grid->setColumnStretch(4, 1);
        m_grid->setRowStretch(m_row++, 1);
    }

    // The offer's threshold and amount boxes.
    std::pair<QLineEdit*, QLineEdit*> add(const Offer& offer) {
        // The caption spans columns 0 to 4, so a long caption does not widen the box columns.
        m_grid->addWidget(new QLabel(text(offer.caption), m_owner), m_row, 0, 1, 5);
        if (offer.besideCaption)
            m_grid->addWidget(offer.besideCaption, m_row, 5);
        ++m_row;
        auto* thresholdEdit = makeEdit(m_owner, offer.thresholdName, offer.threshold);
        auto* amountEdit = makeEdit(m_owner, offer.amountName, offer.amount);
        // A fixed width keeps all ten threshold and amount boxes the same size, one under the
        // other.
        for (QLineEdit* edit : {thresholdEdit, amountEdit})
            edit->setFixedWidth(72);
        m_grid->addWidget(new QLabel(text("满"), m_owner), m_row, 0);
        m_grid->addWidget(thresholdEdit, m_row, 1);
        m_grid->addWidget(new QLabel(text("减"), m_owner), m_row, 2);
        m_grid->addWidget(amountEdit, m_row, 3);
        if (offer.besideAmount)
            m_grid->addWidget(offer.besideAmount, m_row, 5);
        ++m_row;
        // Each offer takes three rows (caption, boxes, an empty stretching row); after five offers
        // the grid has 1 + 5 × 3 = 16 rows.
        m_grid->setRowStretch(m_row++, 1);
        return {thresholdEdit, amountEdit};
    }

    // Returns the one layout built so far; the caller must add it to a layout for it to show.
    QGridLayout* grid() const { return m_grid; }

private:
    QWidget* m_owner;
    QGridLayout* m_grid;
    // The next free row; each add moves it on by three.
    int m_row = 0;
};

void makeResultBoxes(std::initializer_list<QLineEdit*> boxes) {
    for (QLineEdit* box : boxes)
        box->setReadOnly(true); // still selectable and copyable
}

// QString::toStdString gives UTF-8, which readBoxNumber expects when it looks for its "元" and "折"
// units.
std::string boxText(const QLineEdit* edit) {
    return edit->text().toStdString();
}

void showResult(QLineEdit* edit, float value, const char* unit) {
    edit->setText(QString::fromStdString(calculators::resultText(value, unit)));
}

void clearBoxes(std::initializer_list<QLineEdit*> boxes) {
    for (QLineEdit* box : boxes)
        box->clear();
}

void showProblem(const Problem& problem) {
    // The caption and text come from problemMessage, which names the box the problem is about;
    // nullptr is passed as the message's parent.
    const calculators::ProblemMessage message = calculators::problemMessage(problem);
    ui::showMessage(nullptr, QString::fromStdString(message.text), QString::fromStdString(message.caption),
                    ui::MessageIcon::Warning);
}

} // namespace

CalculatorsPanel::CalculatorsPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CalculatorsPanel"));

    // Three small calculators one under the other, the final-price calculator beside them; on a tall
    // window they keep their designed heights at the top.
    auto* column = new QVBoxLayout;
    column->setSpacing(kRowGap);
    // The braced list is evaluated left to right, so the calculators are built and stacked in the
    // order they show from the top.
    for (QGroupBox* box : {buildDiscountedPrice(), buildDiscountRate(), buildFullPrice()})
        column->addWidget(box);
    column->addStretch(1);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kColumnGap);
    row->addLayout(column);
    // Aligned to the top, so the final-price box keeps its own height instead of taking the
    // column's.
    row->addWidget(buildFinalPrice(), 0, Qt::AlignTop);
    // Starts the panel at the size its layouts ask for.
    resize(sizeHint());
}

QGroupBox* CalculatorsPanel::buildDiscountedPrice() {
    QGroupBox* box = makeGroup(this, "分组框7", "我要打折", kSmallSize);
    QGridLayout* grid = smallCalculatorGrid(box);
    // These pointers are the ones computeDiscountedPrice and the clear lambda below read.
    m_cutFullPrice = addRow(grid, 0, "编辑框13", "原价：", "没有任何折扣前的价格");
    m_cutDiscount = addRow(grid, 1, "编辑框14", "打折：", "你想要打几折就写几折");
    m_cutPrice = addRow(grid, 2, "编辑框15", "折后价格：");
    m_cutSaving = addRow(grid, 3, "编辑框16", "优惠了：");
    auto* compute = makeButton(box, "按钮8", "计算打折");
    auto* clear = makeButton(box, "按钮9", "清除归零");
    // Starting at row 2, the buttons sit beside the two result rows 2 and 3, which have no hint.
    addButtons(grid, 2, compute, clear);
    makeResultBoxes({m_cutPrice, m_cutSaving});
    computeOnEnter(box, compute);
    connect(compute, &QPushButton::clicked, this, &CalculatorsPanel::computeDiscountedPrice);
    // With this as the context object, the connection is removed when the panel is destroyed;
    // inputs and results are emptied alike.
    connect(clear, &QPushButton::clicked, this, [this] {
        clearBoxes({m_cutFullPrice, m_cutDiscount, m_cutPrice, m_cutSaving});
    });
    return box;
}

QGroupBox* CalculatorsPanel::buildDiscountRate() {
    QGroupBox* box = makeGroup(this, "分组框5", "计算打了几折", kSmallSize);
    QGridLayout* grid = smallCalculatorGrid(box);
    m_rateFullPrice = addRow(grid, 0, "编辑框9", "原价：", "没有任何优惠前的价格");
    m_rateCurrentPrice = addRow(grid, 1, "编辑框8", "现价：", "优惠后的价格");
    m_rateDiscount = addRow(grid, 2, "编辑框6", "折扣：");
    m_rateSaving = addRow(grid, 3, "编辑框7", "优惠了：");
    auto* compute = makeButton(box, "按钮4", "计算折扣");
    auto* clear = makeButton(box, "按钮5", "清除归零");
    // As in buildDiscountedPrice, the buttons take the hint cells of the two result rows.
    addButtons(grid, 2, compute, clear);
    makeResultBoxes({m_rateDiscount, m_rateSaving});
    computeOnEnter(box, compute);
    connect(compute, &QPushButton::clicked, this, &CalculatorsPanel::computeDiscountRate);
    connect(clear, &QPushButton::clicked, this, [this] {
        clearBoxes({m_rateDiscount, m_rateSaving, m_rateCurrentPrice, m_rateFullPrice});
    });
    return box;
}

QGroupBox* CalculatorsPanel::buildFullPrice() {
    QGroupBox* box = makeGroup(this, "分组框6", "计算原价多少钱", kSmallSize);
    QGridLayout* grid = smallCalculatorGrid(box);
    m_fullCurrentPrice = addRow(grid, 0, "编辑框12", "现价：", "优惠过后的价格");
    m_fullDiscount = addRow(grid, 1, "编辑框11", "折扣：", "优惠的折扣");
    m_fullPrice = addRow(grid, 2, "编辑框10", "原价：", "没有任何优惠时候的价格");
    auto* compute = makeButton(box, "按钮6", "计算原价");
    auto* clear = makeButton(box, "按钮7", "清除归零");
    // The result has a hint too, so the buttons get a line of their own.
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // The stretch comes first, so the buttons are pushed to the right end of their line.
    buttons->addStretch(1);
    for (QPushButton* button : {compute, clear}) {
        button->setMinimumWidth(96);
        buttons->addWidget(button);
    }
    // Row 3, spanning all three columns, lies beneath the three box rows.
    grid->addLayout(buttons, 3, 0, 1, 3);
    makeResultBoxes({m_fullPrice});
    computeOnEnter(box, compute);
    connect(compute, &QPushButton::clicked, this, &CalculatorsPanel::computeFullPrice);
    connect(clear, &QPushButton::clicked, this, [this] {
        clearBoxes({m_fullDiscount, m_fullCurrentPrice, m_fullPrice});
    });
    return box;
}

QGroupBox* CalculatorsPanel::buildFinalPrice() {
    QGroupBox* outer = makeGroup(this, "分组框8", "计算到手价是多少", kFinalSize);
    auto* outerLayout = new QVBoxLayout(outer);
    outerLayout->setContentsMargins(10, 14, 10, 12);
    outerLayout->setSpacing(14);
    // Stretch 1 gives the inputs any spare height. The inputs are built first because
    // buildFinalPriceButtons makes m_finalPrice read-only and looks up every box for Enter.
    outerLayout->addWidget(buildFinalPriceInputs(outer), 1);
    outerLayout->addLayout(buildFinalPriceButtons(outer));
    return outer;
}

QGroupBox* CalculatorsPanel::buildFinalPriceInputs(QGroupBox* outer) {
    // A plain group box without a title, not a designed one.
    auto* inner = new QGroupBox(outer);
    inner->setObjectName(QStringLiteral("分组框9"));
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);

    m_listedPrice = makeEdit(inner, "编辑框17");
    // A press in the price box empties it, so a new price can be typed at once.
    ui::clearOnPress(m_listedPrice);
    addPriceLine(column, m_listedPrice, "活动挂牌价格：", "元");
    // The offers take the spare height, which their stretching rows share out.
    column->addLayout(buildOffers(inner), 1);
    // Made read-only only later, in buildFinalPriceButtons.
    m_finalPrice = makeEdit(inner, "编辑框23");
    addPriceLine(column, m_finalPrice, "到手价：", nullptr);
    return inner;
}

QGridLayout* CalculatorsPanel::buildOffers(QGroupBox* inner) {
    // The switches are made first so add can place them; their ticks match FinalPriceInput's
    // defaults, and only their state is read when computing.
    m_useCoupons = makeSwitch(inner, "选择框4", "使用优惠券", true);
    m_noUpperLimit = makeSwitch(inner, "选择框1", "上不封顶", true);
    m_platformOffer = makeSwitch(inner, "选择框3", "平台满减", true);
    m_shopOffer = makeSwitch(inner, "选择框2", "店铺满减", false);
    OfferGrid offers(inner);
    // Each add returns the threshold and amount boxes, which std::tie stores in the members
    // computeFinalPrice reads; 99/5, 199/10 and 299/20 start the three coupon tiers.
    std::tie(m_coupon1Threshold, m_coupon1Amount) =
        offers.add({"优惠券1金额：", "编辑框28", "99", "编辑框18", "5", nullptr, nullptr});
    std::tie(m_coupon2Threshold, m_coupon2Amount) =
        offers.add({"优惠券2金额：", "编辑框27", "199", "编辑框19", "10", nullptr, m_useCoupons});
    std::tie(m_coupon3Threshold, m_coupon3Amount) =
        offers.add({"优惠券3金额：", "编辑框26", "299", "编辑框20", "20", nullptr, nullptr});
    std::tie(m_platformThreshold, m_platformAmount) =
        offers.add({"平台满减：", "编辑框25", "200", "编辑框24", "20", m_noUpperLimit, m_platformOffer});
    std::tie(m_shopThreshold, m_shopAmount) =
        offers.add({"店铺满减：", "编辑框32", "300", "编辑框33", "10", nullptr, m_shopOffer});
    return offers.grid();
}

QHBoxLayout* CalculatorsPanel::buildFinalPriceButtons(QGroupBox* outer) {
    auto* buttons = new QHBoxLayout;
    auto* compute = makeButton(outer, "按钮12", "计算");
    auto* clear = makeButton(outer, "按钮13", "归零");
    for (QPushButton* button : {compute, clear}) {
        button->setMinimumWidth(110);
        buttons->addWidget(button);
    }
    makeResultBoxes({m_finalPrice});
    // findChildren is recursive, so the boxes in the inner group box are found from outer as well.
    computeOnEnter(outer, compute);
    connect(compute, &QPushButton::clicked, this, &CalculatorsPanel::computeFinalPrice);
    // Only the price and the result: the offers stay as they were set.
    connect(clear, &QPushButton::clicked, this, [this] { clearBoxes({m_finalPrice, m_listedPrice}); });
    return buttons;
}

void CalculatorsPanel::computeDiscountRate() {
    const auto result = calculators::discountRate(boxText(m_rateFullPrice), boxText(m_rateCurrentPrice));
    // On a problem the result boxes keep whatever they showed before.
    if (!result) {
        showProblem(result.error());
        return;
    }
    showResult(m_rateDiscount, result->discount, "折");
    showResult(m_rateSaving, result->saving, "元");
}

void CalculatorsPanel::computeDiscountedPrice() {
    const auto result = calculators::discountedPrice(boxText(m_cutFullPrice), boxText(m_cutDiscount));
    if (!result) {
        showProblem(result.error());
        return;
    }
    showResult(m_cutPrice, result->price, "元");
    showResult(m_cutSaving, result->saving, "元");
}

void CalculatorsPanel::computeFullPrice() {
    const auto result = calculators::fullPrice(boxText(m_fullCurrentPrice), boxText(m_fullDiscount));
    if (!result) {
        showProblem(result.error());
        return;
    }
    showResult(m_fullPrice, *result, "元");
}

void CalculatorsPanel::computeFinalPrice() {
    // The texts are held in named strings because FinalPriceInput only stores string_views into
    // them; temporaries would be gone before finalPrice reads them.
    const std::string listed = boxText(m_listedPrice);
    const std::string c1 = boxText(m_coupon1Threshold), a1 = boxText(m_coupon1Amount);
    const std::string c2 = boxText(m_coupon2Threshold), a2 = boxText(m_coupon2Amount);
    const std::string c3 = boxText(m_coupon3Threshold), a3 = boxText(m_coupon3Amount);
    const std::string platform = boxText(m_platformThreshold), platformAmount = boxText(m_platformAmount);
    const std::string shop = boxText(m_shopThreshold), shopAmount = boxText(m_shopAmount);
    calculators::FinalPriceInput input{
        .listedPrice = listed,
        .coupon1Threshold = c1,
        .coupon1Amount = a1,
        .coupon2Threshold = c2,
        .coupon2Amount = a2,
        .coupon3Threshold = c3,
        .coupon3Amount = a3,
        .platformThreshold = platform,
        .platformAmount = platformAmount,
        .shopThreshold = shop,
        .shopAmount = shopAmount,
        .useCoupons = m_useCoupons->isChecked(),
        .noUpperLimit = m_noUpperLimit->isChecked(),
        .platformOffer = m_platformOffer->isChecked(),
        .shopOffer = m_shopOffer->isChecked(),
    };
    const auto result = calculators::finalPrice(input);
    if (!result) {
        showProblem(result.error());
        return;
    }
    // The result may be negative and is shown as it is, with its unit.
    showResult(m_finalPrice, *result, "元");
}
