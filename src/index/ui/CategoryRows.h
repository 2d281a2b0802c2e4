#pragma once
// lvCats drawn from the category list's rows: text, "Total" column, colour and weight. Rows are
// only ever added, so drawing keeps the items and appends the new ones.
#include "index/CategoryList.h"

#include <QColor>
#include <QIcon>

#include <optional>

class QTreeWidget;

namespace quillon {

// A Windows colour value (0x00BBGGRR) as a QColor.
QColor WindowsColour(RowColour colour);

// Brings lvCats (two columns: name, "Total") up to the list's rows; `icon` is image 44.
void ShowCategoryRows(QTreeWidget& lvCats, const CategoryList& list, const QIcon& icon = {});
// Widens the "Total" column to its largest text when the share it was given cuts it.
void FitTotalColumn(QTreeWidget& lvCats);

// The row index of an lvCats item (rows keep the list's order), nothing for no item.
std::optional<std::size_t> CategoryRowAt(QTreeWidget& lvCats, const QPoint& position);

} // namespace quillon
