/*
 * Opens the post customiser for lvFiles' current post and gives it callbacks back into the main
 * window. ViewFiles reads the post and its title from the main list, finds the admin queue through
 * the object named MainAdminActions, and builds a RenameTarget whose callbacks read the selection
 * again when they run. The callbacks hold QPointers, so they do nothing once the window or the
 * list has been destroyed.
 */
#include "app/ui/MainCustomiser.h"

#include "app/ui/MainAdminActions.h"
#include "app/ui/MainFilterActions.h"
#include "app/ui/MainIndex.h"
#include "app/ui/frmMain.h"
#include "nzb/ui/frmCustomiser.h"

#include <QItemSelectionModel>
#include <QPointer>
#include <QTreeView>

namespace quillon {
namespace {

// lvFiles' current row, when the main list has it.
std::optional<std::size_t> CurrentRow(frmMain& window, const QTreeView& lvFiles)
{
    const QModelIndex current = lvFiles.currentIndex();
    // Rejects both no current index and a row the main list no longer has.
    if (!current.isValid() || static_cast<std::size_t>(current.row()) >= window.Index().Files().RowCount())
        return std::nullopt;
    return static_cast<std::size_t>(current.row());
}

// Rename works on the main list's selected row at the time of the click.
RenameTarget MainListTarget(frmMain& window, QTreeView* lvFiles)
{
    // Guarded pointers, because the customiser can outlive the window or the list.
    QPointer<frmMain> main(&window);
    QPointer<QTreeView> list(lvFiles);
    auto selectedRow = [main, list]() -> std::optional<std::size_t> {
        if (!main || !list)
            return std::nullopt;
        const std::optional<std::size_t> row = CurrentRow(*main, *list);
        // A current row that is not also selected counts as no target.
        if (!row || !list->selectionModel()->isSelected(list->currentIndex()))
            return std::nullopt;
        return row;
    };
    RenameTarget target;
    target.selectedPost = [main, selectedRow]() -> std::optional<clsNzbListItems> {
        const std::optional<std::size_t> row = selectedRow();
        return row ? std::optional<clsNzbListItems>(main->Index().Files().Item(*row)) : std::nullopt;
    };
    target.showNewTitle = [main, list, selectedRow](const std::string& title) {
        const std::optional<std::size_t> row = selectedRow();
        if (!row)
            return;
        // The chosen category's cached LatestData is cleared so it is not reused with the old
        // title.
        if (clsCats* chosen = main->Index().Categories().SelectedRecord())
            chosen->LatestData = SharedText();
        main->Index().Files().SetTitle(*row, title);
        // Repaints at once so the new title shows without waiting for a refresh.
        list->viewport()->update();
        if (auto* filters = main->findChild<MainFilterActions*>("MainFilterActions"))
            filters->BuildWordBar(title);
    };
    return target;
}

// Rename queues "UpdateTitle" where the window's other administrators' actions go: the
// administrators' database.
AdminQueue* AdminQueueOf(frmMain& window)
{
    // Null until ConnectAdminActions has created the object.
    auto* admin = window.findChild<MainAdminActions*>("MainAdminActions");
    return admin ? &admin->Queue() : nullptr;
}

} // namespace

frmCustomiser* ViewFiles(frmMain& window, QTreeView* lvFiles, RandomSequence& random)
{
    const std::optional<std::size_t> row = CurrentRow(window, *lvFiles);
    // Without a current post nothing opens and the caller gets nullptr.
    if (!row)
        return nullptr;
    const MainList& files = window.Index().Files();
    const CustomiserPost post = CustomiserPostOf(files.Item(*row), std::string(files.Title(*row)));
    CustomiserContext context { .service = window.Context(),
        .shell = window.Shell(),
        .random = random,
        .adminQueue = AdminQueueOf(window),
        .renameTarget = MainListTarget(window, lvFiles),
        .mainWindow = &window,
        .rarPeek = window.RarPeek(),
        .openDocument = {} };
    return ShowPostCustomiser(post, std::move(context));
}

} // namespace quillon
