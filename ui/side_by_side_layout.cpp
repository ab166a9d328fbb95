/*
 * Lays out two widgets in a row and hides the second whenever the width given to setGeometry
 * cannot hold both under the chosen rule. The size reports (sizeHint, minimumSize,
 * expandingDirections) read the widgets directly through minimumOf and hintOf, not through the two
 * QWidgetItems, because the side widget is hidden here and a hidden widget's item reports nothing.
 * The items exist only so that QLayout's walk over count and itemAt sees both widgets. Visibility
 * is decided again on every setGeometry call.
 */
#include "ui/side_by_side_layout.h"

#include <QWidget>

#include <algorithm>

namespace ui {
namespace {

// A widget's sizes as a layout honours them, whether or not it is shown at the moment (a layout item
// of a hidden widget reports nothing).
QSize minimumOf(const QWidget* widget) {
    // expandedTo(0, 0) turns a negative, invalid hint into zero. An explicit minimum width or
    // height set on the widget then overrides the hint.
    QSize size = widget->minimumSizeHint().expandedTo(QSize(0, 0));
    if (widget->minimumWidth() > 0)
        size.setWidth(widget->minimumWidth());
    if (widget->minimumHeight() > 0)
        size.setHeight(widget->minimumHeight());
    return size;
}

QSize hintOf(const QWidget* widget) {
    // The hint is raised to at least the minimum and then capped at the maximum. For example, a
    // hint 80 wide, a minimum of 120 and a maximum of 100 give 100.
    return widget->sizeHint().expandedTo(minimumOf(widget)).boundedTo(widget->maximumSize());
}

bool expands(const QWidget* widget) {
    return widget->sizePolicy().expandingDirections() & Qt::Horizontal;
}

} // namespace

SideBySideLayout::SideBySideLayout(QWidget* parent, QWidget* main, QWidget* side, ShowSide rule)
    : QLayout(parent), m_main(main), m_side(side), m_mainItem(std::make_unique<QWidgetItem>(main)),
      m_sideItem(std::make_unique<QWidgetItem>(side)), m_rule(rule) {
    // Both widgets are placed under the layout's parent here, since nothing reaches this layout
    // through addItem.
    addChildWidget(main);
    addChildWidget(side);
}

SideBySideLayout::~SideBySideLayout() = default;

void SideBySideLayout::addItem(QLayoutItem* item) {
    delete item; // the two widgets are given at construction; nothing else is laid out here
}

int SideBySideLayout::count() const {
    return 2;
}

QLayoutItem* SideBySideLayout::itemAt(int index) const {
    if (index == 0)
        return m_mainItem.get();
    if (index == 1)
        return m_sideItem.get();
    return nullptr;
}

QLayoutItem* SideBySideLayout::takeAt(int) {
    return nullptr; // the items live as long as the layout
}

QSize SideBySideLayout::sizeHint() const {
    const QSize main = hintOf(m_main);
    const QSize side = hintOf(m_side);
    const QMargins margins = contentsMargins();
    // The two hints side by side plus one spacing. For example, hints of 200 and 100, spacing 6
    // and margins of 10 on each side give 326.
    return {margins.left() + main.width() + spacing() + side.width() + margins.right(),
            margins.top() + std::max(main.height(), side.height()) + margins.bottom()};
}

QSize SideBySideLayout::minimumSize() const {
    // The side widget can always go; only the main one must fit.
    const QSize main = minimumOf(m_main);
    const QMargins margins = contentsMargins();
    // The height still counts the side widget's minimum, so the row is never shorter than the side
    // widget needs once it shows.
    return {margins.left() + main.width() + margins.right(),
            margins.top() + std::max(main.height(), minimumOf(m_side).height()) + margins.bottom()};
}

Qt::Orientations SideBySideLayout::expandingDirections() const {
    return (expands(m_main) || expands(m_side)) ? Qt::Horizontal : Qt::Orientations();
}

void SideBySideLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int mainMinimum = minimumOf(m_main).width();
    const int sideMinimum = minimumOf(m_side).width();
    const int mainHint = hintOf(m_main).width();
    const int sideHint = hintOf(m_side).width();
    // The width left for the two widgets after the one spacing between them; it goes negative in a
    // very narrow area.
    const int room = area.width() - spacing();
    // With minimums of 100 and 80, hints of 200 and 150 and a room of 250, WhenBothFitAtMinimum
    // shows the side (250 ≥ 180), while WhenBothFitAsDesigned hides it (250 < 350).
    const bool showSide = m_rule == ShowSide::WhenBothFitAtMinimum ? room >= mainMinimum + sideMinimum
                                                                   : room >= mainHint + sideHint;
    if (!showSide) {
        m_side->hide();
        // Alone, the main widget takes the whole area if it expands, otherwise its hint limited to
        // the area, and never more than its maximum width.
        const int width = expands(m_main) ? area.width() : std::min(area.width(), mainHint);
        m_main->setGeometry(area.x(), area.y(), std::min(width, m_main->maximumWidth()), area.height());
        return;
    }

    int mainWidth = mainHint;
    int sideWidth = sideHint;
    // All surplus goes to one widget, the side one first. If neither expands, the surplus stays
    // empty on the right.
    if (const int extra = room - mainHint - sideHint; extra >= 0) {
        if (expands(m_side))
            sideWidth += extra;
        else if (expands(m_main))
            mainWidth += extra;
    } else {
        // Each gives up width in proportion to what it can spare above its minimum.
        const int mainSpare = mainHint - mainMinimum;
        const int spare = mainSpare + (sideHint - sideMinimum);
        const long long shortage = -static_cast<long long>(extra);
        // The product is taken in long long so that it cannot overflow. With the numbers above,
        // extra is -100, mainSpare 100 and spare 170, so main gives 58 and gets 142 while the side
        // gets 108. With nothing to spare, main keeps its hint and the side takes the rest.
        const int mainGives = spare > 0 ? static_cast<int>(shortage * mainSpare / spare) : 0;
        mainWidth = mainHint - mainGives;
        sideWidth = room - mainWidth;
    }
    // Width cut off by a maximum is left empty and is not passed to the other widget.
    mainWidth = std::min(mainWidth, m_main->maximumWidth());
    sideWidth = std::min(sideWidth, m_side->maximumWidth());
    m_main->setGeometry(area.x(), area.y(), mainWidth, area.height());
    m_side->setGeometry(area.x() + mainWidth + spacing(), area.y(), sideWidth, area.height());
    m_side->show();
}

} // namespace ui
