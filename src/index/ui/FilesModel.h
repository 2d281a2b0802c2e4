#pragma once
// lvFiles' model: a table model of our own over the main list's records. Cells are formatted
// when they are painted, titles are converted to QString only then (UTF-8 when the bytes are
// valid UTF-8, Windows-1252 otherwise), and a refill or sort is one model reset.
#include "index/MainList.h"

#include <QAbstractTableModel>
#include <QIcon>

#include <functional>
#include <string_view>

namespace quillon {

struct ProgramState;

// Bytes of a title or name as the window shows them.
QString DisplayText(std::string_view bytes);

class FilesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // `state` receives FirstSortDone = false on header clicks other than "Age".
    FilesModel(MainList& list, ProgramState& state, QObject* parent = nullptr);
    ~FilesModel() override;

    MainList& List() { return list_; }

    // Image n of imglistFiles (33 the row icon, 34 the NFO marker); none by default.
    std::function<QIcon(int image)> image;
    // The header pictures for the keys "no", "up" and "down"; none by default (a missing key is
    // ignored).
    std::function<QIcon(const QString& key)> headerIcon;

    // A view lays out every row after each refill or sort (QTreeView asks each row's index and,
    // several times, its flags): both answer from the list alone, with no round of virtual
    // calls per row.
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The "Nfo" cell shows image 34.
    bool HasNfo(int row) const;
    // The service clock moved (tmrServer): the "Age" cells are painted again.
    void ServerTimeChanged(long long serverSeconds);

public slots:
    // lvFiles' header click (connect QHeaderView::sectionClicked).
    void ColumnClicked(int section);

private:
    MainList& list_;
    ProgramState& state_;
};

} // namespace quillon
