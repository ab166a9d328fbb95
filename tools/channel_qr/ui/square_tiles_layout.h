#pragma once

#include <QLayout>

#include <vector>

/// Lays pictures out in a grid of square tiles, each with its caption centred below it: every picture
/// takes the largest side from `smallest` to `largest` that lets the grid fit, and the grid stands
/// centred across the width, from the top. Below `smallest` the grid no longer shrinks: its minimum
/// size asks the window for room instead.
class SquareTilesLayout : public QLayout {
public:
    struct Sizes {
        int smallest = 120;
        int largest = 200;
        int columnGap = 16;
        int rowGap = 2;
        int captionGap = 2; ///< between a picture and its caption
    };

    SquareTilesLayout(int rows, int columns, Sizes sizes, QWidget* parent = nullptr);
    ~SquareTilesLayout() override;

    /// Puts `picture` and its `caption` into the tile at (`row`, `column`).
    void addTile(QWidget* picture, QWidget* caption, int row, int column);

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& area) override;
    void addItem(QLayoutItem* item) override; // only tiles: a lone item is refused (deleted)
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;

    /// The side the pictures take in an area of `size` (contents margins included).
    int sideFor(QSize size) const;

private:
    struct Tile {
        QLayoutItem* picture;
        QLayoutItem* caption;
        int row;
        int column;
    };

    QSize gridSize(int side) const; // contents margins included
    int captionHeight() const;

    int m_rows;
    int m_columns;
    Sizes m_sizes;
    std::vector<Tile> m_tiles;
};
