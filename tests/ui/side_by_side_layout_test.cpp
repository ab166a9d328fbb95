/*
 * Checks ui::SideBySideLayout, which lays a main widget and a side widget in a row and hides the
 * side one when the width is too small for the chosen ShowSide rule. expectArrangements builds
 * both widgets with fixed size hints, then resizes the container through a list of widths in
 * order. At each width it compares the side's visibility and both geometries with the table. The
 * lists end by going back down to a narrower width, so hiding is checked after showing.
 */
#include "ui/side_by_side_layout.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A widget with the sizes a test gives it.
class Sized : public QWidget {
public:
    // Only the horizontal policy varies. The expected rectangles are 300 high, the container's
    // full height.
    Sized(QSize hint, QSize minimum, QSizePolicy::Policy horizontal) : m_hint(hint), m_minimum(minimum) {
        setSizePolicy(horizontal, QSizePolicy::Preferred);
    }
    QSize sizeHint() const override { return m_hint; }
    QSize minimumSizeHint() const override { return m_minimum; }

private:
    QSize m_hint;
    QSize m_minimum;
};

// One width to try and the arrangement expected at it.
struct Case {
    int width;
    bool sideShown;
    int mainWidth;
    int sideWidth; // when shown
};

void expectArrangements(ui::SideBySideLayout::ShowSide rule, QSizePolicy::Policy mainPolicy,
                        QSizePolicy::Policy sidePolicy, QSize sideMinimum,
                        std::initializer_list<Case> cases) {
    QWidget container;
    // Main has a hint of 300 and a minimum of 200; the side has a hint of 150. With spacing 10 the
    // hint width is 300 + 10 + 150 = 460. The minimum is the main's 200 alone, since the side can
    // be hidden.
    auto* main = new Sized({300, 200}, {200, 100}, mainPolicy);
    auto* side = new Sized({150, 200}, sideMinimum, sidePolicy);
    auto* layout = new ui::SideBySideLayout(&container, main, side, rule);
    // Zero margins make the side's expected left edge exactly mainWidth + 10.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    // The container is shown so that isVisible reflects what the layout does to the side widget.
    container.show();
    EXPECT_EQ(layout->minimumSize().width(), 200) << "the side widget can always go";
    EXPECT_EQ(layout->sizeHint().width(), 460);
    for (const Case& c : cases) {
        container.resize(c.width, 300);
        // activate applies the new size at once, without waiting for the event loop.
        layout->activate();
        EXPECT_EQ(side->isVisible(), c.sideShown) << c.width;
        EXPECT_EQ(main->geometry(), QRect(0, 0, c.mainWidth, 300)) << c.width;
        if (c.sideShown) {
            EXPECT_EQ(side->geometry(), QRect(c.mainWidth + 10, 0, c.sideWidth, 300)) << c.width;
        }
    }
}

// The side appears at 200 + 10 + 100 = 310. At 320 the main gives 140 × 100/150 ≈ 93, so it gets
// 300 − 93 = 207. The side gives the other 47, so it gets 103, and 207 + 10 + 103 = 320. At 600
// the extra 140 goes only to the expanding side, 150 + 140 = 290.
TEST(SideBySideLayout, ShowsTheSideWidgetOnceBothFitAtTheirMinimumsSharingWhatIsShort) {
    expectArrangements(ui::SideBySideLayout::ShowSide::WhenBothFitAtMinimum, QSizePolicy::Preferred,
                       QSizePolicy::Expanding, {100, 100},
                       {
                           {250, false, 250, 0},
                           {309, false, 300, 0}, // alone, the main widget keeps its size hint
                           {310, true, 200, 100},
                           {320, true, 207, 103}, // 140 short: the main gives 100/150 of it
                           {460, true, 300, 150},
                           {600, true, 300, 290}, // the more goes to the expanding side
                           {300, false, 300, 0},
                       });
}

// Here the side's minimum equals its hint, and it shows only from the full 460. The extra space
// goes to the expanding main: at 600 that is 300 + 140 = 440, while the Preferred side stays at
// 150.
TEST(SideBySideLayout, ShowsTheSideWidgetOnlyAsDesignedWhereAskedTo) {
    expectArrangements(ui::SideBySideLayout::ShowSide::WhenBothFitAsDesigned, QSizePolicy::Expanding,
                       QSizePolicy::Preferred, {150, 100},
                       {
                           {400, false, 400, 0}, // alone, the expanding main widget takes all
                           {459, false, 459, 0},
                           {460, true, 300, 150},
                           {600, true, 440, 150},
                       });
}

} // namespace
