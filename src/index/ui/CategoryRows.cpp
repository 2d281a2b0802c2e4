/*
 * Keeps lvCats' rows in step with the category list. Missing items are appended with the icon.
 * Every row's two cells are then given their text, colour and weight, and the Total column is
 * widened when its longest text does not fit. Tree row i shows list entry i, and CategoryRowAt
 * relies on that.
 */
#include "index/ui/CategoryRows.h"

#include "index/ui/FilesModel.h"

#include <QFont>
#include <QFontMetrics>

#include <QTreeWidget>
#include <algorithm>

namespace quillon {

QColor WindowsColour(RowColour colour)
{
    // RowColour keeps red in the low byte, green in the next and blue above, so 0x0000FF00 gives
    // green 255 and red and blue 0.
    const auto value = static_cast<std::uint32_t>(colour);
    return QColor(
        static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF), static_cast<int>((value >> 16) & 0xFF));
}

void ShowCategoryRows(QTreeWidget& lvCats, const CategoryList& list, const QIcon& icon)
{
    // This loop only creates items. A list shorter than the tree leaves the extra rows as they
    // were.
    while (static_cast<std::size_t>(lvCats.topLevelItemCount()) < list.size()) {
        auto* item = new QTreeWidgetItem(&lvCats); // owned by lvCats
        item->setIcon(0, icon);
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        const CategoryRow& row = list.row(i);
        QTreeWidgetItem* item = lvCats.topLevelItem(static_cast<int>(i));
        item->setText(0, DisplayText(row.text));
        item->setText(1, DisplayText(row.totalText));
        for (int column = 0; column < 2; ++column) {
            item->setForeground(column, WindowsColour(row.colour));
            QFont font = item->font(column);
            font.setBold(row.bold);
            item->setFont(column, font);
        }
    }
    FitTotalColumn(lvCats);
}

void FitTotalColumn(QTreeWidget& lvCats)
{
    // The largest total is shown whole; the names give up the room it needs.
    // Text plus the cell's margins on both sides.
    constexpr int kCellPadding = 16;
    int needed = 0;
    for (int i = 0; i < lvCats.topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lvCats.topLevelItem(i);
        needed = std::max(needed, QFontMetrics(item->font(1)).horizontalAdvance(item->text(1)) + kCellPadding);
    }
    // The width is measured per item with that item's own font, so bold rows count at their bold
    // width.
    const int shortBy = needed - lvCats.columnWidth(1);
    if (shortBy > 0) {
        // Column 0 gives up the shortfall but keeps at least half its width. For example, widths
        // 200 and 60 with a need of 100 become 160 and 100.
        lvCats.setColumnWidth(0, std::max(lvCats.columnWidth(0) - shortBy, lvCats.columnWidth(0) / 2));
        lvCats.setColumnWidth(1, needed);
    }
}

std::optional<std::size_t> CategoryRowAt(QTreeWidget& lvCats, const QPoint& position)
{
    QTreeWidgetItem* item = lvCats.itemAt(position);
    if (!item)
        return std::nullopt;
    // A child item has no top-level index, so the -1 it gets is reported as no row.
    const int index = lvCats.indexOfTopLevelItem(item);
    return index < 0 ? std::nullopt : std::optional<std::size_t>(static_cast<std::size_t>(index));
}

} // namespace quillon
