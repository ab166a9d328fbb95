#pragma once

#include <QLayout>

#include <memory>

namespace ui {

/// Two widgets side by side: a main one, and one beside it that is shown only where there is room for
/// both and hidden otherwise (as if it lay beyond the window's edge). Where both show and the room is
/// short of their size hints, each gives up width down to its minimum in proportion to what it can
/// spare; where there is more, it goes to the side widget if it expands, else to the main one if that
/// does. Alone, the main widget takes its size hint, or all the width if it expands. Both take the
/// whole height. This layout decides the side widget's visibility.
class SideBySideLayout : public QLayout {
public:
    enum class ShowSide {
        WhenBothFitAtMinimum,  ///< as soon as both fit at their minimum widths
        WhenBothFitAsDesigned, ///< only once both fit at their size hints
    };

    SideBySideLayout(QWidget* parent, QWidget* main, QWidget* side, ShowSide rule);
    ~SideBySideLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    void setGeometry(const QRect& rect) override;

private:
    QWidget* m_main;
    QWidget* m_side;
    std::unique_ptr<QLayoutItem> m_mainItem;
    std::unique_ptr<QLayoutItem> m_sideItem;
    ShowSide m_rule;
};

} // namespace ui
