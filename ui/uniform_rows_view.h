#pragma once

#include <QAbstractItemView>

class QHeaderView;

namespace ui {

/// A table for lists of millions of rows: every row is one height, and the view keeps nothing per row.
/// (A QTableView's vertical header, even hidden, keeps and grows a record for every row as rows arrive,
/// and walks all of them again when it paints.) The columns have a header the user can resize; the rows
/// scroll one at a time, the columns by the pixel. Rows are selected whole.
class UniformRowsView : public QAbstractItemView {
    Q_OBJECT
public:
    explicit UniformRowsView(QWidget* parent = nullptr);

    QHeaderView* horizontalHeader() const { return m_header; }
    int rowHeight() const { return m_rowHeight; }
    /// The row at `y` in the viewport; -1 below the last row.
    int rowAt(int y) const;

    void setModel(QAbstractItemModel* model) override;
    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void paintEvent(QPaintEvent* event) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void rowsInserted(const QModelIndex& parent, int first, int last) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int first, int last) override;

private:
    int rowCount() const;
    int firstShownRow() const;
    /// Rows that fit whole into the viewport (at least one).
    int wholeRowsShown() const;
    void scrollToRow(int row, ScrollHint hint);
    void scrollToColumn(int column);

    QHeaderView* m_header;
    int m_rowHeight;
};

} // namespace ui
