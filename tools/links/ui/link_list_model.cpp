/*
 * A flat two-column Qt table model, ID and link, over one links::LinkRows. restart swaps in a new
 * template with no IDs, appendBlock adds IDs inside beginInsertRows and endInsertRows, and clear
 * empties the IDs but keeps the template. data takes each row's ID and link from m_rows and
 * shortens both to kShownCharacters for display, while idAt and linkAt return the full values.
 */
#include "tools/links/ui/link_list_model.h"

#include "ui/widgets.h"

#include <utility>

namespace {

// What a cell shows at most: far more than its column can show, far less than a repaint must not lay
// out (an ID may hold a whole cell's 32,767 characters). The export writes the whole value.
constexpr qsizetype kShownCharacters = 1000;

} // namespace

LinkListModel::LinkListModel(QObject* parent) : QAbstractTableModel(parent) {}

int LinkListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent means a child level, which this flat table never has.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int LinkListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant LinkListModel::data(const QModelIndex& index, int role) const {
    // Only display text is served; every other role, and any invalid index, gets an empty
    // QVariant.
    if (role != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const auto row = static_cast<std::size_t>(index.row());
    const std::string_view id = m_rows.ids.id(row);
    if (index.column() == 0)
        return ui::elidedText(id, kShownCharacters);
    return ui::elidedText(m_rows.linkAt(row), kShownCharacters);
}

QVariant LinkListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case 0:
        return QStringLiteral("            商品ID");
    case 1:
        return QStringLiteral("商品链接");
    default:
        return {};
    }
}

void LinkListModel::restart(links::LinkTemplate link) {
    beginResetModel();
    // The old IDs and the old template go together in one reset.
    m_rows = links::LinkRows{{}, std::move(link)};
    endResetModel();
}

void LinkListModel::appendBlock(const links::IdBlock& block) {
    // An empty block would make last equal first minus one, which is not a valid insert range.
    if (block.count == 0)
        return;
    const int first = rowCount();
    // With 3 rows and a block of 2, rows 3 to 4 are announced.
    beginInsertRows({}, first, first + static_cast<int>(block.count) - 1);
    m_rows.ids.append(block);
    endInsertRows();
}

void LinkListModel::clear() {
    beginResetModel();
    // The template stays, so a later append still makes its links with it.
    m_rows.ids = {};
    endResetModel();
}

QString LinkListModel::idAt(int row) const {
    const std::string_view id = m_rows.ids.id(static_cast<std::size_t>(row));
    // The view carries its length, so the conversion is given the size rather than relying on a
    // terminator.
    return QString::fromUtf8(id.data(), static_cast<qsizetype>(id.size()));
}

QString LinkListModel::linkAt(int row) const {
    return QString::fromStdString(m_rows.linkAt(static_cast<std::size_t>(row)));
}
