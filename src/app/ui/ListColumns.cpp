/*
 * Holds the fixed column sets of the category and file lists and a model that shows only their
 * headers. The vectors are function-local statics, so the references handed out stay valid for the
 * whole program, which ColumnsOnlyModel needs because it keeps a reference, not a copy.
 * ApplyColumnWidths turns each column's divisor into a pixel width.
 */
#include "app/ui/ListColumns.h"

#include <QHeaderView>
#include <QTreeView>

namespace quillon {

const std::vector<ListColumn>& CategoryColumns()
{
    static const std::vector<ListColumn> columns = {
        { "Group Name", 1.4, Qt::AlignLeft | Qt::AlignVCenter },
        { "Total", 5, Qt::AlignHCenter | Qt::AlignVCenter },
    };
    return columns;
}

const std::vector<ListColumn>& FileColumns()
{
    static const std::vector<ListColumn> columns = {
        { "Nzb Name", 1.5, Qt::AlignLeft | Qt::AlignVCenter },
        { "Size", 9, Qt::AlignHCenter | Qt::AlignVCenter },
        { "Age", 12, Qt::AlignHCenter | Qt::AlignVCenter },
        { "Nfo", 12, Qt::AlignLeft | Qt::AlignVCenter },
    };
    return columns;
}

ColumnsOnlyModel::ColumnsOnlyModel(const std::vector<ListColumn>& columns, QObject* parent)
    : QAbstractTableModel(parent)
    , columns_(columns)
{
}

int ColumnsOnlyModel::rowCount(const QModelIndex&) const
{
    // Always empty: the model exists only for its header.
    return 0;
}

int ColumnsOnlyModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant ColumnsOnlyModel::data(const QModelIndex&, int) const
{
    return {};
}

QVariant ColumnsOnlyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and sections past the last column get nothing.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    const ListColumn& column = columns_[static_cast<std::size_t>(section)];
    if (role == Qt::DisplayRole)
        return column.caption;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(column.alignment);
    return {};
}

void ApplyColumnWidths(QAbstractItemView& list, const std::vector<ListColumn>& columns)
{
    // Only tree views have per-column widths here; any other view is left as it is.
    auto* tree = qobject_cast<QTreeView*>(&list);
    if (!tree)
        return;
    const int width = list.width();
    // For a 600-pixel lvFiles: Nzb Name 600 / 1.5 = 400, Size 600 / 9 = 66 after truncation, Age
    // and Nfo 600 / 12 = 50 each.
    for (std::size_t i = 0; i < columns.size(); ++i)
        tree->setColumnWidth(static_cast<int>(i), static_cast<int>(width / columns[i].widthDivisor));
}

} // namespace quillon
