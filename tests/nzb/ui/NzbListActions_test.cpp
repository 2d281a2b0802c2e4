/*
 * Drives the list actions on a real QTreeView over a FilesModel filled from three raw post lines.
 * The actions cover downloading the selected rows, refusing when no row is current, and copying
 * selected rows to the clipboard. ListWindow rebuilds the list for each test. Select sets the row
 * selection and the current index separately, since the actions read both. The download test
 * supplies a fetch function that writes a numbered document per call and a shell-script viewer
 * that records its arguments, so fetch order and the opened path can both be checked.
 */
#include "nzb/ui/NzbListActions.h"

#include "base/IniFiles.h"
#include "base/ProgramState.h"
#include "index/Fill.h"
#include "index/PosterList.h"
#include "index/ui/FilesModel.h"
#include "nzb/Clipboard.h"
#include "nzb/ExternalPrograms.h"

#include "nzb/NzbSamples.h"
#include "support/TempDir.h"

#include <QItemSelectionModel>
#include <QTest>
#include <QTreeView>

#include <sys/stat.h>

#include <chrono>
#include <thread>

using namespace quillon;
namespace fs = std::filesystem;

namespace {

// The third line ends with ":alt.binaries.own". That group is used for its fetch and clipboard
// line in place of the default group given to FillRows.
const char* const kLines = "501:First Post:|1000|x|1700000000|9001|2026/12/9001|poster1||0\r\n"
                           "502:Second Post:|2000|x|1700000100|9002|2026/12/9002|poster2||1\r\n"
                           "503::Third Post:|3000|x|1700000200|9003|2026/12/9003|poster3||0:alt.binaries.own\r\n";

struct ListWindow {
    ProgramState state;
    MainList list;
    FilesModel model { list, state };
    QTreeView lvFiles;

    ListWindow()
    {
        PosterList posters;
        // alt.binaries.test is the group applied to lines that name none.
        std::optional<FilledRows> rows = FillRows(SharedText(kLines), "alt.binaries.test", posters, FillOptions {});
        list.Replace(std::move(*rows));
        lvFiles.setModel(&model);
        // Extended selection by whole rows lets Select pick several rows at once.
        lvFiles.setSelectionMode(QAbstractItemView::ExtendedSelection);
        lvFiles.setSelectionBehavior(QAbstractItemView::SelectRows);
    }
    void Select(std::initializer_list<int> rows, int current)
    {
        for (int row : rows)
            lvFiles.selectionModel()->select(
                model.index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // NoUpdate moves the current index without touching the selection, so the current row can
        // be one of the selected rows.
        lvFiles.selectionModel()->setCurrentIndex(model.index(current, 0), QItemSelectionModel::NoUpdate);
    }
};

} // namespace

class NzbListActionsTest : public QObject {
    Q_OBJECT
private slots:
    void downloadJoinsTheSelectedRowsAndOpensTheDocument()
    {
        test::TempDir dir;
        LocalStore store(dir.path());
        QVERIFY(store.CreateFolders());
        // The text viewer records what it is given.
        const fs::path viewer = dir / "viewer";
        const fs::path record = dir / "record.txt";
        // The script writes a .part file and renames it. The record therefore appears complete in
        // one step, and the poll never reads a half-written file.
        test::WriteBytes(viewer,
            "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record.string() + ".part' && mv '" + record.string() + ".part' '"
                + record.string() + "'\n");
        ::chmod(viewer.c_str(), 0755);
        // The text viewer setting goes into the store's control ini, where the download action
        // looks for the program to open the result.
        QVERIFY(WriteSetting(kApplicationSection, kTextViewerKey, viewer.string(), store.ControlIni()));

        std::vector<std::string> fetched;
        // Each call logs "index@db" and writes a document whose entry count follows the call
        // number, then returns the saved path.
        const FetchNzbFunction fetch = [&](std::string_view db, std::string_view index, std::string_view,
                                           std::string_view fileName, std::string_view) {
            fetched.push_back(std::string(index) + "@" + std::string(db));
            const fs::path saved = store.TmpDir() / (std::string(fileName) + ".Nzb");
            test::WriteBytes(saved, test::ServiceDocument(test::PostEntries(static_cast<int>(fetched.size()))));
            return FetchedNzb { saved.string(), {} };
        };

        ListWindow window;
        // View rows 0 and 2 map to list indexes 1 and 3, returned in ascending order whatever the
        // selection order.
        window.Select({ 2, 0 }, 2);
        QCOMPARE(SelectedListIndexes(window.lvFiles), (std::vector<std::size_t> { 1, 3 }));
        RandomSequence random;
        const DownloadOutcome outcome = DownloadSelectedRows(window.lvFiles, window.list, fetch, store, random);

        QCOMPARE(outcome.result, DownloadResult::Written);
        // The joined document is named after the current row's post title plus " (M)".
        QCOMPARE(outcome.path, (store.TmpDir() / "Third Post (M).Nzb").string());
        // Fetches run in list order, each with its own row's group.
        QCOMPARE(fetched, (std::vector<std::string> { "9001@alt.binaries.test", "9003@alt.binaries.own" }));
        QVERIFY(window.lvFiles.selectionModel()->selectedRows().isEmpty());
        // The viewer runs apart from the test, so the record is polled for up to 500 × 20 ms,
        // which is 10 seconds.
        for (int i = 0; i < 500 && !fs::exists(record); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        QCOMPARE(test::ReadBytes(record), outcome.path + "\n");
    }

    void withoutACurrentRowNothingIsFetched()
    {
        test::TempDir dir;
        LocalStore store(dir.path());
        ListWindow window;
        // A row is selected but no current index is set, so the action stops with NoCurrentItem
        // before calling fetch.
        window.lvFiles.selectionModel()->select(
            window.model.index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        int calls = 0;
        const FetchNzbFunction fetch = [&calls](auto, auto, auto, auto, auto) {
            ++calls;
            return FetchedNzb {};
        };
        RandomSequence random;
        QCOMPARE(DownloadSelectedRows(window.lvFiles, window.list, fetch, store, random).result,
            DownloadResult::NoCurrentItem);
        QCOMPARE(calls, 0);
    }

    void addToClipboardTakesTheRowsInListOrder()
    {
        ListWindow window;
        // Rows 2 and 1 are picked in that order. The clipboard receives them in list order, each
        // with its group appended, and the second post gets the default group.
        window.Select({ 2, 1 }, 1);
        std::vector<std::string> lines;
        EmptyClipboard(lines);
        QCOMPARE(AddSelectedRowsToClipboard(window.lvFiles, window.list, lines), std::size_t { 2 });
        QCOMPARE(ClipboardPosts(lines),
            (std::vector<std::string> {
                "502:Second Post:|2000|x|1700000100|9002|2026/12/9002|poster2||1:alt.binaries.test",
                "503::Third Post:|3000|x|1700000200|9003|2026/12/9003|poster3||0:alt.binaries.own" }));
        QVERIFY(window.lvFiles.selectionModel()->selectedRows().isEmpty());
    }
};

QTEST_MAIN(NzbListActionsTest)
#include "NzbListActions_test.moc"
