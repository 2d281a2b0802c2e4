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

MainNzbActions::MainNzbActions(frmMain& window)
    : QObject(&window)
    , w_(window)
{
    setObjectName("MainNzbActions");
    connect(w_.mnuNzbActions, &QAction::triggered, this, [this] { Download(); });
    connect(w_.mnuReport, &QAction::triggered, this, [this] { ReportSpam(); });
    connect(w_.mnuClipboardActions[0], &QAction::triggered, this, [this] { AddToClipboard(); });
    connect(w_.mnuClipboardActions[1], &QAction::triggered, this, [this] { ShowClipboard(); });
    connect(w_.mnuClipboardActions[2], &QAction::triggered, this, [this] { ClearClipboard(); });
    connect(w_.mnuNzbViewFiles, &QAction::triggered, this, [this] { ViewFiles(w_, random_); });
}

MainNzbActions& ConnectNzbActions(frmMain& window)
{
    return *new MainNzbActions(window);
}

DownloadOutcome MainNzbActions::Download()
{
    const ServiceContext context = w_.Context();
    const FetchNzbFunction fetch
        = [&context](std::string_view db, std::string_view index, std::string_view rpath, std::string_view fileName,
              std::string_view pdate) { return FetchNzb(context, db, index, rpath, fileName, pdate); };
    return DownloadSelectedRows(*w_.lvFiles, w_.Index().Files(), fetch, w_.Store(), random_);
}

void MainNzbActions::AddToClipboard()
{
    AddSelectedRowsToClipboard(*w_.lvFiles, w_.Index().Files(), w_.State().ClipboardLines);
    w_.mnuClipboardActions[2]->setEnabled(true);
    w_.ShowClipboardCount();
}

void MainNzbActions::ShowClipboard()
{
    if (w_.Hooks().showClipboard)
        w_.Hooks().showClipboard(w_);
}

void MainNzbActions::ClearClipboard()
{
    quillon::ClearClipboard(w_.State().ClipboardLines, w_.Store());
    w_.mnuClipboardActions[2]->setEnabled(false);
    w_.ShowClipboardCount();
}

void MainNzbActions::ReportSpam()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const MainList& files = w_.Index().Files();
    QItemSelectionModel* selection = w_.lvFiles->selectionModel();
    for (std::size_t listIndex : SelectedListIndexes(*w_.lvFiles)) {
        const std::size_t row = listIndex - 1;
        // A report lets events run: the list may have been refilled meanwhile.
        if (row >= files.RowCount())
            continue;
        const clsNzbListItems post = files.Item(row);
        const std::string title(files.Title(row)); // a copy: the list's text may go while events run
        quillon::ReportSpam(w_.Context(), title, post.RemotePostId, post.RemoteGroupName);
        if (selection && row < files.RowCount())
            selection->select(w_.lvFiles->model()->index(static_cast<int>(row), 0),
                QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    }
    QApplication::restoreOverrideCursor();
}

} // namespace quillon
