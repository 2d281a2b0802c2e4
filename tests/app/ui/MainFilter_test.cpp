// The main window's search box, letter buttons after a search, poster filter and word bar,
// against the stand-in service.
#include "app/ui/MainFilterActions.h"
#include "app/ui/MainIndex.h"
#include "app/ui/QtRuntime.h"
#include "app/ui/frmMain.h"
#include "base/IniFiles.h"
#include "index/ui/FilesModel.h"
#include "support/MainUi.h"
#include "support/Standin.h"
#include "support/TempDir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace quillon;
using quillon::testing::Ui;
namespace fs = std::filesystem;

namespace {

// A hit of the global search: "id::title:attributes:group".
std::string Hit(int id, const std::string& title, const std::string& poster)
{
    // Fields are joined by "|". The fourth field grows by 86400 per id, so a higher id sorts as a
    // later post. For id 3 that gives 1700000000 + 259200 = 1700259200. The field after it is id +
    // 100; for id 1 that is 101, which comes back as the last field of the "UpdateTitle:1|...|101"
    // entry queued in the word bar test.
    return std::to_string(id) + "::" + title + ":|1000|1|" + std::to_string(1700000000 + id * 86400) + "|"
        + std::to_string(id + 100) + "|/s|" + poster + "||0:alt__binaries__x\r\n";
}

// Not in date order: the first search sorts them by age.
const std::string kHits = Hit(3, "Not Movie 2010 x", "alice") + Hit(1, "Movie 2010 DVDRip XviD", "alice")
    + Hit(5, "Zeta Movie Pack", "carol") + Hit(2, "movie 1999 Other Cut", "bob") + Hit(4, "Movie.Night 2011", "BOB");

// A base file line of a category: "id:title:|attributes".
std::string BaseLine(int id, const std::string& title, const std::string& poster)
{
    // The poster goes in the seventh attribute, as in Hit. The "p" + id field keeps each line
    // distinct; for id 10 it is "p10".
    return std::to_string(id) + ":" + title + ":|10|0|1700000000|p" + std::to_string(id) + "|/s|" + poster + "|\r\n";
}

struct Harness {
    Harness()
    {
        auto& server = standin.server();
        // There is one category, "alt__binaries__one"; ChooseCategory picks it as top-level item 0
        // of lvCats.
        server.RouteAny("/vantor/GetCatList.php",
            [](const standin::Request&) { return standin::Reply { "alt__binaries__one|10|x|y|z|1\r\n" }; });
        server.RouteAny("/vantor/admin/ServerTime.php",
            [](const standin::Request&) { return standin::Reply { "2026-12-12 13:05:09" }; });
        server.RouteAny(
            "/vantor/Admin/GetAdminStatus.php", [](const standin::Request&) { return standin::Reply { "No" }; });
        server.RouteAny(
            "/vantor/GlobalTitleSearch.php", [](const standin::Request&) { return standin::Reply { kHits }; });
        server.RouteAny(
            "/vantor/admin/CatBaseZipFileSize.php", [](const standin::Request&) { return standin::Reply { "3" }; });
        server.RouteAny(
            "/vantor/admin/GetSqlUpdateListCount.php", [](const standin::Request&) { return standin::Reply { "0" }; });
        // This single line by "NEO" is what a freshly chosen category shows; the poster filter
        // test then adds the base file's matching lines.
        server.RouteAny("/vantor/admin/GetSqlUpdateList.php",
            [](const standin::Request&) { return standin::Reply { BaseLine(20, "The Matrix Revolutions", "NEO") }; });
        test::WriteBytes(dir / "Control.ini", "[APPLICATION]\r\nServiceHost=" + standin.Host() + "\r\n");
        fs::create_directories(dir / "Cats" / "Base");
        test::WriteBytes(dir / "Cats" / "Base" / "base_alt.binaries.one.zip", "abc");
        // The base file has two bracketed sections, [T] and [W]. Its posters differ from the
        // update's "NEO" only in letter case ("neo", "Neo"), except for "trinity". The poster
        // filter test relies on this to show that the match ignores case.
        test::WriteBytes(dir / "Cats" / "Base" / "alt.binaries.one.txt",
            "500#\r\n[T]-\r\n" + BaseLine(10, "The Matrix Reloaded", "neo") + BaseLine(11, "The.Matrix", "trinity")
                + "[T]-\r\n[W]-\r\n" + BaseLine(12, "Watch the matrix", "Neo") + "[W]-\r\n");
        state.CommandLine = "StartUp";
        MainWindowOptions options;
        options.ticks = TickSource::Manual;
        window = std::make_unique<frmMain>(state, LocalStore(dir.path()), runtime, shell, std::move(options));
        // QVERIFY records a failure and returns from the constructor early, so filters may stay
        // null after a failed Load.
        QVERIFY(window->Load());
        // The lookup is by object name; if no child has that name, filters stays null and the next
        // check fails.
        filters = window->findChild<MainFilterActions*>("MainFilterActions");
        QVERIFY(filters);
    }

    // Returns the "State" parameter of every /debug.php request in arrival order. Tests note the
    // size before an action and read only the entries added after it.
    std::vector<std::string> Reports()
    {
        std::vector<std::string> states;
        for (const standin::Request& r : standin.server().LogFor("/debug.php"))
            states.push_back(r.Param("State"));
        return states;
    }

    // Reads column 0 of the list's model in its current row order, so a sort by the window changes
    // the order returned.
    QStringList Titles() const
    {
        QStringList titles;
        const QAbstractItemModel* model = Ui(*window).lvFiles()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            titles << model->data(model->index(row, 0), Qt::DisplayRole).toString();
        return titles;
    }

    // QStringList::indexOf gives -1 for a title that is not shown; ClickPost checks for that
    // before clicking.
    int RowOf(const QString& title) const { return static_cast<int>(Titles().indexOf(title)); }

    // Clearing first makes the typed text the whole term, with no leftover from an earlier search.
    // Return then sends it as a user's Enter would.
    void Search(const QString& text)
    {
        Ui(*window).txtSearch()->clear();
        QTest::keyClicks(Ui(*window).txtSearch(), text);
        QTest::keyClick(Ui(*window).txtSearch(), Qt::Key_Return);
    }

    // A left click on a post of lvFiles, as the user makes it.
    void ClickPost(const QString& title)
    {
        // A missing title fails here instead of clicking a row taken from index -1.
        const int row = RowOf(title);
        QVERIFY2(row >= 0, qPrintable(title));
        const QModelIndex index = Ui(*window).lvFiles()->model()->index(row, 0);
        // Scrolling first puts the row inside the viewport, so the centre of visualRect is a point
        // the click can actually hit.
        Ui(*window).lvFiles()->scrollTo(index);
        QTest::mouseClick(
            Ui(*window).lvFiles()->viewport(), Qt::LeftButton, {}, Ui(*window).lvFiles()->visualRect(index).center());
    }

    void ClickWord(std::size_t index)
    {
        // WordLabelAt gives null past the last word; QVERIFY turns that into a test failure, not a
        // crash.
        QLabel* label = filters->WordLabelAt(index);
        QVERIFY(label);
        QTest::mouseClick(label, Qt::LeftButton);
    }

    void ChooseCategory()
    {
        // ChooseCategory acts on the current item of lvCats, so the only category must be made
        // current first.
        Ui(*window).lvCats()->setCurrentItem(Ui(*window).lvCats()->topLevelItem(0));
        QVERIFY(window->Index().ChooseCategory());
    }

    test::TempDir dir;
    test::RunningStandin standin;
    ProgramState state;
    MessageRecorder shell;
    Runtime runtime = WindowRuntime();
    std::unique_ptr<frmMain> window;
    MainFilterActions* filters = nullptr;
};

} // namespace

class MainFilterTest : public QObject {
    Q_OBJECT
private slots:
    void globalSearchFillsTheListAndGlobalBringsTheTermBack()
    {
        Harness h;
        frmMain& w = *h.window;
        // Option 1 is the global search, checked from the start; option 0 is the local one that
        // choosing a category checks.
        QVERIFY(Ui(w).lblSearchOption()[1]->isChecked());
        // The button stays off while the box holds fewer than three characters, the empty box
        // included.
        QVERIFY(!Ui(w).cmdSearch()->isEnabled());

        // Two characters: no button, and Enter does nothing.
        h.Search("Mo");
        QVERIFY(!Ui(w).cmdSearch()->isEnabled());
        QCOMPARE(h.standin.server().LogFor("/vantor/GlobalTitleSearch.php").size(), std::size_t { 0 });

        // Reports from window loading are skipped by slicing from this count.
        const std::size_t before = h.Reports().size();
        h.Search("  Movie ");
        const auto requests = h.standin.server().LogFor("/vantor/GlobalTitleSearch.php");
        QCOMPARE(requests.size(), std::size_t { 1 });
        // "  Movie " is trimmed and lowercased to "movie" before it is sent.
        QCOMPARE(requests[0].Param("term"), std::string("movie"));
        const std::vector<std::string> all = h.Reports();
        const std::vector<std::string> reports(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        // The report keeps the term trimmed but in its typed case, "Movie".
        QCOMPARE(reports, (std::vector<std::string> { "Sent Global : Movie", "Sent_Search_Complete : 5 Returned" }));

        QCOMPARE(h.Titles().size(), 5);
        // Sorted by age once (ids follow the post dates).
        const QStringList byDate { "Movie 2010 DVDRip XviD", "movie 1999 Other Cut", "Not Movie 2010 x",
            "Movie.Night 2011", "Zeta Movie Pack" };
        QStringList reversed(byDate.rbegin(), byDate.rend());
        // Either direction passes, because the test fixes only that a single sort by age was
        // applied.
        QVERIFY(h.Titles() == byDate || h.Titles() == reversed);
        QVERIFY(Ui(w).txtSearch()->text().isEmpty());
        QVERIFY(!Ui(w).cmdSearch()->isEnabled());
        QVERIFY(h.state.SearchResultsShown && h.state.FirstSortDone);
        // The raw reply is kept unchanged, and the letter buttons and poster filter work from it
        // later.
        QCOMPARE(w.Index().Session().SearchResults(), kHits);
        QCOMPARE(Ui(w).lblStatusText()->text(), QString("  Avaliable Nzbs : 5"));
        QVERIFY(Ui(w).lvFiles()->isVisible());
        // The hits carry their own group.
        QCOMPARE(w.Index().Files().Item(0).RemoteGroupName, std::string("alt__binaries__x"));

        // "Global" leaves the hits and brings the trimmed term back, once.
        QTest::mouseClick(Ui(w).lblSearchOption()[1], Qt::LeftButton);
        // Only the trimmed term comes back, "Movie" without its blanks.
        QCOMPARE(Ui(w).txtSearch()->text(), QString("Movie"));
        QVERIFY(Ui(w).cmdSearch()->isEnabled());
        QCOMPARE(Ui(w).lvFiles()->model()->rowCount(), 0);
        QVERIFY(!Ui(w).lblSearchOption()[0]->isEnabled());
        QVERIFY(!Ui(w).cboPoster()->isEnabled());
        // With the box cleared, a second click on "Global" leaves it empty: the term is restored
        // only once after a search.
        Ui(w).txtSearch()->clear();
        QTest::mouseClick(Ui(w).lblSearchOption()[1], Qt::LeftButton);
        QVERIFY(Ui(w).txtSearch()->text().isEmpty());
    }

    void failedGlobalSearchGivesAnEmptyList()
    {
        Harness h;
        // The empty body stands for a failed search; the window's availability check then decides
        // what the status says.
        h.standin.server().InjectFault(
            "/vantor/GlobalTitleSearch.php", standin::Fault { standin::FaultKind::EmptyBody });
        // The shared string lets the route read a value changed later in the test, so one route
        // answers "No" first and "Yes" afterwards.
        auto answers = std::make_shared<std::string>("No");
        h.standin.server().RouteAny(
            "/IsAvaliable.php", [answers](const standin::Request&) { return standin::Reply { *answers }; });
        h.Search("Movie");
        QCOMPARE(h.Titles().size(), 0);
        QCOMPARE(h.Reports().back(), std::string("Sent_Search_Complete : 0 Returned"));
        QVERIFY(h.state.SearchResultsShown);
        // A failed search shows no message box; the outcome appears only in the status line and
        // the report.
        QVERIFY(h.shell.Messages().empty());
        // The service does not say it is there: the status says it could not be reached.
        QCOMPARE(Ui(*h.window).lblStatusText()->text(), QString("  The Service Could Not Be Reached"));
        // The dots timer is off once the search has ended, even though it failed.
        QVERIFY(!Ui(*h.window).tmrFilterDots()->Enabled());

        // A service that answers and finds nothing: a count of 0.
        *answers = "Yes";
        h.Search("Movie");
        QCOMPARE(Ui(*h.window).lblStatusText()->text(), QString("  Avaliable Nzbs : 0"));
    }

    void letterAfterSearchNarrowsTheHits()
    {
        Harness h;
        frmMain& w = *h.window;
        h.Search("Movie");
        // Letters follow the hits' first letters, whatever their case: M (1, 2 and 4), N and Z.
        for (char letter : std::string("MNZ"))
            QVERIFY2(Ui(w).cmdAtoZ()[static_cast<std::size_t>(letter - 64)]->isEnabled(), &letter);
        // Index 2 is B, and no hit title starts with B.
        QVERIFY(!Ui(w).cmdAtoZ()[2]->isEnabled());
        // Clicking M keeps the titles starting with "M" or "m": ids 1, 2 and 4.
        QTest::mouseClick(Ui(w).cmdAtoZ()[13], Qt::LeftButton);
        QStringList titles = h.Titles();
        titles.sort();
        QCOMPARE(titles, (QStringList { "Movie 2010 DVDRip XviD", "Movie.Night 2011", "movie 1999 Other Cut" }));
        QVERIFY(Ui(w).lblStatusText()->text().endsWith("(3 M Titles Avaliable.)"));
        // The hits stay the source: another letter gives its own rows.
        QTest::mouseClick(Ui(w).cmdAtoZ()[26], Qt::LeftButton);
        QCOMPARE(h.Titles(), QStringList { "Zeta Movie Pack" });
    }

    void posterFilterKeepsOnePostersHits()
    {
        Harness h;
        frmMain& w = *h.window;
        h.Search("Movie");
        QVERIFY(Ui(w).cboPoster()->isEnabled());
        QCOMPARE(Ui(w).cboPoster()->itemText(0), QString(" Filter By Poster"));

        // Entry 0 starts nothing.
        Ui(w).cboPoster()->setCurrentIndex(1);
        Ui(w).tmrPosterFilter()->SetEnabled(false);
        Ui(w).cboPoster()->setCurrentIndex(0);
        QVERIFY(!Ui(w).tmrPosterFilter()->Enabled());

        // A click on a post fills the word bar with that title's words: "Zeta", "Movie" and "Pack"
        // make three.
        h.ClickPost("Zeta Movie Pack");
        QCOMPARE(h.filters->Words().Count(), std::size_t { 3 });
        // findText matches the exact text with case by default, so it finds "bob", not "BOB";
        // index 0 is the caption.
        const int bob = Ui(w).cboPoster()->findText("bob");
        QVERIFY(bob > 0);
        Ui(w).cboPoster()->setCurrentIndex(bob);
        QVERIFY(Ui(w).tmrPosterFilter()->Enabled());
        Ui(w).tmrPosterFilter()->Fire();
        // Firing runs the filter and stops the timer, so the filter runs once per choice.
        QVERIFY(!Ui(w).tmrPosterFilter()->Enabled()); // one tick only
        QStringList titles = h.Titles();
        titles.sort();
        // Whole names, letter case aside: "BOB" too.
        QCOMPARE(titles, (QStringList { "Movie.Night 2011", "movie 1999 Other Cut" }));
        // Applying a poster filter empties the word bar that the earlier click filled.
        QCOMPARE(h.filters->Words().Count(), std::size_t { 0 });
        QVERIFY(Ui(w).lvFiles()->isVisible());

        // Choosing the poster shown again filters again.
        QCOMPARE(Ui(w).cboPoster()->currentIndex(), bob);
        // setCurrentIndex to the index already shown emits no change, so the test sends activated
        // directly, as a repeated user choice would.
        emit Ui(w).cboPoster()->activated(bob);
        QVERIFY(Ui(w).tmrPosterFilter()->Enabled());
        Ui(w).tmrPosterFilter()->Fire();
        titles = h.Titles();
        titles.sort();
        QCOMPARE(titles, (QStringList { "Movie.Night 2011", "movie 1999 Other Cut" }));

        // A search after the poster filter offers the caption once.
        h.Search("Movie");
        // After another search the caption is back at index 0, and it appears only once even
        // though the list was rebuilt.
        QCOMPARE(Ui(w).cboPoster()->findText(" Filter By Poster"), 0);
        int captions = 0;
        for (int i = 0; i < Ui(w).cboPoster()->count(); ++i)
            captions += Ui(w).cboPoster()->itemText(i) == " Filter By Poster" ? 1 : 0;
        QCOMPARE(captions, 1);
    }

    void wordBarMarksAndApplyCutsThePatternFromTitles()
    {
        Harness h;
        frmMain& w = *h.window;
        RecordingAdminQueue queue;
        h.filters->SetAdminQueue(&queue);
        // The admin queue is set before the search so that every pattern and title change from the
        // word bar is recorded.
        h.Search("Movie");
        // Sorted by name: a changed title moves its row while the pass runs.
        w.Index().ColumnClick(0);

        h.ClickPost("Movie 2010 DVDRip XviD");
        // "Movie 2010 DVDRip XviD" splits at its blanks into four words.
        QCOMPARE(h.filters->Words().Count(), std::size_t { 4 });
        QVERIFY(Ui(w).lblWord()->isVisible());
        QCOMPARE(h.filters->WordLabelAt(2)->text(), QString("DVDRip"));
        // Each label starts to the right of the one before it, so the words do not overlap.
        QVERIFY(h.filters->WordLabelAt(1)->x() > h.filters->WordLabelAt(0)->x() + h.filters->WordLabelAt(0)->width());
        QVERIFY(!Ui(w).cmdUserFilter()[0]->isEnabled());

        // Marking a word draws a box around it and enables Apply. A second click unmarks it and
        // disables Apply again.
        h.ClickWord(1);
        QVERIFY(Ui(w).cmdUserFilter()[0]->isEnabled());
        QCOMPARE(h.filters->WordLabelAt(1)->frameShape(), QFrame::Box);
        h.ClickWord(1);
        QVERIFY(!Ui(w).cmdUserFilter()[0]->isEnabled());
        QCOMPARE(h.filters->WordLabelAt(1)->frameShape(), QFrame::NoFrame);

        // Hover: the word under the mouse darkens, the list puts every word back.
        h.filters->HoverWord(3);
        QCOMPARE(h.filters->Words().Labels()[3].BackColor, kColourButtonShadow);
        QTest::mouseMove(Ui(w).lvFiles()->viewport(), QPoint(5, 5));
        QCOMPARE(h.filters->Words().Labels()[3].BackColor, kColourButtonFace);

        // Marking "Movie" and "2010" gives a pattern anchored at the start, with the year turned
        // into \d{4}. It matches "Movie 2010 DVDRip XviD" and "movie 1999 Other Cut", but not
        // "Movie.Night 2011" (dot) or "Not Movie 2010 x" (not at the start).
        h.ClickWord(0);
        h.ClickWord(1);
        QTest::mouseClick(Ui(w).cmdUserFilter()[0], Qt::LeftButton);
        std::vector<std::string> infos = queue.Infos();
        QVERIFY(!infos.empty());
        // The pattern is queued first, then one title update per changed post.
        QCOMPARE(infos.front(), std::string("UpdateRegex:^Movie\\s\\d{4}\\s\t"));
        // Only the title updates are sorted, because their order follows the rows while the
        // pattern stays first.
        std::sort(infos.begin() + 1, infos.end());
        QCOMPARE(std::vector<std::string>(infos.begin() + 1, infos.end()),
            (std::vector<std::string> {
                "UpdateTitle:1|alt__binaries__x|DVDRip XviD|101", "UpdateTitle:2|alt__binaries__x|Other Cut|102" }));
        QStringList titles = h.Titles();
        titles.sort();
        QCOMPARE(titles,
            (QStringList { "DVDRip XviD", "Movie.Night 2011", "Not Movie 2010 x", "Other Cut", "Zeta Movie Pack" }));
        QVERIFY(!Ui(w).chkRange()->isChecked());

        // Range mode with two marked words: the pattern needs a blank after the second word, so
        // nothing changes and nothing but the pattern is queued; "Use Range" is cleared.
        h.ClickPost("Zeta Movie Pack");
        Ui(w).chkRange()->setChecked(true);
        h.ClickWord(0);
        h.ClickWord(2);
        // In range mode, the marked "Zeta" and "Pack" become "Zeta.+Pack". The trailing \s needs a
        // blank after "Pack", but the title ends there.
        QCOMPARE(h.filters->ApplyWordFilter(), std::string("Zeta.+Pack\\s\t"));
        QCOMPARE(queue.Infos().back(), std::string("UpdateRegex:Zeta.+Pack\\s\t"));
        // The four entries are the first pattern, two title updates and this range pattern.
        QCOMPARE(queue.Infos().size(), std::size_t { 4 });
        QVERIFY(!Ui(w).chkRange()->isChecked());
        QVERIFY(h.Titles().contains("Zeta Movie Pack"));
    }

    void hideFiltersSwitchActsOnTheNextFill()
    {
        Harness h;
        frmMain& w = *h.window;
        // The hide list is read when the list is filled, so writing it after startup still takes
        // effect on the next search.
        test::WriteBytes(h.dir / "tFilters.txt", "DVDRIP\r\n");
        h.Search("Movie");
        QCOMPARE(h.Titles().size(), 5);

        QTest::mouseClick(Ui(w).chkSubsSample(), Qt::LeftButton);
        QVERIFY(Ui(w).chkSubsSample()->isChecked());
        // The switch is saved at once to Control.ini as TFilterState.
        QCOMPARE(ReadSetting("APPLICATION", "TFilterState", h.dir / "Control.ini"), std::string("1"));
        QCOMPARE(h.Titles().size(), 5); // the list shown stays as it is
        h.Search("Movie");
        // "DVDRIP" hides "Movie 2010 DVDRip XviD" although the case differs, leaving four of the
        // five hits.
        QVERIFY(!h.Titles().contains("Movie 2010 DVDRip XviD"));
        QCOMPARE(h.Titles().size(), 4);

        QTest::mouseClick(Ui(w).chkSubsSample(), Qt::LeftButton);
        QCOMPARE(ReadSetting("APPLICATION", "TFilterState", h.dir / "Control.ini"), std::string("0"));
        h.Search("Movie");
        QCOMPARE(h.Titles().size(), 5);
    }

    void posterFilterOfACategoryReadsItsUpdatesAndBaseFile()
    {
        Harness h;
        frmMain& w = *h.window;
        h.ChooseCategory();
        // After choosing the category, only the update line shows until a poster is chosen.
        QCOMPARE(h.Titles(), QStringList { "The Matrix Revolutions" });
        const int neo = Ui(w).cboPoster()->findText("NEO");
        QVERIFY(neo > 0);
        Ui(w).cboPoster()->setCurrentIndex(neo);
        // Firing right after setCurrentIndex relies on that change having started the timer.
        Ui(w).tmrPosterFilter()->Fire();
        QStringList titles = h.Titles();
        titles.sort();
        // The filter reads both the update line and the base file and matches "NEO", "neo" and
        // "Neo" alike. "The.Matrix", by "trinity", stays out.
        QCOMPARE(titles, (QStringList { "The Matrix Reloaded", "The Matrix Revolutions", "Watch the matrix" }));
        // Rows from a category take the category's group, unlike global hits.
        QCOMPARE(w.Index().Files().Item(0).RemoteGroupName, std::string("alt__binaries__one"));
        QCOMPARE(Ui(w).lblStatusText()->text(), QString("  Avaliable Nzbs : 10"));
        QVERIFY(Ui(w).lvFiles()->isVisible());
    }

    void localSearchUsesTheBoxAsItStandsAndChoosingClearsTheBar()
    {
        Harness h;
        frmMain& w = *h.window;
        h.Search("Movie");
        h.ClickPost("Zeta Movie Pack");
        QVERIFY(h.filters->Words().Count() > 0);

        h.ChooseCategory();
        // Choosing a category clears the word bar and Apply, and leaves the search results.
        QCOMPARE(h.filters->Words().Count(), std::size_t { 0 });
        QVERIFY(!Ui(w).cmdUserFilter()[0]->isEnabled());
        QVERIFY(!h.state.SearchResultsShown);
        QVERIFY(Ui(w).lblSearchOption()[0]->isChecked());

        // The trailing blank is searched; "The.Matrix" and a title ending in the term are not hits.
        const std::size_t before = h.Reports().size();
        h.Search("the matrix ");
        QStringList titles = h.Titles();
        titles.sort();
        // "the matrix " needs a blank after "matrix", so only "Reloaded" and "Revolutions" match.
        QCOMPARE(titles, (QStringList { "The Matrix Reloaded", "The Matrix Revolutions" }));
        // The report shows the term trimmed, while the search itself kept the trailing blank.
        QCOMPARE(h.Reports()[before], std::string("Sent Local Search : the matrix"));
        QCOMPARE(h.Reports().back(), std::string("Sent_Search_Complete : 2 Returned"));
        // Still one request, the one from the first search: a local search does not query the
        // service.
        QCOMPARE(h.standin.server().LogFor("/vantor/GlobalTitleSearch.php").size(), std::size_t { 1 });
        QCOMPARE(w.Index().Files().Item(0).RemoteGroupName, std::string("alt__binaries__one"));
    }
};

// QTEST_MAIN supplies main, and the .moc include is needed because the Q_OBJECT class is declared
// in this source file.
QTEST_MAIN(MainFilterTest)
#include "MainFilter_test.moc"
