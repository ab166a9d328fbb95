// The view for long lists: where rows and cells are, what the keys and the mouse select, and rows that
// arrive by the million without any record kept per row.
#include "ui/uniform_rows_view.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// Rows whose cells are made from their numbers: a model that itself keeps nothing per row.
class CountedRows : public QAbstractTableModel {
public:
    explicit CountedRows(int rows) : m_rows(rows) {}

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole)
            return {};
        return QStringLiteral("%1-%2").arg(index.row()).arg(index.column());
    }

    void append(int rows) {
        beginInsertRows({}, m_rows, m_rows + rows - 1);
        m_rows += rows;
        endInsertRows();
    }

private:
    int m_rows;
};

class UniformRowsViewTest : public testing::Test {
protected:
    void SetUp() override {
        m_view.setModel(&m_model);
        m_view.horizontalHeader()->resizeSection(0, 120);
        m_view.horizontalHeader()->resizeSection(1, 300);
        m_view.resize(360, 240);
        m_view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_view));
    }

    QModelIndex at(int row, int column = 0) const { return m_model.index(row, column); }

    // The index is shown whole in the viewport, and the point in its middle leads back to it.
    void expectShownWhole(const QModelIndex& index) {
        const QRect rect = m_view.visualRect(index);
        EXPECT_TRUE(m_view.viewport()->rect().contains(QRect(rect.left(), rect.top(), 1, rect.height())))
            << index.row() << " at " << rect.top();
        EXPECT_EQ(m_view.indexAt(rect.center()), index) << index.row();
    }

    CountedRows m_model{1'000'000};
    ui::UniformRowsView m_view;
};

TEST_F(UniformRowsViewTest, ScrollingBringsAnyRowIntoViewWhereThePointerFindsIt) {
    for (const int row : {0, 17, 500'000, 999'999}) {
        m_view.scrollTo(at(row));
        expectShownWhole(at(row));
    }
    m_view.scrollTo(at(400'000), QAbstractItemView::PositionAtTop);
    EXPECT_EQ(m_view.rowAt(0), 400'000);
    EXPECT_EQ(m_view.rowAt(m_view.rowHeight()), 400'001);
    m_view.scrollToBottom();
    expectShownWhole(at(999'999));
    EXPECT_EQ(m_view.rowAt(m_view.viewport()->height() - 1), -1) << "nothing below the last row";

    // Columns follow their header: the second begins where the first ends, and a wider one is wider.
    EXPECT_EQ(m_view.visualRect(at(999'999, 1)).left(), m_view.visualRect(at(999'999, 0)).right() + 1);
    m_view.horizontalHeader()->resizeSection(0, 200);
    EXPECT_EQ(m_view.visualRect(at(999'999, 0)).width(), 200);
    m_view.scrollTo(at(999'999, 1));
    EXPECT_GT(m_view.horizontalScrollBar()->value(), 0) << "the wide second column scrolls into view";
    EXPECT_EQ(m_view.horizontalHeader()->offset(), m_view.horizontalScrollBar()->value());
}

TEST_F(UniformRowsViewTest, KeysMoveTheCurrentRowAndSelectIt) {
    m_view.setFocus();
    m_view.setCurrentIndex(at(0));
    const int page = m_view.viewport()->height() / m_view.rowHeight();
    struct Step {
        Qt::Key key;
        int row;
    };
    for (const Step& step :
         {Step{Qt::Key_Down, 1}, Step{Qt::Key_PageDown, 1 + page}, Step{Qt::Key_End, 999'999},
          Step{Qt::Key_Down, 999'999}, Step{Qt::Key_PageUp, 999'999 - page}, Step{Qt::Key_Home, 0},
          Step{Qt::Key_Up, 0}}) {
        QTest::keyClick(&m_view, step.key);
        EXPECT_EQ(m_view.currentIndex().row(), step.row) << step.key;
        expectShownWhole(m_view.currentIndex());
        EXPECT_TRUE(m_view.selectionModel()->isRowSelected(step.row, {})) << step.key;
    }
}

TEST_F(UniformRowsViewTest, AClickSelectsTheWholeRowAndShiftClickTheRowsBetween) {
    m_view.scrollTo(at(300'000), QAbstractItemView::PositionAtTop);
    QTest::mouseClick(m_view.viewport(), Qt::LeftButton, {}, m_view.visualRect(at(300'002, 1)).center());
    EXPECT_EQ(m_view.selectionModel()->selectedRows().size(), 1);
    EXPECT_TRUE(m_view.selectionModel()->isRowSelected(300'002, {}));
    EXPECT_TRUE(m_view.selectionModel()->isSelected(at(300'002, 0))) << "the cell not clicked too";

    QTest::mouseClick(m_view.viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      m_view.visualRect(at(300'005, 0)).center());
    EXPECT_EQ(m_view.selectionModel()->selectedRows().size(), 4);
    EXPECT_TRUE(m_view.indexAt(QPoint(m_view.visualRect(at(300'005, 1)).right() + 500, 2)).isValid() == false)
        << "no cell right of the last column";
}

#if defined(__linux__)
long residentKilobytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:"))
            return std::stol(line.substr(6));
    return -1;
}

// A view that keeps a record per row (as QTableView's vertical header does, eight bytes each) would
// grow by hundreds of megabytes here; this one only follows the count.
TEST_F(UniformRowsViewTest, RowsArrivingByTheMillionCostNoMemoryPerRow) {
    const long before = residentKilobytes();
    for (int block = 0; block < 60; ++block) {
        m_model.append(1'000'000);
        QCoreApplication::processEvents();
    }
    m_view.scrollToBottom();
    QCoreApplication::processEvents();
    EXPECT_LT(residentKilobytes() - before, 32 * 1024) << "kB for 60 million more rows";
    expectShownWhole(at(60'999'999));
    EXPECT_EQ(m_view.verticalScrollBar()->maximum(),
              61'000'000 - m_view.viewport()->height() / m_view.rowHeight());
}
#endif

} // namespace
