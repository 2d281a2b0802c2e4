/*
 * Connects the main file list view to the NZB download and clipboard logic. Views count rows from
 * 0, while MainList items, the download code and these helpers use 1-based list indexes; RowIndex,
 * HasRow and SelectedListIndexes do the conversion. The selected indexes are sorted so rows are
 * always handled in list order. DownloadSelectedRows builds one SelectedRow per selection, binds
 * DownloadHooks to Qt (event pumping, wait cursor, scrolling, deselecting, message boxes, opening
 * the written file) and runs DownloadSelectedPosts. AddSelectedRowsToClipboard appends one
 * clipboard line per valid row, scrolling to each row and deselecting it in turn.
 */
#include "nzb/ui/NzbListActions.h"

#include "nzb/Clipboard.h"
#include "nzb/ExternalPrograms.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QMessageBox>

#include <algorithm>

namespace quillon {
namespace {

// Converts a 1-based list index to column 0 of the model; list index 3 becomes row 2, while list
// index 0 (row -1) or one past the last row gives an invalid index.
QModelIndex RowIndex(const QAbstractItemView& view, std::size_t listIndex)
{
    const QAbstractItemModel* model = view.model();
    const int row = static_cast<int>(listIndex) - 1;
    return model && row >= 0 && row < model->rowCount() ? model->index(row, 0) : QModelIndex();
}

void ShowRow(QAbstractItemView& view, std::size_t listIndex)
{
    const QModelIndex index = RowIndex(view, listIndex);
    if (!index.isValid())
        return;
    view.scrollTo(index);
    // Repaints at once instead of waiting for the event loop, so the scrolled row is drawn before
    // the row's work starts.
    view.viewport()->repaint();
}

void DeselectRow(QAbstractItemView& view, std::size_t listIndex)
{
    const QModelIndex index = RowIndex(view, listIndex);
    if (index.isValid() && view.selectionModel())
        view.selectionModel()->select(index, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
}

// List indexes are 1-based: 0 and anything above RowCount are rejected.
bool HasRow(const MainList& rows, std::size_t listIndex)
{
    return listIndex >= 1 && listIndex <= rows.RowCount();
}

} // namespace

std::vector<std::size_t> SelectedListIndexes(const QAbstractItemView& lvFiles)
{
    std::vector<std::size_t> indexes;
    if (!lvFiles.selectionModel())
        return indexes;
    // The selection model does not report rows in list order, hence the sort below; each row
    // becomes 1-based.
    for (const QModelIndex& index : lvFiles.selectionModel()->selectedRows())
        indexes.push_back(static_cast<std::size_t>(index.row()) + 1);
    std::sort(indexes.begin(), indexes.end());
    return indexes;
}

DownloadOutcome DownloadSelectedRows(QAbstractItemView& lvFiles, const MainList& rows, const FetchNzbFunction& fetch,
    const LocalStore& store, RandomSequence& random)
{
    std::optional<std::string> currentTitle;
    const QModelIndex current = lvFiles.currentIndex();
    // HasRow takes the 1-based index, but Title takes the 0-based row.
    if (current.isValid() && HasRow(rows, static_cast<std::size_t>(current.row()) + 1))
        currentTitle = std::string(rows.Title(static_cast<std::size_t>(current.row())));

    std::vector<SelectedRow> selection;
    for (std::size_t listIndex : SelectedListIndexes(lvFiles)) {
        // A selected row that is outside MainList still goes into the selection, with no post.
        SelectedRow row { listIndex, std::nullopt };
        if (HasRow(rows, listIndex))
            row.post = NzbPostOf(rows.Item(listIndex - 1), std::string(rows.Title(listIndex - 1)));
        selection.push_back(std::move(row));
    }

    DownloadHooks hooks;
    hooks.pumpEvents = [] { QCoreApplication::processEvents(); };
    hooks.setBusy = [](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    hooks.showRow = [&lvFiles](std::size_t index) { ShowRow(lvFiles, index); };
    hooks.deselectRow = [&lvFiles](std::size_t index) { DeselectRow(lvFiles, index); };
    hooks.inform = [&lvFiles](const std::string& text) {
        // The message text is read as Latin-1 bytes.
        QMessageBox::information(lvFiles.window(), "Quillon", QString::fromLatin1(text.c_str()));
    };
    bool opened = false;
    // `opened` is local and captured by reference; this is safe because DownloadSelectedPosts runs
    // synchronously. Only the result of the last open is kept.
    hooks.open = [&store, &opened](const std::string& path) { opened = OpenNzbFile(path, store.ControlIni()); };
    DownloadOutcome outcome = DownloadSelectedPosts(selection, currentTitle, fetch, store, random, hooks);
    // Stays false when no document was written and `open` was never called.
    outcome.opened = opened;
    return outcome;
}

std::size_t AddSelectedRowsToClipboard(
    QAbstractItemView& lvFiles, const MainList& rows, std::vector<std::string>& clipboardLines)
{
    std::size_t added = 0;
    for (std::size_t listIndex : SelectedListIndexes(lvFiles)) {
        if (!HasRow(rows, listIndex))
            continue;
        ShowRow(lvFiles, listIndex);
        // The loop walks a copy of the index list, so deselecting rows does not change which rows
        // are visited.
        const clsNzbListItems record = rows.Item(listIndex - 1);
        AddToClipboard(clipboardLines, ClipboardLine(record.Raw, record.RemoteGroupName));
        DeselectRow(lvFiles, listIndex);
        ++added;
    }
    return added;
}

} // namespace quillon
