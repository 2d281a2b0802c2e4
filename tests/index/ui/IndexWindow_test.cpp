// The main list and the category list in real widgets, driven through the stand-in service.
#include "app/StatusTexts.h"
#include "app/ui/QtRuntime.h"
#include "index/CategoryLoader.h"
#include "index/ui/CategoryRows.h"
#include "index/ui/FilesModel.h"
#include "support/Standin.h"
#include "support/TempDir.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

#include <optional>

namespace quillon {
namespace {

// Builds one index line in the layout the loader parses, with the poster alternating by id parity;
// for example, Line(1, "Castle", 10) gives "1:Castle:|10|0|1700000000|p1|/s|poster1|\r\n".
std::string Line(int id, const std::string& title, int size)
{
    return std::to_string(id) + ":" + title + ":|" + std::to_string(size) + "|0|1700000000|p" + std::to_string(id)
        + "|/s|poster" + std::to_string(id % 2) + "|\r\n";
}

// The parts of the main window a load touches, as plain widgets.
class TestWindow : public IndexView, public StatusView {
public:
    // Members are built in declaration order, and later ones take references to earlier ones
    // (store to dir, context to runtime, service and store, loader to nearly all), so moving a
    // member above one it uses would hand it an unbuilt object.
    test::TempDir dir;
    LocalStore store { dir.path() };
    test::RunningStandin service;
    Runtime runtime = WindowRuntime();
    ServiceContext context { runtime, service.Host(), "key", store };
    ServiceIndex requests { context };
    ProgramState state;
    CategoryList categories;
    MainList files;
    PosterList posters;
    QTreeView lvFiles;
    QTreeWidget lvCats;
    QLabel lblStatusText { QString::fromLatin1(kDesignStatusText.data()) };
    // Status updates go through this window's StatusText and ShowStatusText, so every status
    // change lands in lblStatusText, with state.StatusBaseText as the base text.
    StatusBarUpdates status { *this, state.StatusBaseText };
    FilesModel model { files, state };
    CategoryLoader loader { IndexParts { runtime, requests, store, state, categories, files, posters, *this } };
    // Collects the letters enabled during one category load: BeginCategoryLoad clears it and
    // EnableLetters ORs each call into it.
    LetterSet enabled {};
    // The two routes below answer with these strings at request time, so a test can change them
    // between loads.
    std::string countReply = "0";
    std::string latestReply;

    TestWindow()
    {
        // The folders must exist before the archive and base text file are written into BaseDir.
        store.CreateFolders();
        lvFiles.setModel(&model);
        lvFiles.setUniformRowHeights(true);
        lvCats.setColumnCount(2);
        // Header clicks reach the model's sort slot only through this connection, which the sort
        // tests drive by emitting sectionClicked themselves.
        QObject::connect(lvFiles.header(), &QHeaderView::sectionClicked, &model, &FilesModel::ColumnClicked);
        service->RouteAny("/vantor/admin/CatBaseZipFileSize.php", [](const standin::Request&) {
            return standin::Reply { "3" }; // the size of the local archive: nothing is downloaded
        });
        service->RouteAny("/vantor/admin/GetSqlUpdateListCount.php",
            [this](const standin::Request&) { return standin::Reply { countReply }; });
        service->RouteAny("/vantor/admin/GetSqlUpdateList.php",
            [this](const standin::Request&) { return standin::Reply { latestReply }; });
        // A three-byte archive, matching the size the service reports, so the loader finds nothing
        // new to download.
        test::WriteBytes(store.BaseDir() / "base_alt.binaries.pics.zip", "abc");
        // The base text starts with "500#", and the first test checks that 500 is sent as lindex;
        // the [C] section holds Castle and Cave, and the [Q] section is empty.
        test::WriteBytes(store.BaseDir() / "alt.binaries.pics.txt",
            "500#\r\n[C]-\r\n" + Line(1, "Castle", 10) + Line(2, "Cave", 20) + "[C]-\r\n[Q]-\r\n[Q]-\r\n");
        // The category's total of 20 is what the status line shows; selecting row 0 lets
        // SelectedCategoryTotal return it.
        categories.Parse("alt__binaries__pics|20|x|x|x|1\r\n", false);
        categories.Select(0);
    }

    // IndexView
    void BeginCategoryLoad() override { enabled = {}; }
    void BeginLetterLoad(int) override { }
    // Maps each IndexStatus onto the matching StatusBarUpdates call; the letter is used only for
    // LetterResult, as a one-character string.
    void ShowStatus(IndexStatus s, char letter) override
    {
        switch (s) {
        case IndexStatus::BaseRefresh:
            status.BaseRefresh();
            break;
        case IndexStatus::RecentRefreshStart:
            status.RecentRefreshStart();
            break;
        case IndexStatus::RecentRefreshEnd:
            status.RecentRefreshEnd();
            break;
        case IndexStatus::Sorting:
            status.Sorting();
            break;
        case IndexStatus::CategoryResult:
            status.CategoryResult();
            break;
        case IndexStatus::Filtering:
            status.Filtering();
            break;
        case IndexStatus::LetterResult:
            status.LetterResult(std::string(1, letter));
            break;
        case IndexStatus::ServiceUnreachable:
            status.ServiceUnreachable();
            break;
        }
    }
    // The list is hidden while a load runs and shown again in EndLoad.
    void HideFiles() override { lvFiles.hide(); }
    void FillApplied() override { }
    void EnableLetters(const LetterSet& letters) override
    {
        for (std::size_t i = 0; i < letters.size(); ++i)
            enabled[i] = enabled[i] || letters[i];
    }
    void EndLoad() override { lvFiles.show(); }
    void SelectGroupOption() override { }

    // StatusView
    std::string StatusText() const override { return lblStatusText.text().toStdString(); }
    void ShowStatusText(std::string_view text) override
    {
        lblStatusText.setText(QString::fromStdString(std::string(text)));
    }
    void SetDotTimer(DotTimer, bool) override { }
    // Gives the selected category's total text, or nullopt when no category is selected.
    std::optional<std::string> SelectedCategoryTotal() const override
    {
        const auto selected = categories.Selected();
        return selected ? std::optional<std::string>(categories.row(*selected).totalText) : std::nullopt;
    }
    std::size_t FileRowCount() const override { return files.RowCount(); }

    // Reads column 0's display text row by row through the model, as the view sees it, rather than
    // from the underlying list.
    QStringList Titles() const
    {
        QStringList titles;
        for (int row = 0; row < model.rowCount(); ++row)
            titles << model.data(model.index(row, 0), Qt::DisplayRole).toString();
        return titles;
    }
};

class IndexWindowTest : public QObject {
    Q_OBJECT
private slots:
    void choosingFillsTheListAndEnablesLetters()
    {
        TestWindow w;
        w.latestReply = Line(10, "Alpha", 1536) + Line(11, "Castle", 10) + Line(12, "3 Days", 2048);
        QVERIFY(w.loader.ChooseCategory());
        QCOMPARE(w.model.rowCount(), 3);
        QCOMPARE(w.Titles(), (QStringList { "Alpha", "Castle", "3 Days" }));
        // The size column shows 1536 bytes as 1536 / 1024 = 1.50 KB.
        QCOMPARE(w.model.data(w.model.index(0, 1), Qt::DisplayRole).toString(), QString("1.50 KB"));
        QCOMPARE(w.lblStatusText.text(), QString("  Avaliable Nzbs : 20"));
        // "#", A and C from the data; C and Q from the base file; nothing else.
        LetterSet expected {};
        // Letter slots are numbered with "#" at 0 and A at 1, so C is 3 and Q is 17; "3 Days"
        // counts under "#".
        expected[0] = expected[1] = expected[3] = expected[17] = true;
        QVERIFY(w.enabled == expected);
        // The update list is fetched once, and its lindex comes from the base text's leading
        // "500".
        QCOMPARE(w.service->LogFor("/vantor/admin/GetSqlUpdateList.php").size(), std::size_t(1));
        QCOMPARE(w.service->LogFor("/vantor/admin/GetSqlUpdateList.php")[0].Param("lindex"), std::string("500"));

        // Again, with no new posts on the service: the count request only.
        w.countReply = "3";
        QVERIFY(w.loader.ChooseCategory());
        // After the second choice the count path has been asked once and the list path still only
        // once, and the three rows stay.
        QCOMPARE(w.service->LogFor("/vantor/admin/GetSqlUpdateListCount.php").size(), std::size_t(1));
        QCOMPARE(w.service->LogFor("/vantor/admin/GetSqlUpdateList.php").size(), std::size_t(1));
        QCOMPARE(w.model.rowCount(), 3);
    }

    void letterClicksShowSectionAndUpdatesOnce()
    {
        TestWindow w;
        // Cave, with id 2, repeats a line from the base file's C section.
        w.latestReply = Line(2, "Cave", 20) + Line(13, "Comet", 30) + Line(14, "Quartz", 40);
        QVERIFY(w.loader.ChooseCategory());
        QVERIFY(w.loader.ShowLetter(3)); // "C"
        // Castle and Cave from the section (Cave once), Comet from the update layer; by age.
        QCOMPARE(w.model.rowCount(), 3);
        QVERIFY(w.Titles().contains("Comet"));
        // Cave is in both the section and the update layer but is listed once.
        QCOMPARE(w.Titles().count("Cave"), 1);
        QCOMPARE(w.lblStatusText.text(), QString("  Avaliable Nzbs : 20 (3 C Titles Avaliable.)"));
        QVERIFY(w.state.FirstSortDone);

        // The Q section of the base file is empty, so only the update layer's Quartz shows, and
        // the status count is replaced rather than added to.
        QVERIFY(w.loader.ShowLetter(17)); // "Q": the count is replaced
        QCOMPARE(w.Titles(), QStringList { "Quartz" });
        QCOMPARE(w.lblStatusText.text(), QString("  Avaliable Nzbs : 20 (1 Q Titles Avaliable.)"));
    }

    void headerClicksSortAndSetIcons()
    {
        TestWindow w;
        w.latestReply = Line(1, "b", 2097152) + Line(2, "A", 1000) + Line(3, "c", 1536);
        QVERIFY(w.loader.ChooseCategory());
        QStringList keys;
        // Records each icon key the model asks for and returns an empty icon, so the sort
        // direction can be read without image files.
        w.model.headerIcon = [&keys](const QString& key) {
            keys << key;
            return QIcon();
        };
        w.lvFiles.header()->sectionClicked(1);
        QCOMPARE(w.Titles(), (QStringList { "A", "c", "b" })); // by bytes: 1000, 1536, 2097152
        // Asking for the header's decoration is what makes the model request an icon key: the
        // first click sorts ascending ("up"), and the second reverses it ("down").
        w.model.headerData(1, Qt::Horizontal, Qt::DecorationRole);
        QCOMPARE(keys.last(), QString("up"));
        w.lvFiles.header()->sectionClicked(1);
        w.model.headerData(1, Qt::Horizontal, Qt::DecorationRole);
        QCOMPARE(keys.last(), QString("down"));
        QCOMPARE(w.Titles(), (QStringList { "b", "c", "A" }));
    }

    // The model's own index and flags answers, checked by Qt's model tester through a fill, two
    // sorts and a refill with fewer rows, and at the list's edges.
    void modelAnswersMatchTheListThroughRefillsAndSorts()
    {
        TestWindow w;
        // The tester is attached before any fill, so it checks every reset and sort signal that
        // follows.
        QAbstractItemModelTester tester(&w.model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        w.latestReply = Line(1, "b", 2097152) + Line(2, "A", 1000) + Line(3, "c", 1536);
        QVERIFY(w.loader.ChooseCategory());
        w.lvFiles.header()->sectionClicked(0);
        w.lvFiles.header()->sectionClicked(1);
        // The refill brings a single row, fewer than the three before, to exercise a shrinking
        // reset.
        w.countReply = "1";
        w.latestReply = Line(4, "d", 10);
        QVERIFY(w.loader.ChooseCategory());
        QCOMPARE(w.model.rowCount(), 1);

        const QModelIndex first = w.model.index(0, 0);
        const struct {
            int row;
            int column;
            QModelIndex parent;
        } outside[] = { { 1, 0, {} }, { -1, 0, {} }, { 0, kFilesColumns, {} }, { 0, -1, {} }, { 0, 0, first } };
        for (const auto& c : outside)
            QVERIFY2(!w.model.index(c.row, c.column, c.parent).isValid(),
                qPrintable(QString("%1, %2").arg(c.row).arg(c.column)));
        QCOMPARE(w.model.flags(first), Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren);
        QCOMPARE(w.model.flags(w.model.index(0, kFilesColumns - 1)), w.model.flags(first));
        QCOMPARE(w.model.flags(QModelIndex()), Qt::NoItemFlags);
        MainList other;
        FilesModel stranger(other, w.state);
        // An index made by w.model gets no flags from another model, even one with the same state.
        QCOMPARE(stranger.flags(first), Qt::NoItemFlags); // an index of another model
    }

    void titlesShowAsUtf8OrWindows1252()
    {
        // Bytes that are valid UTF-8 decode as UTF-8.
        QCOMPARE(DisplayText("Caf\xC3\xA9"), QString::fromUtf8("Café"));
        // Bytes that are not valid UTF-8 fall back to Windows-1252, where 0xE9 is é and 0x80 is €.
        QCOMPARE(DisplayText("Caf\xE9 \x80"), QString::fromUtf8("Café €"));
        QCOMPARE(DisplayText("plain"), QString("plain"));
    }

    void snapshotMarksSurviveARestart()
    {
        test::TempDir dir;
        const LocalStore store(dir.path());
        store.CreateFolders();
        {
            // The scope ends the first list before the second is parsed, so the marks survive only
            // through the snapshot on disk.
            CategoryList first;
            first.Parse(
                "alt__binaries__a|10|x|x|x|1\r\nalt__binaries__b|20|x|x|x|2\r\n", false, ReadCategorySnapshot(store));
            SaveCategorySnapshot(store, first);
        }
        CategoryList second;
        // Only b's total changes, from 20 to 25, while a keeps 10.
        second.Parse(
            "alt__binaries__a|10|x|x|x|1\r\nalt__binaries__b|25|x|x|x|2\r\n", false, ReadCategorySnapshot(store));
        QTreeWidget lvCats;
        lvCats.setColumnCount(2);
        ShowCategoryRows(lvCats, second);
        QCOMPARE(lvCats.topLevelItemCount(), 2);
        QCOMPARE(lvCats.topLevelItem(0)->text(0), QString("a.b.a"));
        // The unchanged row stays plain, while the changed row is bold and blue and shows its new
        // total.
        QVERIFY(!lvCats.topLevelItem(0)->font(0).bold());
        QVERIFY(lvCats.topLevelItem(1)->font(0).bold());
        QCOMPARE(lvCats.topLevelItem(1)->foreground(0).color(), QColor(0, 0, 255));
        QCOMPARE(lvCats.topLevelItem(1)->text(1), QString("25"));
    }
};

} // namespace
} // namespace quillon

// QTEST_MAIN creates the application and runs each private slot as a test; the .moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(quillon::IndexWindowTest)
#include "IndexWindow_test.moc"
