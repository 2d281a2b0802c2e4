#pragma once
// The main window's Admin menu (Delete, Delete And Ban Poster, Recreate Base File) and the
// database behind every administrator's action of the window: the in-place title edit and the
// word bar's "Apply" queue through it too. The steps are the core's (index/AdminActions.h);
// the database work runs on the queue's worker thread, so the window never waits for it. The
// queue is made at the first action, from Control.ini's AdminConnection or the service's host.
// It lives as a child of the window.
#include "app/ui/MainControls.h"
#include "nzb/FileIndex.h"
#include "service/DatabaseAdminQueue.h"

#include <QObject>

#include <memory>

namespace quillon {

class frmMain;

class MainAdminActions : public QObject, private AdminQueue {
    Q_OBJECT
public:
    MainAdminActions(frmMain& window, AdminControls controls);
    ~MainAdminActions() override;

    void Delete();
    void DeleteAndBanPoster();
    void RecreateBaseFile();
    // Create File Index on lvFiles' current post. Returns what was made (nothing without a post
    // or its NZB).
    std::optional<FileIndexOutcome> CreateFileIndex();

    // How Create File Index peeks into one RAR volume (the archive peek session). Without one
    // every peek counts as failed, so no folder is found and nothing is stored.
    void SetArchivePeek(ArchivePeek peek) { peek_ = std::move(peek); }

    // Where the window's actions go.
    AdminQueue& Queue() { return *this; }

private:
    // AdminQueue: hands each action to the database queue, made on first use.
    void AdminQueueAction(std::string_view action, std::string_view payload) override;
    void StorePostNfo(std::string_view table, std::string_view postId, std::string_view nfo) override;
    DatabaseAdminQueue& Database();

    // Runs `change` with tmrUpdate stopped, and starts it again unless the window is closing.
    template <typename F> void WithoutRefresh(F&& change);

    frmMain& w_;
    AdminControls c_;
    std::unique_ptr<DatabaseAdminQueue> database_;
    ArchivePeek peek_;
};

// Creates the window's MainAdminActions (object name "MainAdminActions"), connects the Admin
// menu and gives the queue to the list's title edit and the word bar.
MainAdminActions& ConnectAdminActions(frmMain& window, AdminControls controls);

} // namespace quillon
