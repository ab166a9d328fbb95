/*
 * Places each picture and its caption as one tile, while Qt sees the layout's items two per tile:
 * the picture at the even index and the caption at the odd one. Sizing and placing rest on
 * gridSize: sizeHint and minimumSize take it at the largest and smallest side. setGeometry gets
 * the side from sideFor and puts every tile at its row and column on that side.
 */
#include "tools/channel_qr/ui/square_tiles_layout.h"

#include <QWidget>

#include <algorithm>

SquareTilesLayout::SquareTilesLayout(int rows, int columns, Sizes sizes, QWidget* parent)
    : QLayout(parent), m_rows(rows), m_columns(columns), m_sizes(sizes) {}

SquareTilesLayout::~SquareTilesLayout() {
    // Each takeAt(0) removes a whole tile, deleting its caption item itself and returning the
    // picture item, so this loop frees both items of every tile.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void SquareTilesLayout::addTile(QWidget* picture, QWidget* caption, int row, int column) {
    addChildWidget(picture);
    addChildWidget(caption);
    // The layout owns these two QWidgetItems; addTile adds no check on row or column, so two tiles
    // given the same cell overlap.
    m_tiles.push_back({new QWidgetItem(picture), new QWidgetItem(caption), row, column});
    invalidate();
}

void SquareTilesLayout::addItem(QLayoutItem* item) {
    delete item; // a tile is two items that belong together: addTile
}

QLayoutItem* SquareTilesLayout::itemAt(int index) const {
    if (index < 0 || index >= count())
        return nullptr;
    // Index 2k is tile k's picture and 2k+1 its caption: index 5 is tile 2's caption.
    const Tile& tile = m_tiles[static_cast<std::size_t>(index / 2)];
    return index % 2 == 0 ? tile.picture : tile.caption;
}

QLayoutItem* SquareTilesLayout::takeAt(int index) {
    if (index < 0 || index >= count())
        return nullptr;
    // Taking either item of a tile takes the tile; its other item goes with it.
    const auto tile = m_tiles.begin() + index / 2;
    QLayoutItem* taken = index % 2 == 0 ? tile->picture : tile->caption;
    // Both items leave together, so count() drops by two and the items after this tile move down
    // two indices.
    delete (index % 2 == 0 ? tile->caption : tile->picture);
    m_tiles.erase(tile);
    invalidate();
    return taken;
}

int SquareTilesLayout::count() const {
    return static_cast<int>(m_tiles.size() * 2);
}

int SquareTilesLayout::captionHeight() const {
    int height = 0;
    for (const Tile& tile : m_tiles)
        height = std::max(height, tile.caption->sizeHint().height());
    return height;
}

QSize SquareTilesLayout::gridSize(int side) const {
    const QMargins margins = contentsMargins();
    // With no margins, 2 rows, 5 columns, side 200, gaps 16/2/2 and captions 20 high: width
    // 5*200+4*16 = 1064, height 2*(200+2+20)+2 = 446.
    return {m_columns * side + (m_columns - 1) * m_sizes.columnGap + margins.left() + margins.right(),
            m_rows * (side + m_sizes.captionGap + captionHeight()) + (m_rows - 1) * m_sizes.rowGap +
                margins.top() + margins.bottom()};
}

QSize SquareTilesLayout::sizeHint() const {
    return gridSize(m_sizes.largest);
}

QSize SquareTilesLayout::minimumSize() const {
    return gridSize(m_sizes.smallest);
}

int SquareTilesLayout::sideFor(QSize size) const {
    // At side 0 only gaps, caption rows and margins remain; what is left is shared among columns
    // and rows. In the 1064 by 446 example that leaves (1064-64)/5 = 200 and (446-46)/2 = 200.
    const QSize fixed = gridSize(0);
    const int byWidth = (size.width() - fixed.width()) / m_columns;
    const int byHeight = (size.height() - fixed.height()) / m_rows;
    // The clamp keeps the side at smallest even in too small an area, where the grid then runs
    // past it.
    return std::clamp(std::min(byWidth, byHeight), m_sizes.smallest, m_sizes.largest);
}

void SquareTilesLayout::setGeometry(const QRect& area) {
    QLayout::setGeometry(area);
    const int side = sideFor(area.size());
    const QRect inside = area.marginsRemoved(contentsMargins());
    const QSize grid = gridSize(side).shrunkBy(contentsMargins());
    // A grid wider than the area, at the smallest side, starts at the left edge rather than a
    // negative offset.
    const int left = inside.left() + std::max(0, (inside.width() - grid.width()) / 2);
    const int caption = captionHeight();
    for (const Tile& tile : m_tiles) {
        const int x = left + tile.column * (side + m_sizes.columnGap);
        const int y = inside.top() + tile.row * (side + m_sizes.captionGap + caption + m_sizes.rowGap);
        tile.picture->setGeometry(QRect(x, y, side, side));
        tile.caption->setGeometry(QRect(x, y + side + m_sizes.captionGap, side, caption));
    }
}
