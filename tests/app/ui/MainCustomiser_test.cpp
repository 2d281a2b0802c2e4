// "View Files" in the main window: the customiser for the current post, and Rename from it
// reaching back into the main list.
#include "app/ui/MainIndex.h"
#include "app/ui/QtRuntime.h"
#include "app/ui/frmMain.h"
#include "nzb/ui/frmCustomiser.h"
#include "service/ui/frmListView.h"

#include "DataStore.h"
#include "Generator.h"
#include "NewsArticles.h"
#include "NewsServer.h"
#include "PostModel.h"
#include "peek/ui/frmRarPeekerMessage.h"
#include "support/AdminDb.h"
#include "support/MainUi.h"
#include "support/Standin.h"
#include "support/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using namespace quillon;
using quillon::testing::Ui;
namespace fs = std::filesystem;

namespace {

// Whether a post's files hold a RAR volume, and where (from 0).
std::optional<std::size_t> RarFileOf(const standin::Post& post)
{
    const std::vector<standin::PostFile> files = standin::Files(post);
    // When several files end in .rar, the first one wins.
    for (std::size_t i = 0; i < files.size(); ++i)
        if (files[i].name.ends_with(".rar"))
            return i;
    return std::nullopt;
}

// The main window over the stand-in service and news server, its list holding one post: the
// first whose archive has `shape` (any post when none is asked for).
struct Harness {
    // Each Harness generates its own data folder with a single category, so the service and the
    // news server of each test see only that data.
    explicit Harness(std::optional<standin::ArchiveShape> shape = std::nullopt)
    {
        standin::GenerateOptions options;
        options.categories = 1;
        options.bigPosts = 30;
        options.updates = 5;
        standin::Generate(data.path(), options);
        standin = std::make_unique<test::RunningStandin>(data.path());
        news = std::make_unique<standin::NewsServer>(data.path());
        QVERIFY(news->Start() != 0);
        const standin::Category category = standin::DataStore(data.path()).Categories().front();
        // Post number 3 is the default. When a shape is asked for, the loop scans posts 1 up to
        // category.posts and stops at the first one with that shape and a .rar file. If none
        // matches, post is left as the last post scanned.
        post = standin::MakePost(options.seed, category, 3);
        for (std::int64_t number = 1; shape && number <= category.posts; ++number) {
            post = standin::MakePost(options.seed, category, number);
            if (standin::ArchiveShapeOf(post.postId) == *shape && RarFileOf(post))
                break;
        }
        // Global search answers every query with this one CRLF-terminated index line, so the
        // search typed below fills the list with exactly this post.
        const std::string hit = standin::IndexLine(post, category.RemoteName(), true) + "\r\n";
        standin->server().RouteAny(
            "/vantor/GlobalTitleSearch.php", [hit](const standin::Request&) { return standin::Reply { hit }; });
        // The admin connection names a closed loopback port, so no database is reached.
        test::WriteBytes(dir / "Control.ini",
            "[APPLICATION]\r\nServiceHost=" + standin->Host()
                + "\r\nNntpServer=127.0.0.1:" + std::to_string(news->Port())
                + "\r\nAdminConnection=DRIVER={MySQL ODBC 5.1 Driver};SERVER=127.0.0.1;PORT="
                + std::to_string(test::ClosedLoopbackPort()) + ";DATABASE=igroups;NamedPipe=0;\r\n");
        state.CommandLine = "StartUp";
        MainWindowOptions windowOptions;
        windowOptions.ticks = TickSource::Manual;
        window = std::make_unique<frmMain>(state, LocalStore(dir.path()), runtime, shell, std::move(windowOptions));
        QVERIFY(window->Load());
        // Typing any text and pressing Return runs the global search routed above, after which the
        // list must hold one row.
        QTest::keyClicks(Ui(*window).txtSearch(), "anything");
        QTest::keyClick(Ui(*window).txtSearch(), Qt::Key_Return);
        QCOMPARE(Ui(*window).lvFiles()->model()->rowCount(), 1);
    }

    // "View Files" on the list's post.
    frmCustomiser* ViewFiles()
    {
        // Makes row 0 current and selects it, then runs View Files. Returns the visible
        // customiser, or null if there is none.
        Ui(*window).lvFiles()->selectionModel()->setCurrentIndex(Ui(*window).lvFiles()->model()->index(0, 0),
            QItemSelectionModel::SelectCurrent | QItemSelectionModel::Rows);
        Ui(*window).mnuNzbViewFiles()->trigger();
        return Customiser();
    }

    // Hidden customisers are skipped, so a window that has been closed is never returned.
    frmCustomiser* Customiser() const
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* customiser = qobject_cast<frmCustomiser*>(top); customiser && customiser->isVisible())
                return customiser;
        return nullptr;
    }

    test::TempDir data;
    test::TempDir dir;
    std::unique_ptr<test::RunningStandin> standin;
    std::unique_ptr<standin::NewsServer> news;
    standin::Post post;
    ProgramState state;
    MessageRecorder shell;
    Runtime runtime = WindowRuntime();
    std::unique_ptr<frmMain> window;
};

// "Rar Peek" on row `row` of the customiser, waiting for the peek to end.
void RarPeek(frmCustomiser& customiser, std::size_t row)
{
    auto* files = customiser.findChild<QTreeView*>("lvCustomMaker");
    // The row is the customiser's file row, counted from 0 like the result of RarFileOf.
    files->setCurrentIndex(files->model()->index(static_cast<int>(row), 0));
    auto* peek = customiser.findChild<QAction*>("mnuRarPeek");
    peek->setEnabled(true); // as releasing the mouse over a RAR volume's row does
    peek->trigger();
}

// Collects the texts of the visible peek message windows, read from their lblMessage label.
std::vector<QString> PeekMessages()
{
    std::vector<QString> texts;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* message = qobject_cast<frmRarPeekerMessage*>(top); message && message->isVisible())
            texts.push_back(message->findChild<QLabel*>("lblMessage")->text());
    return texts;
}

// Closes every visible window except the main one, then delivers deferred deletes so the closed
// windows are gone before the next step or case.
void CloseTopLevels()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && !qobject_cast<frmMain*>(top))
            top->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class MainCustomiserTest : public QObject {
    Q_OBJECT
private slots:
    void viewFilesShowsTheCurrentPostAndRenameRetitlesItsRow()
    {
        Harness h;
        frmMain& w = *h.window;
        Ui(w).mnuNzbViewFiles()->trigger();
        QVERIFY2(!h.Customiser(), "no current post, no window");

        QItemSelectionModel* selection = Ui(w).lvFiles()->selectionModel();
        selection->setCurrentIndex(
            Ui(w).lvFiles()->model()->index(0, 0), QItemSelectionModel::SelectCurrent | QItemSelectionModel::Rows);
        Ui(w).mnuNzbViewFiles()->trigger();
        frmCustomiser* customiser = h.Customiser();
        QVERIFY(customiser);
        auto* files = customiser->findChild<QTreeView*>("lvCustomMaker");
        // The customiser lists one row for each file of the post.
        QCOMPARE(files->model()->rowCount(), static_cast<int>(standin::Files(h.post).size()));

        files->setCurrentIndex(files->model()->index(0, 0));
        customiser->findChild<QAction*>("mnuRenameFromFilename")->trigger();
        frmListView* rename = customiser->RenameWindow();
        QVERIFY(rename);
        auto* title = rename->findChild<QLineEdit*>("txtNewName");
        title->setText("a.better_title");
        QTest::mouseClick(rename->findChild<QPushButton*>("cmdRename"), Qt::LeftButton);
        // The main list's title changes at once, checked without waiting, unlike the queued
        // database rows of the admin tests.
        QCOMPARE(std::string(w.Index().Files().Title(0)), std::string("A Better Title"));
        rename->close();
        customiser->close();
        // After the deferred deletes, no visible customiser is left.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!h.Customiser());
    }

    void rarPeekShowsTheArchivesFilesInTheRenameWindow()
    {
        Harness h(standin::ArchiveShape::Rar5Folder);
        frmCustomiser* customiser = h.ViewFiles();
        QVERIFY(customiser);
        const std::size_t row = *RarFileOf(h.post);
        RarPeek(*customiser, row);
        frmListView* view = customiser->RenameWindow();
        QVERIFY(view);
        QVERIFY(view->isVisible());
        // The view's title is View : followed by the name the customiser shows for that row.
        QCOMPARE(view->windowTitle().toStdString(), "View : " + customiser->Customiser().ShownName(row));
        const std::vector<standin::RarEntry> entries = standin::ArchiveEntries(h.post);
        auto* listed = view->findChild<QTreeWidget*>("lvCustomMaker");
        // The tree holds one row for each archive entry.
        QCOMPARE(listed->topLevelItemCount(), static_cast<int>(entries.size()));
        QVERIFY(PeekMessages().empty());
        // The article asked for is the first segment of that file, after the logon.
        // The server's thread records the last commands after the window has its answer.
        QTRY_VERIFY(h.news->Commands().size() >= 4);
        const std::vector<std::string> commands = h.news->Commands();
        // Checks that the third command starts with this prefix, since rfind at position 0 only
        // matches there. row + 1 turns the 0-based row into the 1-based file number, and .1of
        // marks the first segment.
        QCOMPARE(
            commands[2].rfind("BODY <qs" + std::to_string(h.post.postId) + "." + std::to_string(row + 1) + ".1of", 0),
            std::size_t { 0 });
        // A successful peek leaves both PeekResult and PeekMessageId empty.
        QVERIFY(h.state.PeekResult.empty());
        QVERIFY(h.state.PeekMessageId.empty());
        CloseTopLevels();
    }

    void rarPeekOfAProtectedArchiveOrAFileThatIsNoArchiveShowsOnlyItsMessage()
    {
        struct Case {
            const char* what;
            standin::ArchiveShape shape;
            bool firstFile; // the post's first file (an NFO or SFV) instead of its RAR volume
            // The single text that the one visible message window must show.
            QString message;
        };
        const Case cases[] = {
            { "password", standin::ArchiveShape::Rar5Password, false, "The Rar Has A Password." },
            { "not an archive", standin::ArchiveShape::Rar4Root, true, "Failed" },
        };
        for (const Case& c : cases) {
            Harness h(c.shape);
            frmCustomiser* customiser = h.ViewFiles();
            QVERIFY2(customiser, c.what);
            // The case for a file that is no archive peeks the first file; the password case peeks
            // the RAR volume.
            RarPeek(*customiser, c.firstFile ? 0 : *RarFileOf(h.post));
            // Neither case opens a rename window.
            QVERIFY2(!customiser->RenameWindow(), c.what);
            QCOMPARE(PeekMessages(), std::vector<QString> { c.message });
            QVERIFY(h.state.PeekResult.empty());
            CloseTopLevels();
        }
    }

    void theUserClosingTheCustomiserDuringAPeekEndsItQuietly()
    {
        Harness h(standin::ArchiveShape::Rar4Folder);
        // A 300 ms delay fault on the news server keeps the peek waiting when the 50 ms timer
        // deletes the customiser.
        h.news->InjectFault("", { standin::NewsFaultKind::Delay, 300 });
        frmCustomiser* customiser = h.ViewFiles();
        QVERIFY(customiser);
        // The customiser is the timer's context, so the lambda runs only while the customiser
        // exists. RarPeek must keep the event loop turning for the timer to fire.
        QTimer::singleShot(50, customiser, [customiser] { delete customiser; });
        RarPeek(*customiser, *RarFileOf(h.post));
        // Afterwards no customiser and no message window remain.
        QVERIFY(!h.Customiser());
        QVERIFY(PeekMessages().empty());
        CloseTopLevels();
    }
};

// Runs each private slot of MainCustomiserTest under a Qt application object.
QTEST_MAIN(MainCustomiserTest)
#include "MainCustomiser_test.moc"
