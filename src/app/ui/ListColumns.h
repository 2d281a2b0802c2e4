#pragma once
// Column headers of the main window's lists: captions, alignments and the share of the list's
// width each column takes. `ColumnsOnlyModel` gives a list its headers before any rows exist
// (lvFilesDummy keeps it for good).
#include <QAbstractItemView>
#include <QAbstractTableModel>

#include <vector>

namespace quillon {

struct ListColumn {
    QString caption;
    double widthDivisor; // column width = list width / widthDivisor
    Qt::Alignment alignment;
};

const std::vector<ListColumn>& CategoryColumns(); // lvCats
const std::vector<ListColumn>& FileColumns(); // lvFiles, lvFilesDummy

class ColumnsOnlyModel : public QAbstractTableModel {
    Q_OBJECT
public:
    ColumnsOnlyModel(const std::vector<ListColumn>& columns, QObject* parent);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const std::vector<ListColumn>& columns_;
};

// Sets each column's width from the list's current width.
void ApplyColumnWidths(QAbstractItemView& list, const std::vector<ListColumn>& columns);

} // namespace quillon
