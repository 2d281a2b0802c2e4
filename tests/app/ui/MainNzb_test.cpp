// The main list's post commands in the window against the stand-in service: Download writes one
// document and hands it to the text viewer, the clipboard commands keep the count label, Report
// sends one report per selected post.
#include "app/ui/MainIndex.h"
#include "app/ui/MainNzbActions.h"
#include "app/ui/QtRuntime.h"
#include "app/ui/frmMain.h"
#include "nzb/ExternalPrograms.h"

#include "DataStore.h"
#include "Generator.h"
#include "PostModel.h"
#include "support/MainUi.h"
#include "support/Standin.h"
#include "support/TempDir.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTreeView>
#include <QtTest>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace quillon;
using quillon::testing::Ui;
namespace fs = std::filesystem;

namespace {

// A program that writes its argument count and arguments, one per line in brackets, to `record`.
void WriteRecordingViewer(const fs::path& program, const fs::path& record)
{
    fs::create_directories(program.parent_path());
    test::WriteBytes(program,
        "#!/bin/sh\n{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > '" + record.string()
            + ".part'\nmv '" + record.string() + ".part' '" + record.string() + "'\n");
    ::chmod(program.c_str(), 0755);
}

std::string WaitForRecord(const fs::path& record)
{
    for (int i = 0; i < 500 && !fs::exists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return fs::exists(record) ? test::ReadBytes(record) : "(never started)";
}

// Whether `written` holds every file entry of the service's document `served` unchanged (the
// marker entry may stand between two of them).
bool HoldsEntriesOf(const std::string& written, const std::string& served)
{
    const std::size_t end = served.find("<!-- Generated ");
    std::size_t at = served.find("<file ");
    if (at == std::string::npos)
        return false;
    while (at < end) {
        const std::size_t next = std::min(served.find("<file ", at + 1), end);
        if (written.find(served.substr(at, next - at)) == std::string::npos)
            return false;
        at = next;
    }
    return true;
}

struct Harness {
    static test::TempDir* data;

    Harness()
    {
        if (!data) {
            data = new test::TempDir;
            standin::GenerateOptions options;
            options.categories = 1;
            options.bigPosts = 40;
            options.updates = 5;
            standin::Generate(data->path(), options);
        }
        standin = std::make_unique<test::RunningStandin>(data->path());
        category = standin::DataStore(data->path()).Categories().front();
        for (std::int64_t k = 1; posts.size() < 3 && k <= category.posts; ++k) {
            standin::Post post = standin::MakePost(standin::GenerateOptions {}.seed, category, k);
            if (post.title.find('/') == std::string::npos)
                posts.push_back(post);
        }
        std::string hits;
        for (const standin::Post& post : posts)
            hits += standin::IndexLine(post, category.RemoteName(), true) + "\r\n";
        standin->server().RouteAny(
            "/vantor/GlobalTitleSearch.php", [hits](const standin::Request&) { return standin::Reply { hits }; });

        WriteRecordingViewer(dir / "viewer folder" / "fake viewer", record);
        test::WriteBytes(dir / "Control.ini",
            "[APPLICATION]\r\nServiceHost=" + standin->Host()
                + "\r\nTextViewer=" + (dir / "viewer folder" / "fake viewer").string() + "\r\n");
        test::WriteBytes(dir / "cBoard.txt", "9:old post:|1|2|3|4|5|6:alt__binaries__old\r\n");
        state.CommandLine = "StartUp";
        MainWindowOptions options;
        options.ticks = TickSource::Manual;
        options.hooks.showClipboard = [this](frmMain&) { ++clipboardShown; };
        window = std::make_unique<frmMain>(state, LocalStore(dir.path()), runtime, shell, std::move(options));
        QVERIFY(window->Load());
        // The posts in the main list, as a global search shows them.
        QTest::keyClicks(Ui(*window).txtSearch(), "anything");
        QTest::keyClick(Ui(*window).txtSearch(), Qt::Key_Return);
        QCOMPARE(Ui(*window).lvFiles()->model()->rowCount(), 3);
    }

    // The row showing `post`.
    int RowOf(const standin::Post& post) const
    {
        const MainList& files = window->Index().Files();
        for (std::size_t row = 0; row < files.RowCount(); ++row)
            if (files.Title(row) == post.title)
                return static_cast<int>(row);
        return -1;
    }

    void Select(std::initializer_list<int> postNumbers, int current)
    {
        QItemSelectionModel* selection = Ui(*window).lvFiles()->selectionModel();
        selection->clearSelection();
        for (int n : postNumbers)
            selection->select(Ui(*window).lvFiles()->model()->index(RowOf(posts[static_cast<std::size_t>(n)]), 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
        selection->setCurrentIndex(
            Ui(*window).lvFiles()->model()->index(RowOf(posts[static_cast<std::size_t>(current)]), 0),
            QItemSelectionModel::NoUpdate);
    }

    test::TempDir dir;
    fs::path record = dir / "record.txt";
    std::unique_ptr<test::RunningStandin> standin;
    standin::Category category;
    std::vector<standin::Post> posts;
    ProgramState state;
    MessageRecorder shell;
    Runtime runtime = WindowRuntime();
    std::unique_ptr<frmMain> window;
    int clipboardShown = 0;
};
test::TempDir* Harness::data = nullptr;

} // namespace

class MainNzbTest : public QObject {
    Q_OBJECT
private slots:
    void cleanupTestCase()
    {
        delete Harness::data;
        Harness::data = nullptr;
    }

    void downloadWritesTheDocumentAndOpensItInTheViewer()
    {
        Harness h;
        frmMain& w = *h.window;
        // Two posts, the current row not the first selected: the name comes from the current row.
        h.Select({ 0, 2 }, 2);
        Ui(w).mnuNzbActions()->trigger();

        const fs::path written = h.dir / "Tmp" / (h.posts[2].title + " (M).Nzb");
        QVERIFY2(fs::exists(written), written.c_str());
        QCOMPARE(WaitForRecord(h.record), "1\n[" + written.string() + "]\n");
        const std::string document = test::ReadBytes(written);
        for (int n : { 0, 2 })
            QVERIFY(
                HoldsEntriesOf(document, standin::NzbDocument(h.posts[static_cast<std::size_t>(n)], h.category.name)));
        QVERIFY(!HoldsEntriesOf(document, standin::NzbDocument(h.posts[1], h.category.name)));
        QVERIFY(Ui(w).lvFiles()->selectionModel()->selectedRows().isEmpty());
        // The fetched documents are gone; only the written one stays.
        std::size_t nzbFiles = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(h.dir / "Tmp"))
            nzbFiles += entry.path().extension() == ".Nzb" ? 1 : 0;
        QCOMPARE(nzbFiles, std::size_t { 1 });

        // One post: ".Nzb"; a second document of the run draws anew, so both are complete.
        fs::remove(h.record);
        h.Select({ 1 }, 1);
        Ui(w).mnuNzbActions()->trigger();
        const fs::path single = h.dir / "Tmp" / (h.posts[1].title + ".Nzb");
        QVERIFY(fs::exists(single));
        QCOMPARE(WaitForRecord(h.record), "1\n[" + single.string() + "]\n");

        // Nothing selected and no current row: nothing is fetched, nothing opened.
        fs::remove(h.record);
        const std::size_t fetches = h.standin->server().LogFor("/vantor/FetchNzb.php").size();
        Ui(w).lvFiles()->selectionModel()->clear();
        Ui(w).mnuNzbActions()->trigger();
        QCOMPARE(h.standin->server().LogFor("/vantor/FetchNzb.php").size(), fetches);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        QVERIFY(!fs::exists(h.record));
    }

    void downloadSaysWhereWhenNothingOpensItAndWhenTheServiceIsGone()
    {
        Harness h;
        frmMain& w = *h.window;
        // No text viewer, no editor and no desktop opener on the search path.
        test::WriteBytes(h.dir / "Control.ini",
            "[APPLICATION]\r\nServiceHost=" + h.standin->Host() + "\r\nTextViewer=" + (h.dir / "none").string()
                + "\r\n");
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", (h.dir / "empty").c_str());
        h.Select({ 1 }, 1);
        Ui(w).mnuNzbActions()->trigger();
        qputenv("PATH", path);
        const fs::path single = h.dir / "Tmp" / (h.posts[1].title + ".Nzb");
        QVERIFY(fs::exists(single));
        QCOMPARE(Ui(w).lblStatusText()->text(), QString::fromStdString("  Nzb Saved To " + single.string()));

        // The service stops: nothing is fetched, and the status says why.
        h.standin.reset();
        h.Select({ 0 }, 0);
        Ui(w).mnuNzbActions()->trigger();
        QCOMPARE(Ui(w).lblStatusText()->text(), QString("  The Service Could Not Be Reached"));
        QVERIFY(h.shell.Messages().empty());
    }

    void listMenuOpensOnReleaseOverARowWithViewFilesFromThatPress()
    {
        Harness h;
        frmMain& w = *h.window;
        QWidget* viewport = Ui(w).lvFiles()->viewport();
        QMenu* menu = Ui(w).mnutmp();
        const auto rowCentre = [&](int post) {
            return Ui(w)
                .lvFiles()
                ->visualRect(Ui(w).lvFiles()->model()->index(h.RowOf(h.posts[static_cast<std::size_t>(post)]), 0))
                .center();
        };
        // Empty space below the rows: no menu.
        const QPoint empty(10, viewport->height() - 4);
        QVERIFY(!Ui(w).lvFiles()->indexAt(empty).isValid());
        QTest::mousePress(viewport, Qt::RightButton, {}, empty);
        QTest::mouseRelease(viewport, Qt::RightButton, {}, empty);
        QVERIFY(!menu->isVisible());

        // Two rows selected: the press shows nothing yet, the release opens it without View Files.
        h.Select({ 0, 1 }, 0);
        QTest::mousePress(viewport, Qt::RightButton, {}, rowCentre(0));
        QVERIFY(!menu->isVisible());
        QTest::mouseRelease(viewport, Qt::RightButton, {}, rowCentre(0));
        QVERIFY(menu->isVisible());
        QVERIFY(!Ui(w).mnuNzbViewFiles()->isEnabled());
        menu->hide();

        // One row chosen by a left click: View Files is offered on the next menu.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, rowCentre(2));
        QTest::mousePress(viewport, Qt::RightButton, {}, rowCentre(2));
        QTest::mouseRelease(viewport, Qt::RightButton, {}, rowCentre(2));
        QVERIFY(menu->isVisible());
        QVERIFY(Ui(w).mnuNzbViewFiles()->isEnabled());
        menu->hide();
    }

    void clipboardCommandsKeepTheLabel()
    {
        Harness h;
        frmMain& w = *h.window;
        QCOMPARE(Ui(w).lblClipboard()->text(), QString("1 Items On The Clipboard"));

        h.Select({ 0, 1 }, 0);
        Ui(w).mnuClipboardActions()[0]->trigger();
        QCOMPARE(Ui(w).lblClipboard()->text(), QString("3 Items On The Clipboard"));
        QVERIFY(Ui(w).mnuClipboardActions()[2]->isEnabled());
        QVERIFY(Ui(w).lvFiles()->selectionModel()->selectedRows().isEmpty());
        // A hit carries its group in its own line: the line is kept alone.
        QCOMPARE(h.state.ClipboardLines[1], standin::IndexLine(h.posts[0], h.category.RemoteName(), true));

        Ui(w).mnuClipboardActions()[2]->trigger();
        QCOMPARE(Ui(w).lblClipboard()->text(), QString("0 Items On The Clipboard"));
        QVERIFY(!Ui(w).mnuClipboardActions()[2]->isEnabled());
        QVERIFY(!fs::exists(h.dir / "cBoard.txt"));

        // The sub-menu is in the main list's menu; the label's double click and "Show Clipboard"
        // open the window.
        QVERIFY(Ui(w).mnuNzbClipBoard()->menuAction()->isVisible());
        QTest::mouseDClick(Ui(w).lblClipboard(), Qt::LeftButton);
        QCOMPARE(h.clipboardShown, 1);
        Ui(w).mnuClipboardActions()[1]->trigger();
        QCOMPARE(h.clipboardShown, 2);
    }

    void reportSendsOneReportPerSelectedPost()
    {
        Harness h;
        frmMain& w = *h.window;
        h.Select({ 2, 0 }, 0);
        Ui(w).mnuReport()->trigger();
        const std::vector<standin::Request> reports = h.standin->server().LogFor("/vantor/Admin/SpamReport.php");
        QCOMPARE(reports.size(), std::size_t { 2 });
        // In list order.
        std::vector<std::size_t> expected { 0, 2 };
        if (h.RowOf(h.posts[2]) < h.RowOf(h.posts[0]))
            std::swap(expected[0], expected[1]);
        for (std::size_t i = 0; i < 2; ++i) {
            const standin::Post& post = h.posts[expected[i]];
            QCOMPARE(reports[i].Param("tname"), post.title);
            QCOMPARE(reports[i].Param("postid"), std::to_string(post.postId));
            QCOMPARE(reports[i].Param("group"), h.category.RemoteName());
            QCOMPARE(reports[i].Param("mkey"), h.state.InstallationKey);
        }
        QVERIFY(Ui(w).lvFiles()->selectionModel()->selectedRows().isEmpty());
        QVERIFY(h.shell.Messages().empty());
    }
};

QTEST_MAIN(MainNzbTest)
#include "MainNzb_test.moc"
