/*
 * Connects the post commands of lvFiles' right-click menu to the NZB core's operations and reports
 * their outcomes on the window's status bar. Each handler reads the index's current list through
 * w_.Index() when it runs, so a refill between two clicks is always seen. Download and View Files
 * draw from the same random_ sequence. The object is a QObject child of the window and lives as
 * long as it does.
 */
#include "app/ui/MainNzbActions.h"

#include "app/ui/MainCustomiser.h"
#include "app/ui/MainIndex.h"
#include "app/ui/frmMain.h"
#include "nzb/Clipboard.h"
#include "nzb/ui/NzbListActions.h"
#include "service/Service.h"

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QTreeView>

namespace quillon {

MainNzbActions::MainNzbActions(frmMain& window, NzbControls controls)
    : QObject(&window)
    , w_(window)
    , c_(controls)
{
    setObjectName("MainNzbActions");
    connect(c_.mnuNzbActions, &QAction::triggered, this, [this] { Download(); });
    connect(c_.mnuReport, &QAction::triggered, this, [this] { ReportSpam(); });
    // The three clipboard entries are told apart by their place: 0 adds, 1 shows, 2 clears. Entry
    // 2 is enabled by an add and disabled by a clear.
    connect(c_.mnuClipboardActions[0], &QAction::triggered, this, [this] { AddToClipboard(); });
    connect(c_.mnuClipboardActions[1], &QAction::triggered, this, [this] { ShowClipboard(); });
    connect(c_.mnuClipboardActions[2], &QAction::triggered, this, [this] { ClearClipboard(); });
    connect(c_.mnuNzbViewFiles, &QAction::triggered, this, [this] { ViewFiles(w_, c_.lvFiles, random_); });
}

MainNzbActions& ConnectNzbActions(frmMain& window, NzbControls controls)
{
    // The window becomes the owner through the QObject parent set in the constructor, so the
    // returned reference stays valid while the window lives.
    return *new MainNzbActions(window, controls);
}

DownloadOutcome MainNzbActions::Download()
{
    MainSession& session = w_.Index().Session();
    const DownloadOutcome outcome
        = DownloadSelectedRows(*c_.lvFiles, w_.Index().Files(), session.NzbFetcher(), w_.Store(), random_);
    // An empty fetch is put down to the service only when the session says the service does not
    // answer. A document that was written but not opened gets a status line with its path. Any
    // other outcome leaves the status bar as it was.
    if (outcome.result == DownloadResult::NothingFetched && !session.ServiceAnswers())
        w_.Status().ServiceUnreachable();
    else if (outcome.result == DownloadResult::Written && !outcome.opened)
        w_.Status().DocumentSaved(outcome.path);
    return outcome;
}

void MainNzbActions::AddToClipboard()
{
    AddSelectedRowsToClipboard(*c_.lvFiles, w_.Index().Files(), w_.State().ClipboardLines);
    c_.mnuClipboardActions[2]->setEnabled(true);
    w_.ShowClipboardCount();
}

void MainNzbActions::ShowClipboard()
{
    if (w_.Hooks().showClipboard)
        w_.Hooks().showClipboard(w_);
}

void MainNzbActions::ClearClipboard()
{
    // Qualified so that it calls the free function of the NZB core, not this member of the same
    // name.
    quillon::ClearClipboard(w_.State().ClipboardLines, w_.Store());
    c_.mnuClipboardActions[2]->setEnabled(false);
    w_.ShowClipboardCount();
}

void MainNzbActions::ReportSpam()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const MainList& files = w_.Index().Files();
    QItemSelectionModel* selection = c_.lvFiles->selectionModel();
    for (std::size_t listIndex : SelectedListIndexes(*c_.lvFiles)) {
        // The selection indexes count from 1, so index 1 is row 0 of the list.
        const std::size_t row = listIndex - 1;
        // A report lets events run: the list may have been refilled meanwhile.
        if (row >= files.RowCount())
            continue;
        const clsNzbListItems post = files.Item(row);
        const std::string title(files.Title(row)); // a copy: the list's text may go while events run
        quillon::ReportSpam(w_.Context(), title, post.RemotePostId, post.RemoteGroupName);
        // Each row is deselected once its report is sent, so the selection shows what is still to
        // come. The bound is checked again because the report itself may have let a refill run.
        if (selection && row < files.RowCount())
            selection->select(c_.lvFiles->model()->index(static_cast<int>(row), 0),
                QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    }
    // Pairs with the wait cursor set at the start; rows skipped by the bound check do not bypass
    // it.
    QApplication::restoreOverrideCursor();
}

} // namespace quillon
