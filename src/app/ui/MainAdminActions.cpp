/*
 * Wires the Admin menu's actions to the core's delete, ban, rebuild and file-index steps, and acts
 * as the AdminQueue those steps and the window's other administrator actions write to. Each
 * handler reads its rows from lvFiles, then runs the core step inside WithoutRefresh so tmrUpdate
 * cannot refresh the lists in the middle of a change. Queue calls are forwarded to a
 * DatabaseAdminQueue created on the first call, using the settings and service host as they are at
 * that moment.
 */
#include "app/ui/MainAdminActions.h"

#include "app/ui/MainFilterActions.h"
#include "app/ui/MainIndex.h"
#include "app/ui/frmMain.h"
#include "index/AdminActions.h"
#include "nzb/ui/NzbListActions.h"
#include "service/Service.h"

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QTreeView>

namespace quillon {
namespace {

// A delete of many rows lets window events run every so many rows, not after each one.
constexpr int kRowsPerPump = 64;

} // namespace

MainAdminActions::MainAdminActions(frmMain& window, AdminControls controls)
    : QObject(&window)
    , w_(window)
    , c_(controls)
{
    setObjectName("MainAdminActions");
    connect(c_.mnuDelete, &QAction::triggered, this, [this] { Delete(); });
    connect(c_.mnuDeleteAndBanPoster, &QAction::triggered, this, [this] { DeleteAndBanPoster(); });
    connect(c_.mnuRecreateBaseFile, &QAction::triggered, this, [this] { RecreateBaseFile(); });
    connect(c_.mnuCreateFileIndex, &QAction::triggered, this, [this] { CreateFileIndex(); });
}

MainAdminActions::~MainAdminActions() = default; // the queue gives its worker a few seconds

MainAdminActions& ConnectAdminActions(frmMain& window, AdminControls controls)
{
    // The window is the QObject parent, so the window owns and deletes this object.
    auto* actions = new MainAdminActions(window, controls);
    window.Index().SetAdminQueue(&actions->Queue());
    // MainFilterActions is found by object name, so the word bar gets the queue only if it was
    // created before this call.
    if (auto* filters = window.findChild<MainFilterActions*>("MainFilterActions"))
        filters->SetAdminQueue(&actions->Queue());
    return *actions;
}

DatabaseAdminQueue& MainAdminActions::Database()
{
    // Made once; later calls reuse it, so a settings change after the first action does not reach
    // the queue.
    if (!database_)
        database_ = std::make_unique<DatabaseAdminQueue>(
            DatabaseQueueOptions { ConfiguredAdminConnection(w_.Store().ControlIni(), w_.State().ServiceHost) });
    return *database_;
}

void MainAdminActions::AdminQueueAction(std::string_view action, std::string_view payload)
{
    Database().AdminQueueAction(action, payload);
}

void MainAdminActions::StorePostNfo(std::string_view table, std::string_view postId, std::string_view nfo)
{
    Database().StorePostNfo(table, postId, nfo);
}

template <typename F> void MainAdminActions::WithoutRefresh(F&& change)
{
    // Held off first so a periodic refresh cannot rebuild the lists while rows are removed or
    // renamed.
    c_.tmrUpdate->SetEnabled(false);
    change();
    if (!w_.State().IsUnloading)
        c_.tmrUpdate->SetEnabled(true);
}

void MainAdminActions::Delete()
{
    WithoutRefresh([this] {
        std::vector<std::size_t> rows;
        for (std::size_t listIndex : SelectedListIndexes(*c_.lvFiles))
            rows.push_back(listIndex - 1);
        int calls = 0;
        const std::function<void()> pump = [this, &calls] {
            // Pumps on the 64th, 128th and so on call, keeping the window responsive without
            // pumping after every row.
            if (++calls % kRowsPerPump == 0)
                w_.RuntimeRef().Pump();
        };
        DeletePosts(w_.Index().Files(), rows, w_.Index().Categories().SelectedRecord(), Queue(), pump);
    });
}

void MainAdminActions::DeleteAndBanPoster()
{
    std::optional<std::size_t> row;
    const QModelIndex current = c_.lvFiles->currentIndex();
    // The current row wins when it is selected; otherwise the first selected row is used, and with
    // nothing selected the method returns without touching tmrUpdate.
    if (current.isValid() && c_.lvFiles->selectionModel()->isRowSelected(current.row(), {}))
        row = static_cast<std::size_t>(current.row());
    else if (const std::vector<std::size_t> selected = SelectedListIndexes(*c_.lvFiles); !selected.empty())
        row = selected.front() - 1;
    if (!row)
        return;
    WithoutRefresh([this, row] {
        quillon::DeleteAndBanPoster(w_.Index().Files(), row, w_.Index().Categories().SelectedRecord(), Queue());
    });
}

void MainAdminActions::RecreateBaseFile()
{
    WithoutRefresh([this] { quillon::RecreateBaseFile(w_.Index().Categories().SelectedRecord(), Queue()); });
}

std::optional<FileIndexOutcome> MainAdminActions::CreateFileIndex()
{
    std::optional<FileIndexPost> post;
    const QModelIndex current = c_.lvFiles->currentIndex();
    const MainList& files = w_.Index().Files();
    // A current index past the list's rows leaves post empty, and the core step is still called
    // with no post.
    if (current.isValid() && static_cast<std::size_t>(current.row()) < files.RowCount()) {
        const auto row = static_cast<std::size_t>(current.row());
        post = FileIndexPost { files.Item(row), std::string(files.Title(row)) };
    }
    const ServiceContext context = w_.Context();
    // fetch holds the local context by reference, so it must not be used after this method
    // returns.
    const FetchNzbFunction fetch
        = [&context](std::string_view db, std::string_view index, std::string_view rpath, std::string_view fileName,
              std::string_view pdate) { return FetchNzb(context, db, index, rpath, fileName, pdate); };
    std::optional<FileIndexOutcome> outcome;
    WithoutRefresh([&] {
        // The wait cursor covers the whole core step, which fetches and peeks before anything is
        // stored.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        outcome = quillon::CreateFileIndex(post, fetch, peek_, Queue(), w_.State(), w_.RuntimeRef());
        QApplication::restoreOverrideCursor();
    });
    return outcome;
}

} // namespace quillon
