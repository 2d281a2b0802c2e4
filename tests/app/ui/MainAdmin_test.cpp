// The main window's Admin menu and title edit against the private MariaDB: rows leave the list at
// once and arrive in groupupdates as "Waiting" rows; a database that never answers leaves the
// window working.
#include "DataStore.h"
#include "Generator.h"
#include "NewsArticles.h"
#include "NewsServer.h"
#include "PostModel.h"
#include "app/ui/MainAdminActions.h"
#include "app/ui/MainIndex.h"
#include "app/ui/QtRuntime.h"
#include "app/ui/frmMain.h"
#include "nzb/ui/frmCustomiser.h"
#include "peek/ui/frmRarPeekerMessage.h"
#include "service/ui/frmListView.h"
#include "support/AdminDb.h"
#include "support/MainUi.h"
#include "support/Standin.h"
#include "support/TempDir.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace quillon;
using quillon::testing::Ui;
namespace fs = std::filesystem;

namespace {

// Builds the shared data folder once per process. The static TempDir lives until the program
// exits, and the lambda that is called at once runs standin::Generate only on the first call.
// Every Program in this run therefore serves the same 2 categories, 60 big posts, 40 posts and 12
// updates.
const fs::path& DataFolder()
{
    static test::TempDir folder;
    static const bool made = [] {
        standin::GenerateOptions options;
        options.categories = 2;
        options.bigPosts = 60;
        options.posts = 40;
        options.updates = 12;
        standin::Generate(folder.path(), options);
        return true;
    }();
    (void)made;
    return folder.path();
}

// A program folder over the stand-in, with the given database, and an administrator's window.
struct Program {
    // Each Program gets its own TempDir and RunningStandin over the shared data. It writes a
    // Control.ini naming that server and the given admin connection, and it answers every
    // GetAdminStatus request with the request's key followed by " admin".
    explicit Program(const std::string& connection)
        : standin(std::make_unique<test::RunningStandin>(DataFolder()))
    {
        test::WriteBytes(dir / "Control.ini",
            "[APPLICATION]\r\nServiceHost=" + standin->Host() + "\r\nAdminConnection=" + connection + "\r\n");
        standin->server().RouteAny("/vantor/Admin/GetAdminStatus.php",
            [](const standin::Request& r) { return standin::Reply { r.Param("key") + " admin" }; });
        // The state starts as if the program had been launched with the StartUp argument.
        state.CommandLine = "StartUp";
        // Whenever the runtime asks for pumpEvents, all pending Qt events are processed.
        runtime.pumpEvents = [] { QCoreApplication::processEvents(QEventLoop::AllEvents); };
    }
    frmMain& Start()
    {
        MainWindowOptions options;
        options.ticks = TickSource::Manual;
        window = std::make_unique<frmMain>(state, LocalStore(dir.path()), runtime, shell, std::move(options));
        // A failed Load ends the whole test run at once through qFatal, since no later step can
        // work without the window.
        if (!window->Load())
            qFatal("the main window did not start");
        // One pass of the event loop lets the work queued during Load run before the test acts.
        QCoreApplication::processEvents();
        return *window;
    }

    test::TempDir dir;
    std::unique_ptr<test::RunningStandin> standin;
    ProgramState state;
    MessageRecorder shell;
    Runtime runtime = WindowRuntime();
    std::unique_ptr<frmMain> window;
};

// Scrolls the category row into view so its rectangle is on screen, then clicks the rectangle's
// centre. The selection then goes through the same mouse path a user's click takes.
void ChooseCategory(frmMain& w, int row)
{
    QTreeWidgetItem* item = Ui(w).lvCats()->topLevelItem(row);
    Ui(w).lvCats()->scrollToItem(item);
    QTest::mouseClick(Ui(w).lvCats()->viewport(), Qt::LeftButton, {}, Ui(w).lvCats()->visualItemRect(item).center());
}

// Replaces the selection with whole rows, then moves the current index to the first of them
// without changing the selection. Both the current row and the selection then point at the given
// rows. The list of rows must not be empty, because rows.front() is read.
void SelectRows(frmMain& w, const std::vector<int>& rows)
{
    QItemSelectionModel* selection = Ui(w).lvFiles()->selectionModel();
    selection->clearSelection();
    for (int row : rows)
        selection->select(
            Ui(w).lvFiles()->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->setCurrentIndex(Ui(w).lvFiles()->model()->index(rows.front(), 0), QItemSelectionModel::NoUpdate);
}

// Copies every raw line of the list in row order, so a list can be compared before and after a
// change.
std::vector<std::string> Lines(const MainList& files)
{
    std::vector<std::string> lines;
    for (std::size_t row = 0; row < files.RowCount(); ++row)
        lines.emplace_back(files.Line(row));
    return lines;
}

} // namespace

class MainAdminTest : public QObject {
    Q_OBJECT
private slots:
    void deleteTitleEditAndRecreateReachTheDatabase()
    {
        const std::optional<std::string> connection = test::AdminConnection();
        // Every test here needs the admin database, so without a connection the test is skipped
        // rather than failed.
        if (!connection)
            QSKIP(test::kNoAdminDatabase);
        // The lock keeps tests that share the database from running over each other.
        // ResetAdminTables then leaves the queue holding only this test's rows.
        const test::AdminDbLock lock;
        auto db = test::OpenAdminDb(*connection);
        QVERIFY(db);
        test::ResetAdminTables(*db);

        Program p(*connection);
        frmMain& w = p.Start();
        QVERIFY(w.IsAdministrator());
        Ui(w).mnuRecreateBaseFile()->trigger(); // no category chosen: nothing
        ChooseCategory(w, 0);
        MainList& files = w.Index().Files();
        // At least six rows are needed, so that deleting rows 0 and 2 and editing row 1 still
        // leaves rows to check the order against.
        QVERIFY(files.RowCount() >= 6);
        std::vector<std::string> before = Lines(files);
        const clsNzbListItems first = files.Item(0);
        const clsNzbListItems third = files.Item(2);

        SelectRows(w, { 0, 2 });
        Ui(w).mnuDelete()->trigger();
        // Index 2 is erased before index 0, so the first erase does not shift the element the
        // second one removes.
        before.erase(before.begin() + 2);
        before.erase(before.begin());
        QCOMPARE(Lines(files), before); // at once, the others in order

        QAbstractItemModel* model = Ui(w).lvFiles()->model();
        const clsNzbListItems edited = files.Item(1);
        // The edit goes through the model with a raw title. The list shows it cleaned up:
        // my.movie_(2009) becomes My Movie 2009, with dots and underscores turned to spaces, words
        // capitalised and brackets dropped.
        QVERIFY(model->setData(model->index(1, 0), QString("my.movie_(2009)"), Qt::EditRole));
        const auto shown = [&] { // the row may move: the list keeps its sort order
            for (std::size_t row = 0; row < files.RowCount(); ++row)
                if (files.Line(row) == edited.Raw)
                    return files.Title(row) == "My Movie 2009";
            return false;
        };
        QTRY_VERIFY(shown()); // the edit ends once the editor has closed
        Ui(w).mnuRecreateBaseFile()->trigger();

        // Every row comes from category 0, so the first post's group name serves for all the
        // queued commands.
        const std::string group = first.RemoteGroupName;
        // The expected queue, each row with the status Waiting. The two deletes come first, the
        // third row ahead of the first, each as id|group|save path|post id. Then comes the cleaned
        // title update, then the rebuild of the chosen category's list.
        std::vector<std::pair<std::string, std::string>> expected {
            { "Delete:" + third.RemoteId + "|" + group + "|" + third.RemoteSavePath + "|" + third.RemotePostId,
                "Waiting" },
            { "Delete:" + first.RemoteId + "|" + group + "|" + first.RemoteSavePath + "|" + first.RemotePostId,
                "Waiting" },
            { "UpdateTitle:" + edited.RemoteId + "|" + group + "|My Movie 2009|" + edited.RemotePostId, "Waiting" },
            { "RecreateBaseFile:" + w.Index().Categories().SelectedRecord()->RemoteListName, "Waiting" },
        };
        // The rows arrive asynchronously, so the test waits up to ten seconds for four of them and
        // then compares them whole.
        QTRY_COMPARE_WITH_TIMEOUT(test::QueueRows(*db).size(), expected.size(), 10000);
        QVERIFY(test::QueueRows(*db) == expected);
    }

    void fileIndexIsStoredAsThePostsNfo()
    {
        const std::optional<std::string> connection = test::AdminConnection();
        if (!connection)
            QSKIP(test::kNoAdminDatabase);
        const test::AdminDbLock lock;
        auto db = test::OpenAdminDb(*connection);
        QVERIFY(db);
        test::ResetAdminTables(*db);

        Program p(*connection);
        frmMain& w = p.Start();
        std::vector<std::string> peeked;
        std::vector<bool> running;
        // The admin actions object is found by its object name. Its archive peek is replaced by a
        // hook that records each id and whether FileIndexRunning was set during the call.
        auto* admin = w.findChild<MainAdminActions*>("MainAdminActions");
        QVERIFY(admin);
        admin->SetArchivePeek([&](std::string_view id) -> std::string {
            peeked.emplace_back(id);
            running.push_back(w.State().FileIndexRunning);
            // The first volume lists a file under Movie\CD1, and every later volume a file under
            // Movie\CD2.
            return peeked.size() == 1 ? std::string("Movie\\CD1\\a.avi-@-1|") : std::string("Movie\\CD2\\b.avi-@-1|");
        });
        Ui(w).mnuCreateFileIndex()->trigger(); // no current post: nothing
        QVERIFY(peeked.empty());

        ChooseCategory(w, 0);
        SelectRows(w, { 0 });
        const MainList& files = w.Index().Files();
        const clsNzbListItems post = files.Item(0);
        const std::string title(files.Title(0));
        // Seeds the post's row in its group table, with an empty nfo and qdetails of 0|0, so there
        // is a row for the index to update.
        QVERIFY(db->Execute("INSERT INTO " + post.RemoteGroupName + " (postid, nfo, qdetails) VALUES (?, '', '0|0')",
            { post.RemotePostId }));
        Ui(w).mnuCreateFileIndex()->trigger();
        QVERIFY(peeked.size() >= 2); // every RAR volume
        // No peek saw FileIndexRunning set, and it is clear once the run is over.
        QVERIFY(std::find(running.begin(), running.end(), false) == running.end());
        QVERIFY(!w.State().FileIndexRunning);
        const std::string where = " FROM " + post.RemoteGroupName + " WHERE postid=" + post.RemotePostId;
        // Once the index is stored, qdetails gains a third field of 1. The nfo lists only the
        // shared top folder: CD1 and CD2 fold into Movie.
        QTRY_COMPARE_WITH_TIMEOUT(test::QueryValue(*db, "SELECT qdetails" + where), std::string("0|0|1"), 10000);
        QCOMPARE(test::QueryValue(*db, "SELECT nfo" + where),
            "File List For " + title
                + "\r\n\r\nThis File List is auto generated, it may be incompete.\r\n\r\nMovie\r\n\r\n");
    }

    void fileIndexPeeksWithTheWindowsOwnQuietSession()
    {
        const std::optional<std::string> connection = test::AdminConnection();
        if (!connection)
            QSKIP(test::kNoAdminDatabase);
        const test::AdminDbLock lock;
        auto db = test::OpenAdminDb(*connection);
        QVERIFY(db);
        test::ResetAdminTables(*db);
        // A real news server over the shared data, so this test peeks through the window's own
        // session instead of a hook.
        standin::NewsServer news(DataFolder());
        QVERIFY(news.Start() != 0);

        Program p(*connection);
        // Rewrites the Control.ini that Program wrote, adding NntpServer on the news server's
        // port. This has to happen before Start reads the file.
        test::WriteBytes(p.dir / "Control.ini",
            "[APPLICATION]\r\nServiceHost=" + p.standin->Host() + "\r\nAdminConnection=" + *connection
                + "\r\nNntpServer=127.0.0.1:" + std::to_string(news.Port()) + "\r\n");
        frmMain& w = p.Start();
        ChooseCategory(w, 0);
        // A post whose archive keeps its discs in CD1 and CD2 inside one folder.
        const MainList& files = w.Index().Files();
        standin::DataStore store(DataFolder());
        std::optional<standin::Post> post;
        int row = 0;
        // Finds the first listed post whose archive shape is Rar4Discs. When there is none, row
        // ends at RowCount and the next check fails.
        for (; row < static_cast<int>(files.RowCount()); ++row) {
            post = store.FindPost(std::stoll(files.Item(static_cast<std::size_t>(row)).RemoteId));
            if (post && standin::ArchiveShapeOf(post->postId) == standin::ArchiveShape::Rar4Discs)
                break;
        }
        QVERIFY(row < static_cast<int>(files.RowCount()));
        const clsNzbListItems item = files.Item(static_cast<std::size_t>(row));
        const std::string title(files.Title(static_cast<std::size_t>(row)));
        QVERIFY(db->Execute("INSERT INTO " + item.RemoteGroupName + " (postid, nfo, qdetails) VALUES (?, '', '0|0')",
            { item.RemotePostId }));
        SelectRows(w, { row });
        Ui(w).mnuCreateFileIndex()->trigger();

        // Every RAR volume was asked for; the ones that are no first volume failed without a word.
        std::size_t bodies = 0;
        // Counts the BODY requests: there must be at least two, one for each RAR volume.
        for (const std::string& command : news.Commands())
            bodies += command.starts_with("BODY <") ? 1 : 0;
        QVERIFY(bodies >= 2);
        // Any frmRarPeekerMessage that still exists must be hidden.
        for (QWidget* top : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<frmRarPeekerMessage*>(top) || !top->isVisible());
        QVERIFY(!w.State().FileIndexRunning);
        // The peek leaves nothing behind in PeekResult.
        QVERIFY(w.State().PeekResult.empty());

        // The expected folder is the first archive entry's name up to its first backslash, folded
        // the same way as with the hook.
        const std::string inside = standin::ArchiveEntries(*post).front().name;
        const std::string where = " FROM " + item.RemoteGroupName + " WHERE postid=" + item.RemotePostId;
        QTRY_COMPARE_WITH_TIMEOUT(test::QueryValue(*db, "SELECT qdetails" + where), std::string("0|0|1"), 10000);
        QCOMPARE(test::QueryValue(*db, "SELECT nfo" + where),
            "File List For " + title + "\r\n\r\nThis File List is auto generated, it may be incompete.\r\n\r\n"
                + inside.substr(0, inside.find('\\')) + "\r\n\r\n");
    }

    void renameFromTheCustomiserQueuesUpdateTitleInTheDatabase()
    {
        const std::optional<std::string> connection = test::AdminConnection();
        if (!connection)
            QSKIP(test::kNoAdminDatabase);
        const test::AdminDbLock lock;
        auto db = test::OpenAdminDb(*connection);
        QVERIFY(db);
        test::ResetAdminTables(*db);

        Program p(*connection);
        frmMain& w = p.Start();
        ChooseCategory(w, 0);
        SelectRows(w, { 0 });
        // The post is read before the customiser opens, and the expected UpdateTitle row is built
        // from it.
        const clsNzbListItems post = w.Index().Files().Item(0);
        Ui(w).mnuNzbViewFiles()->trigger();
        frmCustomiser* customiser = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* each = qobject_cast<frmCustomiser*>(top); each && each->isVisible())
                customiser = each;
        QVERIFY(customiser);
        auto* files = customiser->findChild<QTreeView*>("lvCustomMaker");
        // Rename from filename works on the customiser's current file row, here the first.
        files->setCurrentIndex(files->model()->index(0, 0));
        customiser->findChild<QAction*>("mnuRenameFromFilename")->trigger();
        // A QPointer is used because the rename window can be deleted along with the customiser.
        QPointer<frmListView> rename = customiser->RenameWindow();
        QVERIFY(rename);

        // a.better_title is queued as A Better Title: dots and underscores become spaces and each
        // word is capitalised.
        rename->findChild<QLineEdit*>("txtNewName")->setText("a.better_title");
        QTest::mouseClick(rename->findChild<QPushButton*>("cmdRename"), Qt::LeftButton);
        const std::vector<std::pair<std::string, std::string>> expected {
            { "UpdateTitle:" + post.RemoteId + "|" + post.RemoteGroupName + "|A Better Title|" + post.RemotePostId,
                "Waiting" },
        };
        // The queue must hold exactly this one row.
        QTRY_VERIFY_WITH_TIMEOUT(test::QueueRows(*db) == expected, 10000);
        customiser->close(); // the rename window goes with it
    }

    void aDatabaseThatNeverAnswersLeavesTheWindowWorking()
    {
        if (!test::AdminConnection())
            QSKIP(test::kNoAdminDatabase);
        // A socket that listens but never accepts. Connections complete into its backlog, but no
        // reply ever comes, which makes it a database that never answers.
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The address's port is zero, so bind takes a free port, which getsockname then reads
        // back.
        QCOMPARE(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        QCOMPARE(::listen(listener, 4), 0);
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        {
            // The admin connection string points at that silent port.
            Program p("DRIVER={MySQL ODBC 5.1 Driver};SERVER=127.0.0.1;PORT=" + std::to_string(ntohs(address.sin_port))
                + ";UID=u;PWD=p;DATABASE=igroups;OPTION=981369;NamedPipe=0;");
            frmMain& w = p.Start();
            ChooseCategory(w, 0);
            MainList& files = w.Index().Files();
            const std::size_t rows = files.RowCount();
            QVERIFY(rows >= 2);
            SelectRows(w, { 1 });
            // Delete and ban removes the second row from the list at once.
            Ui(w).mnuDeleteAndBanPoster()->trigger();
            QCOMPARE(files.RowCount(), rows - 1); // the list changes although nothing was sent
            // The window still answers: a timer fires while the worker waits for the server.
            bool fired = false;
            QTimer::singleShot(20, [&] { fired = true; });
            QTRY_VERIFY_WITH_TIMEOUT(fired, 2000);
        } // closing gives the worker a few seconds, then logs what it could not send
        ::close(listener);
    }
};

// QTEST_MAIN creates the application object and runs each private slot as a test. The moc include
// supplies the Q_OBJECT code for a class declared in this .cpp file.
QTEST_MAIN(MainAdminTest)
#include "MainAdmin_test.moc"
