// The main window's category list and main list against the stand-in service serving generated
// data: choosing a category, the letters, the marks and their snapshot, column sorting, the NFO
// double click, the title filter, and a newer choice taking over from a running one.
#include "DataStore.h"
#include "Generator.h"
#include "app/ui/MainIndex.h"
#include "app/ui/QtRuntime.h"
#include "app/ui/frmMain.h"
#include "index/ListActions.h"
#include "support/MainUi.h"
#include "support/Standin.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace quillon;
using quillon::testing::Ui;
namespace fs = std::filesystem;

namespace {

// One generated data folder for the whole program: three categories, the first the largest.
const fs::path& DataFolder()
{
    // The folder is a function-local static, so it is created on the first call and lives until
    // the program exits; every test reads the same generated data.
    static test::TempDir folder;
    // A static initializer runs exactly once, so generation happens only on the first call to
    // DataFolder; `made` exists only to hold that one-time call.
    static const bool made = [] {
        standin::GenerateOptions options;
        // The tests index categories 0, 1 and 2 and expect lvCats to hold exactly three rows, so
        // this count must stay at three.
        options.categories = 3;
        options.bigPosts = 1500;
        options.posts = 300;
        options.updates = 40;
        standin::Generate(folder.path(), options);
        return true;
    }();
    (void)made;
    return folder.path();
}

// Splits on CRLF and drops empty pieces; a last piece without a CRLF is still kept. For example,
// "a\r\n\r\nb" gives {"a", "b"}. A lone "\n" is not a separator and stays inside its line.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            lines.push_back(text.substr(start, end - start));
        // When no CRLF remains, `end` is the text size, so `start` moves past the end and the loop
        // stops.
        start = end + 2;
    }
    return lines;
}

// Takes the text between the first colon and the next one, skipping a doubled colon. For example,
// "12:Foo:|..." gives "Foo" and "12::Bar:|..." gives "Bar". A title that holds a colon is cut at
// it. Every line must contain a colon: with none, `first` is npos and compare throws
// std::out_of_range.
std::string TitleOf(const std::string& line)
{
    const std::size_t first = line.find(':');
    const std::size_t titleStart = line.compare(first, 2, "::") == 0 ? first + 2 : first + 1;
    return line.substr(titleStart, line.find(':', titleStart) - titleStart);
}

// Attribute 6 of a category line ("id:title:|size|files|date|postid|path|poster|...").
std::string PosterOf(const std::string& line)
{
    // Each pass of the loop below moves `at` to the next bar, so five passes reach the bar before
    // attribute 6. Example: in "1:T:|10|2|d|p|/x|bob|..." `at` steps through the bars before 10,
    // 2, d, p and /x, and finally the bar before "bob", which is returned.
    std::size_t at = line.find(":|") + 1; // the bar before attribute 1
    for (int field = 1; field < 6; ++field)
        at = line.find('|', at + 1);
    return line.substr(at + 1, line.find('|', at + 1) - at - 1);
}

// What the service holds for one category, read from the data folder.
struct CategoryData {
    // Built by Category from the stored name, with a leading "alt.binaries." shortened to "a.b.".
    std::string name; // as lvCats shows it
    std::string properName; // the names of its local files
    std::string remoteName;
    // The category's post count from the data store; ResultText and the saved snapshot both show
    // it.
    long long total = 0;
    // The non-empty CRLF lines of the category's updates.txt, in file order.
    std::vector<std::string> updates;
    // The whole text of base.txt; its letter sections are marked with "[X]-" lines.
    std::string base;

    // The base text's section of one letter (between its two marker lines).
    std::vector<std::string> Section(char letter) const
    {
        // A section opens at the first "[X]-" line and ends at the next identical marker. If there
        // is no second marker, it runs to the end of the text. If the letter has no marker, the
        // result is empty.
        const std::string marker = std::string("[") + letter + "]-\r\n";
        const std::size_t open = base.find(marker);
        if (open == std::string::npos)
            return {};
        const std::size_t from = open + marker.size();
        const std::size_t close = base.find(marker, from);
        return Lines(base.substr(from, close == std::string::npos ? std::string::npos : close - from));
    }
    std::vector<std::string> UpdatesOf(char letter) const
    {
        // Keeps, in file order, the update lines whose title gives `letter` under
        // standin::LetterOf.
        std::vector<std::string> found;
        for (const std::string& line : updates)
            if (standin::LetterOf(TitleOf(line)) == std::string(1, letter))
                found.push_back(line);
        return found;
    }
};

CategoryData Category(int index)
{
    // A fresh DataStore on every call. at() throws std::out_of_range for an index past the last
    // category.
    standin::DataStore store(DataFolder());
    const standin::Category& c = store.Categories().at(static_cast<std::size_t>(index));
    CategoryData data;
    // rfind with position 0 tests for the prefix, and substr(13) drops the 13 characters of
    // "alt.binaries.". For example, "alt.binaries.foo" becomes "a.b.foo".
    data.name = c.name.rfind("alt.binaries.", 0) == 0 ? "a.b." + c.name.substr(13) : c.name;
    data.properName = c.name;
    data.remoteName = c.RemoteName();
    data.total = c.posts;
    // A missing file reads as empty, which gives no update lines and an empty base.
    data.updates = Lines(standin::ReadWholeFileOrEmpty(store.CategoryFolder(c) / "updates.txt"));
    data.base = standin::ReadWholeFileOrEmpty(store.CategoryFolder(c) / "base.txt");
    return data;
}

// A program folder pointing at a stand-in over the generated data, and the main window in it.
struct Program {
    // ownFolder is declared before dir, so it is initialized first. That order lets dir take
    // ownFolder's path when no folder is given; a caller-supplied folder leaves ownFolder null.
    explicit Program(const fs::path& folder = {}, std::string settings = "")
        : ownFolder(folder.empty() ? std::make_unique<test::TempDir>() : nullptr)
        , dir(folder.empty() ? ownFolder->path() : folder)
        , standin(std::make_unique<test::RunningStandin>(DataFolder()))
    {
        // `settings` is appended as is after ServiceHost under [APPLICATION], so each caller's
        // extra lines must end in CRLF.
        test::WriteBytes(dir / "Control.ini", "[APPLICATION]\r\nServiceHost=" + standin->Host() + "\r\n" + settings);
        state.CommandLine = "StartUp";
        // Every pending-event point the window reaches goes through here. The point is counted,
        // onPump first looks at or acts on the window, and then queued events run. That lets a
        // test click again in the middle of a running load.
        runtime.pumpEvents = [this] {
            ++pumps;
            if (onPump)
                onPump();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        };
    }

    // Each call replaces the window. Load failing ends the whole test program through qFatal.
    frmMain& Start(MainWindowOptions options = {})
    {
        // Manual ticks leave timers to the tests, which call Fire() on them directly.
        options.ticks = TickSource::Manual;
        // Text files that the window would open are only recorded, so tests can check the path.
        options.hooks.openTextFile = [this](frmMain&, const std::string& path) { opened.push_back(path); };
        window = std::make_unique<frmMain>(state, LocalStore(dir), runtime, shell, std::move(options));
        if (!window->Load())
            qFatal("the main window did not start");
        // A fixed size keeps row and header rectangles predictable for the simulated clicks. The
        // processEvents call applies the layout before the first click.
        window->resize(1100, 720);
        QCoreApplication::processEvents();
        return *window;
    }

    std::size_t Requests(const std::string& path) const { return standin->server().LogFor(path).size(); }

    std::unique_ptr<test::TempDir> ownFolder;
    fs::path dir;
    std::unique_ptr<test::RunningStandin> standin;
    ProgramState state;
    MessageRecorder shell;
    Runtime runtime = WindowRuntime();
    int pumps = 0;
    std::function<void()> onPump; // runs at every pending-event point
    std::vector<std::string> opened;
    std::unique_ptr<frmMain> window;
};

const char* kCount = "/vantor/admin/GetSqlUpdateListCount.php";
const char* kUpdates = "/vantor/admin/GetSqlUpdateList.php";

// Scrolls the row into view, then clicks its center through the viewport, so the list's real mouse
// handling runs. Because the window pumps events while it works, the choice a click starts has
// finished, or has been taken over, by the time this returns.
void PressAndClick(QTreeWidget* list, int row)
{
    QTreeWidgetItem* item = list->topLevelItem(row);
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}

// Clicks a few pixels in from the section's left edge and at mid-height, clear of the boundary
// with the section before it.
void ClickHeader(QTreeView* list, int section)
{
    QHeaderView* header = list->header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
        QPoint(header->sectionViewportPosition(section) + 4, header->height() / 2));
}

// Column 0 of every row, in the order the view's model shows them.
QStringList Titles(frmMain& w)
{
    QStringList titles;
    QAbstractItemModel* model = Ui(w).lvFiles()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        titles << model->data(model->index(row, 0)).toString();
    return titles;
}

// A set, so order and repeated lines are lost; callers compare row counts separately when repeats
// matter.
std::set<std::string> ShownLines(frmMain& w)
{
    std::set<std::string> lines;
    for (std::size_t row = 0; row < w.Index().Files().RowCount(); ++row)
        lines.insert(std::string(w.Index().Files().Line(row)));
    return lines;
}

// Starts at 1 because entry 0 is the " Filter By Poster" prompt.
std::set<std::string> PosterEntries(frmMain& w)
{
    std::set<std::string> names;
    for (int i = 1; i < Ui(w).cboPoster()->count(); ++i)
        names.insert(Ui(w).cboPoster()->itemText(i).toStdString());
    return names;
}

// In cmdAtoZ order: slot 0 is '#', slots 1 to 26 are A to Z.
std::vector<bool> EnabledLetters(frmMain& w)
{
    std::vector<bool> enabled;
    for (QPushButton* button : Ui(w).cmdAtoZ())
        enabled.push_back(button->isEnabled());
    return enabled;
}

// lvFiles is out of sight: hidden, or below lvFilesDummy.
bool FilesCovered(frmMain& w)
{
    // Among siblings, a later entry in the children list is painted above an earlier one, so list
    // order stands for stacking order here.
    const QObjectList siblings = Ui(w).lvFiles()->parentWidget()->children();
    return !Ui(w).lvFiles()->isVisible() || siblings.indexOf(Ui(w).lvFilesDummy()) > siblings.indexOf(Ui(w).lvFiles());
}

bool FilesOnTop(frmMain& w)
{
    // True only when lvFiles is visible and comes after lvFilesDummy among their siblings, so it
    // is drawn above it.
    const QObjectList siblings = Ui(w).lvFiles()->parentWidget()->children();
    return Ui(w).lvFiles()->isVisible() && siblings.indexOf(Ui(w).lvFiles()) > siblings.indexOf(Ui(w).lvFilesDummy());
}

QString ResultText(const CategoryData& data)
{
    // Two leading spaces, matching the other status texts the window shows.
    return QString("  Avaliable Nzbs : %1").arg(data.total);
}

// The view a finished choice of `data` leaves, whatever ran before it.
void CheckCategoryShown(frmMain& w, const CategoryData& data)
{
    // A finished choice shows exactly the category's update lines, not its base sections. The
    // count check below catches repeats that the set comparison would hide.
    std::set<std::string> expected(data.updates.begin(), data.updates.end());
    QCOMPARE(Ui(w).lvFiles()->model()->rowCount(), static_cast<int>(data.updates.size()));
    QVERIFY(ShownLines(w) == expected);
    QCOMPARE(Ui(w).lblStatusText()->text(), ResultText(data));
    std::set<std::string> posters;
    // The poster box must list the posters of the shown lines and no others, with the prompt
    // selected and the box enabled.
    for (const std::string& line : data.updates)
        posters.insert(PosterOf(line));
    QVERIFY(PosterEntries(w) == posters);
    QCOMPARE(Ui(w).cboPoster()->itemText(0), QString(" Filter By Poster"));
    QCOMPARE(Ui(w).cboPoster()->currentIndex(), 0);
    QVERIFY(Ui(w).cboPoster()->isEnabled());
    QVERIFY(FilesOnTop(w));
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QVERIFY(!Ui(w).tmrDots()->Enabled() && !Ui(w).tmrFilterDots()->Enabled());
}

} // namespace

class FrmMainIndexTest : public QObject {
    Q_OBJECT
private slots:
    // Calling DataFolder here generates the data before the first test starts its window.
    void initTestCase() { QVERIFY(fs::exists(DataFolder() / "categories.txt")); }

    void choosingFillsTheListAndEnablesLetters()
    {
        Program p;
        frmMain& w = p.Start();
        const CategoryData first = Category(0);
        // One row per generated category, and the first row shows the shortened name.
        QCOMPARE(Ui(w).lvCats()->topLevelItemCount(), 3);
        QCOMPARE(Ui(w).lvCats()->topLevelItem(0)->text(0), QString::fromStdString(first.name));
        // Five update ticks before the choice; the RefreshCounter check below shows that the
        // choice brings the count back to zero.
        for (int tick = 0; tick < 5; ++tick)
            Ui(w).tmrUpdate()->Fire();
        // Text left in the search box must be cleared by the choice.
        Ui(w).txtSearch()->setText("old search");

        // What each pending-event point of the choice sees.
        std::vector<QString> statuses;
        bool alwaysCovered = true;
        // Records each new status text once per run of equal texts. At every point it also checks
        // that lvFiles stays covered until the final result text appears.
        p.onPump = [&] {
            if (statuses.empty() || statuses.back() != Ui(w).lblStatusText()->text())
                statuses.push_back(Ui(w).lblStatusText()->text());
            // Until the result is shown, lvFiles is hidden or behind lvFilesDummy.
            alwaysCovered = alwaysCovered && (FilesCovered(w) || Ui(w).lblStatusText()->text() == ResultText(first));
        };
        // The whole choice runs inside this click; onPump is cleared afterwards so later pumps are
        // not recorded.
        PressAndClick(Ui(w).lvCats(), 0);
        p.onPump = nullptr;

        CheckCategoryShown(w, first);
        QVERIFY(alwaysCovered);
        QCOMPARE(statuses.front(), QString("  Refreshing Base Index"));
        QCOMPARE(statuses.at(1), QString("  Refreshing Recent Index"));
        QCOMPARE(statuses.back(), ResultText(first)); // the last point of the choice
        // Choosing downloads the category's base archive into Cats/Base, named after its stored
        // name.
        QVERIFY(fs::exists(p.dir / "Cats" / "Base" / ("base_" + first.properName + ".zip")));
        QCOMPARE(w.RefreshCounter().Ticks(), 0);
        QVERIFY(Ui(w).txtSearch()->text().isEmpty() && Ui(w).txtSearch()->isEnabled());
        QVERIFY(Ui(w).lblSearchOption()[0]->isEnabled() && Ui(w).lblSearchOption()[0]->isChecked());
        QVERIFY(!p.state.SearchResultsShown);
        // A first choice asks for the update list once and never asks for the count.
        QCOMPARE(p.Requests(kUpdates), std::size_t { 1 });
        QCOMPARE(p.Requests(kCount), std::size_t { 0 });

        // Letters: the base file's sections and the first letters of the update titles.
        std::vector<bool> expected(27, false);
        for (int i = 0; i < 27; ++i) {
            const char letter = i == 0 ? '#' : static_cast<char>('A' + i - 1);
            expected[static_cast<std::size_t>(i)]
                = first.base.find(std::string("[") + letter + "]") != std::string::npos
                || !first.UpdatesOf(letter).empty();
        }
        QVERIFY(EnabledLetters(w) == expected);
        // Guards against data in which every letter is enabled, which would make the comparison
        // above prove nothing.
        QVERIFY(std::count(expected.begin(), expected.end(), false) > 0); // the data leaves some out

        // The size and age cells of a row.
        const QString size = Ui(w).lvFiles()->model()->data(Ui(w).lvFiles()->model()->index(0, 1)).toString();
        QVERIFY2(size.endsWith(" KB") || size.endsWith(" MB") || size.endsWith(" GB") || size.endsWith(" Bytes"),
            qPrintable(size));
        // Column 2 is the age cell, always three characters long.
        QCOMPARE(Ui(w).lvFiles()->model()->data(Ui(w).lvFiles()->model()->index(0, 2)).toString().size(), 3);

        // A picture of the window for a person to look at, when asked for.
        if (const char* picture = std::getenv("QUILLON_SCREENSHOT")) {
            QFocusEvent away(QEvent::FocusOut, Qt::TabFocusReason);
            QApplication::sendEvent(Ui(w).lvCats(), &away);
            QCoreApplication::processEvents();
            QVERIFY(w.grab().save(QString::fromLocal8Bit(picture)));
        }
    }

    void stoppedServiceIsSaidNotCounted()
    {
        Program p;
        frmMain& w = p.Start();
        p.standin.reset(); // the service stops after start-up
        PressAndClick(Ui(w).lvCats(), 1);
        // The failed choice leaves no rows, shows a status text, and stops both dots timers.
        QCOMPARE(Ui(w).lvFiles()->model()->rowCount(), 0);
        QCOMPARE(Ui(w).lblStatusText()->text(), QString("  The Service Could Not Be Reached"));
        QVERIFY(!Ui(w).tmrDots()->Enabled() && !Ui(w).tmrFilterDots()->Enabled());
    }

    void choosingAgainAsksForTheCountOnly_data()
    {
        // Row "update text kept": the first reply holds update lines, so the second choice asks
        // only for the count. Row "first reply without a bar": the reply "None" holds no bar, so
        // the second choice fetches the list again and never asks for the count.
        QTest::addColumn<bool>("firstReplyHasLines");
        QTest::addColumn<std::size_t>("counts");
        QTest::addColumn<std::size_t>("updates");
        QTest::newRow("update text kept") << true << std::size_t { 1 } << std::size_t { 1 };
        QTest::newRow("first reply without a bar") << false << std::size_t { 0 } << std::size_t { 2 };
    }

    void choosingAgainAsksForTheCountOnly()
    {
        QFETCH(bool, firstReplyHasLines);
        QFETCH(std::size_t, counts);
        QFETCH(std::size_t, updates);
        Program p;
        if (!firstReplyHasLines)
            p.standin->server().RouteAny(
                kUpdates, [](const standin::Request&) { return standin::Reply { "None\r\n" }; });
        frmMain& w = p.Start();
        PressAndClick(Ui(w).lvCats(), 1);
        PressAndClick(Ui(w).lvCats(), 1);
        QCOMPARE(p.Requests(kCount), counts);
        QCOMPARE(p.Requests(kUpdates), updates);
        // Each choice asks for the base archive's size, but the archive is downloaded only once,
        // because the second size matches the file already there.
        QCOMPARE(p.Requests("/vantor/admin/CatBaseZipFileSize.php"), std::size_t { 2 });
        QCOMPARE(p.Requests("/vantor/admin/CatGetBaseZipFile.php"), std::size_t { 1 }); // sizes now equal
        if (firstReplyHasLines)
            CheckCategoryShown(w, Category(1));
        else
            QCOMPARE(Ui(w).lvFiles()->model()->rowCount(), 0);
    }

    void lettersShowSectionAndUpdatesOnce()
    {
        Program p;
        const CategoryData data = Category(0);
        // Two letters that have a section and update lines of their own.
        std::vector<char> letters;
        // Takes the first two letters from A to Z that have both a base section and update lines;
        // the data must provide two.
        for (char letter = 'A'; letter <= 'Z' && letters.size() < 2; ++letter)
            if (!data.Section(letter).empty() && !data.UpdatesOf(letter).empty())
                letters.push_back(letter);
        QCOMPARE(letters.size(), std::size_t { 2 });
        const char x = letters[0];
        const char y = letters[1];
        // The update layer repeats one line of X's section; the local list adds one post of X.
        const std::string repeated = data.Section(x).front();
        const std::string local = "99:" + std::string(1, x) + "local post:|100|1|1796000000|77|/p|someone||0";
        // The reply is every update line of the category plus the repeated section line, each
        // ending in CRLF.
        p.standin->server().RouteAny(kUpdates, [data, repeated](const standin::Request&) {
            std::string reply;
            for (const std::string& line : data.updates)
                reply += line + "\r\n";
            return standin::Reply { reply + repeated + "\r\n" };
        });
        frmMain& w = p.Start();
        // The local list lives in Cats under the category's stored name. It is written after
        // start-up and before the choice.
        const fs::path localList = p.dir / "Cats" / (data.properName + ".txt");
        test::WriteBytes(localList, local + "\r\n");
        PressAndClick(Ui(w).lvCats(), 0);

        // Button index is the letter's offset from 'A' plus one, because slot 0 is '#'. For
        // example, 'C' gives 3.
        const int xIndex = x - 'A' + 1;
        QVERIFY(Ui(w).cmdAtoZ()[static_cast<std::size_t>(xIndex)]->isEnabled());
        bool covered = true;
        // Every pending-event point of the letter fill must find lvFiles covered.
        p.onPump = [&] { covered = covered && FilesCovered(w); };
        Ui(w).cmdAtoZ()[static_cast<std::size_t>(xIndex)]->click();
        p.onPump = nullptr;
        QVERIFY(covered);

        // Expected rows are X's section, X's update lines and the local line. The set merges the
        // repeated line, so the row count proves it is shown once.
        std::set<std::string> expected;
        for (const std::string& line : data.Section(x))
            expected.insert(line);
        for (const std::string& line : data.UpdatesOf(x))
            expected.insert(line);
        expected.insert(local);
        QCOMPARE(Ui(w).lvFiles()->model()->rowCount(), static_cast<int>(expected.size())); // the repeated line once
        QVERIFY(ShownLines(w) == expected);
        // The letter view adds its row count and the letter to the category's result text, for
        // example "  Avaliable Nzbs : 1500 (12 C Titles Avaliable.)".
        QCOMPARE(Ui(w).lblStatusText()->text(),
            QString("%1 (%2 %3 Titles Avaliable.)").arg(ResultText(data)).arg(expected.size()).arg(QChar(x)));
        // The chosen letter's button text turns red.
        QCOMPARE(Ui(w).cmdAtoZ()[static_cast<std::size_t>(xIndex)]->palette().color(QPalette::ButtonText),
            QColor(255, 0, 0));
        QVERIFY(FilesOnTop(w));
        QVERIFY(QApplication::overrideCursor() == nullptr);
        // The first letter view is sorted by age.
        QVERIFY(p.state.FirstSortDone);
        QCOMPARE(w.Index().Files().HeaderIcons()[2], std::string("up"));
        for (std::size_t row = 1; row < w.Index().Files().RowCount(); ++row)
            QVERIFY(w.Index().Files().CellText(row - 1, FilesColumn::Age)
                <= w.Index().Files().CellText(row, FilesColumn::Age));

        // A second letter replaces the count, and only its button is red.
        const int yIndex = y - 'A' + 1;
        Ui(w).cmdAtoZ()[static_cast<std::size_t>(yIndex)]->click();
        // Y was not given a repeated line or a local post, so its rows are its section plus its
        // update lines.
        const std::size_t yRows = data.Section(y).size() + data.UpdatesOf(y).size();
        QCOMPARE(Ui(w).lvFiles()->model()->rowCount(), static_cast<int>(yRows));
        QCOMPARE(Ui(w).lblStatusText()->text(),
            QString("%1 (%2 %3 Titles Avaliable.)").arg(ResultText(data)).arg(yRows).arg(QChar(y)));
        // Choosing Y returns X's button text to black.
        QCOMPARE(
            Ui(w).cmdAtoZ()[static_cast<std::size_t>(xIndex)]->palette().color(QPalette::ButtonText), QColor(0, 0, 0));
        QCOMPARE(Ui(w).cmdAtoZ()[static_cast<std::size_t>(yIndex)]->palette().color(QPalette::ButtonText),
            QColor(255, 0, 0));
    }

    void marksAndSnapshotSurviveARestart()
    {
        // A folder shared by two runs, so the second run sees what the first one left behind.
        test::TempDir folder;
        const CategoryData a = Category(0), b = Category(1), c = Category(2);
        {
            Program first(folder.path());
            frmMain& w = first.Start();
            QCOMPARE(Ui(w).lvCats()->topLevelItem(0)->font(0).bold(), false); // no snapshot: nothing marked
            // Closing the window writes the snapshot read below.
            w.close();
        }
        const std::string snapshot = test::ReadBytes(folder / "Tmp" / "LastIndex");
        // The snapshot has one "name TAB total CRLF" line per category, in list order, using the
        // shortened names.
        QCOMPARE(snapshot,
            a.name + "\t" + std::to_string(a.total) + "\r\n" + b.name + "\t" + std::to_string(b.total) + "\r\n" + c.name
                + "\t" + std::to_string(c.total) + "\r\n");

        // Next run: the second category has grown and a fourth one is new.
        Program second(folder.path());
        // Builds a category-list reply from the remote names, with chosen totals for the second
        // and third categories and an optional fourth category.
        auto listReply = [&](long long bTotal, long long cTotal, bool withFourth) {
            std::string text;
            for (const auto& [data, total] :
                { std::pair { a, a.total }, std::pair { b, bTotal }, std::pair { c, cTotal } })
                text += data.remoteName + "|" + std::to_string(total) + "|0|0|0|1\r\n";
            if (withFourth)
                text += "alt__binaries__fourth|7|0|0|0|9\r\n";
            return text;
        };
        second.standin->server().RouteAny(
            "/vantor/GetCatList.php", [text = listReply(b.total + 5, c.total, true)](const standin::Request&) {
                return standin::Reply { text };
            });
        frmMain& w = second.Start();
        // The second start reads the snapshot and then deletes it.
        QVERIFY(!fs::exists(folder / "Tmp" / "LastIndex")); // read and deleted
        // A row's mark is its text colour together with whether its font is bold.
        auto mark = [&w](int row) {
            const QTreeWidgetItem* item = Ui(w).lvCats()->topLevelItem(row);
            return std::pair { item->foreground(0).color(), item->font(0).bold() };
        };
        // Unchanged rows are black, grown or new rows are blue and bold, and the chosen row, once
        // left, is red and bold.
        const auto black = std::pair { QColor(0, 0, 0), false };
        const auto blue = std::pair { QColor(0, 0, 255), true };
        const auto red = std::pair { QColor(255, 0, 0), true };
        QCOMPARE(Ui(w).lvCats()->topLevelItemCount(), 4);
        QVERIFY(mark(0) == black);
        QVERIFY(mark(1) == blue);
        QVERIFY(mark(2) == black);
        QVERIFY(mark(3) == blue);
        // The total label adds up every total in the list reply, the new fourth row's 7 included.
        QCOMPARE(Ui(w).lblTotalNzbs()->text(),
            QString("Total Avaliable Nzbs : %1").arg(a.total + b.total + 5 + c.total + 7));

        // The user chooses the first category and moves on: it turns red, the blue rows stay.
        PressAndClick(Ui(w).lvCats(), 0);
        QVERIFY(mark(0) == black);
        QFocusEvent away(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(Ui(w).lvCats(), &away);
        QVERIFY(mark(0) == red);
        QVERIFY(mark(1) == blue && mark(3) == blue);
        // A press below the rows is no press on a row: the marks stay.
        QTest::mousePress(
            Ui(w).lvCats()->viewport(), Qt::LeftButton, {}, QPoint(10, Ui(w).lvCats()->viewport()->height() - 5));
        QTest::mouseRelease(
            Ui(w).lvCats()->viewport(), Qt::LeftButton, {}, QPoint(10, Ui(w).lvCats()->viewport()->height() - 5));
        QVERIFY(mark(0) == red);

        // A refresh with new totals for the chosen row and the third: red stays red.
        const std::string refreshed = [&] {
            std::string text;
            for (const auto& [data, total] :
                { std::pair { a, a.total + 1 }, std::pair { b, b.total + 5 }, std::pair { c, c.total + 2 } })
                text += data.remoteName + "|" + std::to_string(total) + "|0|0|0|1\r\n";
            return text + "alt__binaries__fourth|7|0|0|0|9\r\n";
        }();
        second.standin->server().RouteAny(
            "/vantor/GetCatList.php", [refreshed](const standin::Request&) { return standin::Reply { refreshed }; });
        // Sixty-one manual ticks, which bring a list refresh using the new reply.
        for (int tick = 0; tick <= 60; ++tick)
            Ui(w).tmrUpdate()->Fire();
        QVERIFY(mark(0) == red);
        // The chosen row shows its new total but keeps its red mark, while the grown third row
        // turns blue.
        QCOMPARE(Ui(w).lvCats()->topLevelItem(0)->text(1), QString::number(a.total + 1));
        QVERIFY(mark(2) == blue);

        // A press on a blue row clears it and the red one; the other blue rows keep their mark.
        QTest::mousePress(Ui(w).lvCats()->viewport(), Qt::LeftButton, {},
            Ui(w).lvCats()->visualItemRect(Ui(w).lvCats()->topLevelItem(1)).center());
        QTest::mouseRelease(Ui(w).lvCats()->viewport(), Qt::LeftButton, {},
            Ui(w).lvCats()->visualItemRect(Ui(w).lvCats()->topLevelItem(1)).center());
        QVERIFY(mark(1) == black);
        QVERIFY(mark(0) == black);
        QVERIFY(mark(2) == blue && mark(3) == blue);
    }

    void headerClicksSortAndKeepTheSelection()
    {
        Program p;
        frmMain& w = p.Start();
        PressAndClick(Ui(w).lvCats(), 0);
        // Set by hand so the first header click can show that sorting by another column clears it.
        p.state.FirstSortDone = true;
        MainList& files = w.Index().Files();
        const int rows = Ui(w).lvFiles()->model()->rowCount();
        QVERIFY(rows > 10);
        // Selects row 3 and remembers its line, so the test can follow that line through the
        // re-sort.
        Ui(w).lvFiles()->selectionModel()->setCurrentIndex(
            Ui(w).lvFiles()->model()->index(3, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        const std::string chosen(files.Line(3));

        ClickHeader(Ui(w).lvFiles(), 1);
        // Only the sorted column shows an icon state ("up"); the other three show "no".
        QCOMPARE(files.HeaderIcons(), (std::array<std::string, 4> { "no", "up", "no", "no" }));
        QVERIFY(!p.state.FirstSortDone); // not the "Age" header
        // Column 1 sorts by byte count in ascending order. The selection stays on the same line
        // and remains scrolled into view.
        for (std::size_t row = 1; row < files.RowCount(); ++row) // by byte count
            QVERIFY(files.Record(row - 1).size <= files.Record(row).size);
        const QModelIndexList selected = Ui(w).lvFiles()->selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(std::string(files.Line(static_cast<std::size_t>(selected.front().row()))), chosen);
        QVERIFY(Ui(w).lvFiles()->viewport()->rect().intersects(Ui(w).lvFiles()->visualRect(selected.front())));

        // A second click on the same header reverses the order and sets a visible header icon.
        ClickHeader(Ui(w).lvFiles(), 1);
        QCOMPARE(files.HeaderIcons()[1], std::string("down"));
        QVERIFY(!Ui(w).lvFiles()->model()->headerData(1, Qt::Horizontal, Qt::DecorationRole).value<QIcon>().isNull());

        p.state.FirstSortDone = true;
        // Sorting by Age does not touch FirstSortDone.
        ClickHeader(Ui(w).lvFiles(), 2); // "Age" leaves it as it is
        QVERIFY(p.state.FirstSortDone);
        QCOMPARE(files.HeaderIcons(), (std::array<std::string, 4> { "no", "no", "up", "no" }));
    }

    void nfoDoubleClickOpensTheFetchedFile()
    {
        Program p;
        frmMain& w = p.Start();
        // Category 2 must contain both a row with an NFO and a row without one. The loop keeps the
        // last row of each kind.
        PressAndClick(Ui(w).lvCats(), 2);
        MainList& files = w.Index().Files();
        int withNfo = -1, without = -1;
        for (std::size_t row = 0; row < files.RowCount(); ++row)
            (files.Record(row).hasNfo ? withNfo : without) = static_cast<int>(row);
        QVERIFY(withNfo >= 0 && without >= 0);

        auto doubleClick = [&w](int row) {
            const QModelIndex index = Ui(w).lvFiles()->model()->index(row, 0);
            Ui(w).lvFiles()->scrollTo(index);
            // A double click: the first click, then the second press that makes it double.
            const QPoint at = Ui(w).lvFiles()->visualRect(index).center();
            QTest::mouseClick(Ui(w).lvFiles()->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(Ui(w).lvFiles()->viewport(), Qt::LeftButton, {}, at);
        };
        // A row without an NFO makes no request and opens nothing.
        doubleClick(without);
        QCOMPARE(p.Requests("/vantor/FetchNfoByPostId.php"), std::size_t { 0 });
        QVERIFY(p.opened.empty());

        doubleClick(withNfo);
        const clsNzbListItems item = files.Item(static_cast<std::size_t>(withNfo));
        const std::vector<standin::Request> asked = p.standin->server().LogFor("/vantor/FetchNfoByPostId.php");
        // One request, whose "index" parameter is the row's remote post id. The fetched text is
        // saved under Tmp and handed to the openTextFile hook.
        QCOMPARE(asked.size(), std::size_t { 1 });
        QCOMPARE(asked[0].Param("index"), item.RemotePostId); // a category is shown
        QCOMPARE(p.opened.size(), std::size_t { 1 });
        QVERIFY(fs::exists(p.opened[0]));
        QCOMPARE(fs::path(p.opened[0]).parent_path(), p.dir / "Tmp");
        QVERIFY(test::ReadBytes(p.opened[0]).size() > 4);

        // The service stops: the double click says so instead of doing nothing.
        p.standin.reset();
        doubleClick(withNfo);
        QCOMPARE(p.opened.size(), std::size_t { 1 });
        QCOMPARE(Ui(w).lblStatusText()->text(), QString("  The Service Could Not Be Reached"));
    }

    void administratorEditsATitle()
    {
        Program p;
        p.standin->server().RouteAny("/vantor/Admin/GetAdminStatus.php",
            [](const standin::Request& r) { return standin::Reply { r.Param("key") + " admin" }; });
        frmMain& w = p.Start();
        QVERIFY(w.IsAdministrator());
        // Edits go to this recording queue, so the test can read what would have been sent.
        RecordingAdminQueue recorded; // instead of the database
        w.Index().SetAdminQueue(&recorded);
        PressAndClick(Ui(w).lvCats(), 1);
        // The chosen category holds fetched update text in LatestData, which the edit below
        // clears.
        QVERIFY(!w.Index().Categories().record(1).LatestData.empty());
        MainList& files = w.Index().Files();
        const clsNzbListItems item = files.Item(4);
        QAbstractItemModel* model = Ui(w).lvFiles()->model();
        // Only the title column is editable, and only for an administrator.
        QVERIFY(model->flags(model->index(4, 0)) & Qt::ItemIsEditable);
        QVERIFY(!(model->flags(model->index(4, 1)) & Qt::ItemIsEditable));

        const std::string typed = "the_new.title (2024): it's";
        // The edit goes through the model's setData; QTRY_COMPARE keeps processing events until
        // the queue holds one row or the wait times out.
        QVERIFY(model->setData(model->index(4, 0), QString::fromStdString(typed), Qt::EditRole));
        QTRY_COMPARE(recorded.Rows().size(), std::size_t { 1 });
        const std::string cleaned = CleanEditedTitle(typed);
        // The queued item is an UpdateTitle whose payload joins the remote id, the group name, the
        // cleaned title and the post id.
        QCOMPARE(recorded.Infos().front(),
            QueueInfo("UpdateTitle", JoinPayload({ item.RemoteId, item.RemoteGroupName, cleaned, item.RemotePostId })));
        bool shown = false;
        // The edited row is found again by its raw line, since its position may have changed; it
        // must show the cleaned title.
        for (std::size_t row = 0; row < files.RowCount(); ++row)
            if (files.Line(row) == item.Raw)
                shown = files.Title(row) == cleaned;
        QVERIFY(shown);
        QVERIFY(w.Index().Categories().record(1).LatestData.empty()); // fetched again next time
        // After an edit, the update timer is left enabled.
        QVERIFY(Ui(w).tmrUpdate()->Enabled());

        // Other users cannot edit.
        Program plain;
        frmMain& user = plain.Start();
        PressAndClick(Ui(user).lvCats(), 1);
        QVERIFY(!(Ui(user).lvFiles()->model()->flags(Ui(user).lvFiles()->model()->index(0, 0)) & Qt::ItemIsEditable));
    }

    void titleFilterHidesTitlesWhileSwitchedOn_data()
    {
        QTest::addColumn<bool>("switchedOn");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }

    void titleFilterHidesTitlesWhileSwitchedOn()
    {
        QFETCH(bool, switchedOn);
        const CategoryData data = Category(1);
        // The first word of the first update title, in other letters' case.
        std::string word = TitleOf(data.updates.front());
        word = word.substr(0, word.find(' '));
        QVERIFY(word.size() >= 3);
        std::string upper = word;
        // The character is converted to unsigned char before toupper, which is only defined for
        // values in that range or EOF.
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char ch) { return std::toupper(ch); });

        // TFilterState sets whether the filter is switched on, shown by chkSubsSample.
        // tFilters.txt holds the single upper-case word.
        Program p({}, switchedOn ? "TFilterState=1\r\n" : "TFilterState=0\r\n");
        test::WriteBytes(p.dir / "tFilters.txt", upper + "\r\n");
        frmMain& w = p.Start();
        QCOMPARE(Ui(w).chkSubsSample()->isChecked(), switchedOn);
        PressAndClick(Ui(w).lvCats(), 1);

        std::set<std::string> kept;
        std::set<std::string> posters;
        // Expected rows are the lines whose upper-cased title does not contain the word. Lines are
        // hidden only when the filter is on.
        for (const std::string& line : data.updates) {
            std::string title = TitleOf(line);
            std::transform(
                title.begin(), title.end(), title.begin(), [](unsigned char ch) { return std::toupper(ch); });
            if (switchedOn && title.find(upper) != std::string::npos)
                continue;
            kept.insert(line);
            posters.insert(PosterOf(line));
        }
        // When the filter is on, at least the first update line is hidden, because its title holds
        // the word.
        QVERIFY(kept.size() < data.updates.size() || !switchedOn);
        QVERIFY(ShownLines(w) == kept);
        QVERIFY(PosterEntries(w) == posters); // hidden lines add no poster
    }

    // A second choice while a load lets events run: the older load stops there and leaves
    // nothing of its own in the window.
    void newerChoiceTakesOver_data()
    {
        // Each row chooses when the second click happens: at the nth pending-event point that
        // shows the given status text.
        QTest::addColumn<QString>("phase"); // the status text shown at the point of the second click
        QTest::addColumn<int>("occurrence"); // which point with that text
        QTest::newRow("base refresh") << "  Refreshing Base Index" << 1;
        QTest::newRow("recent refresh") << "  Refreshing Recent Index" << 1;
        QTest::newRow("during a request") << "  Refreshing Recent Index" << 3;
        QTest::newRow("fill start") << "  Sorting Index, Please Wait " << 1;
        QTest::newRow("fill middle") << "  Sorting Index, Please Wait " << 3;
    }

    void newerChoiceTakesOver()
    {
        QFETCH(QString, phase);
        QFETCH(int, occurrence);
        Program p;
        // The injected delay on the update-list route lets pending-event points occur while that
        // request is still answering.
        p.standin->server().InjectFault(kUpdates, standin::Fault { standin::FaultKind::Delay, 150, -1 });
        frmMain& w = p.Start();
        // Pending-event points every few filled rows give the fill rows their own points to be
        // interrupted at.
        w.Index().Session().Loader().fillPumpEvery = 4; // points inside the fill too
        int seen = 0;
        bool clicked = false;
        // The second choice runs inside a pump point of the first one, and only once. The first
        // choice must then stop without touching the window.
        p.onPump = [&] {
            if (clicked || Ui(w).lblStatusText()->text() != phase || ++seen < occurrence)
                return;
            clicked = true;
            PressAndClick(Ui(w).lvCats(), 2);
        };
        PressAndClick(Ui(w).lvCats(), 0);
        p.onPump = nullptr;
        QVERIFY(clicked);
        // The window ends as a clean choice of category 2 would leave it, with row 2 selected.
        CheckCategoryShown(w, Category(2));
        QCOMPARE(Ui(w).lvCats()->selectedItems().front(), Ui(w).lvCats()->topLevelItem(2));
        // The older load stopped before its fill: the letters are the newer category's.
        std::vector<bool> letters = EnabledLetters(w);
        const CategoryData third = Category(2);
        // Only slots 1 to 26 (A to Z) are compared; slot 0, '#', is not checked here.
        for (int i = 1; i < 27; ++i) {
            const char letter = static_cast<char>('A' + i - 1);
            const bool expected = third.base.find(std::string("[") + letter + "]") != std::string::npos
                || !third.UpdatesOf(letter).empty();
            QCOMPARE(letters[static_cast<std::size_t>(i)], expected);
        }
    }

    // Another kind of list fill (a search, the poster filter) takes over from a choice.
    void otherFillTakesOver()
    {
        Program p;
        frmMain& w = p.Start();
        bool started = false;
        // At the first recent-refresh point, another kind of load begins, which the running choice
        // must give way to.
        p.onPump = [&] {
            if (!started && Ui(w).lblStatusText()->text() == "  Refreshing Recent Index") {
                started = true;
                w.Index().Session().Loader().BeginOtherLoad();
            }
        };
        PressAndClick(Ui(w).lvCats(), 0);
        p.onPump = nullptr;
        QVERIFY(started);
        // The interrupted choice leaves no rows behind and restores the cursor.
        QCOMPARE(Ui(w).lvFiles()->model()->rowCount(), 0); // the choice left nothing
        QVERIFY(QApplication::overrideCursor() == nullptr);

        // A later choice still works in full after being taken over.
        PressAndClick(Ui(w).lvCats(), 1);
        CheckCategoryShown(w, Category(1));
    }

    void newerLetterTakesOver_data()
    {
        QTest::addColumn<bool>("thenCategory");
        QTest::newRow("letter then letter") << false;
        QTest::newRow("letter then category") << true;
    }

    void newerLetterTakesOver()
    {
        QFETCH(bool, thenCategory);
        Program p;
        frmMain& w = p.Start();
        const CategoryData data = Category(0);
        PressAndClick(Ui(w).lvCats(), 0);
        std::vector<char> letters;
        // Letters whose base sections have more than eight lines, so the letter fill, pumping
        // every two rows, reaches at least three points.
        for (char letter = 'A'; letter <= 'Z' && letters.size() < 2; ++letter)
            if (data.Section(letter).size() > 8)
                letters.push_back(letter);
        QCOMPARE(letters.size(), std::size_t { 2 });
        w.Index().Session().Loader().letterPumpEvery = 2;
        w.Index().Session().Loader().fillPumpEvery = 2;
        int seen = 0;
        // At the third pending-event point, the newer action starts: the next category, or the
        // second letter.
        p.onPump = [&] {
            if (++seen != 3)
                return;
            if (thenCategory)
                PressAndClick(Ui(w).lvCats(), 1);
            else
                Ui(w).cmdAtoZ()[static_cast<std::size_t>(letters[1] - 'A' + 1)]->click();
        };
        Ui(w).cmdAtoZ()[static_cast<std::size_t>(letters[0] - 'A' + 1)]->click();
        p.onPump = nullptr;
        QVERIFY(seen >= 3);
        if (thenCategory) {
            // A category choice taking over leaves every letter button black.
            CheckCategoryShown(w, Category(1));
            for (QPushButton* button : Ui(w).cmdAtoZ())
                QCOMPARE(button->palette().color(QPalette::ButtonText), QColor(0, 0, 0));
            return;
        }
        const char y = letters[1];
        const std::size_t rows = data.Section(y).size() + data.UpdatesOf(y).size();
        // Only the second letter's rows remain, each title beginning with that letter, and the
        // first letter's button is black again.
        QCOMPARE(Ui(w).lvFiles()->model()->rowCount(), static_cast<int>(rows));
        for (const QString& title : Titles(w))
            QVERIFY2(title.startsWith(QChar(y)), qPrintable(title));
        QCOMPARE(Ui(w).lblStatusText()->text(),
            QString("%1 (%2 %3 Titles Avaliable.)").arg(ResultText(data)).arg(rows).arg(QChar(y)));
        QCOMPARE(Ui(w).cmdAtoZ()[static_cast<std::size_t>(letters[0] - 'A' + 1)]->palette().color(QPalette::ButtonText),
            QColor(0, 0, 0));
        QVERIFY(FilesOnTop(w));
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }
};

// QTEST_MAIN supplies main and creates the QApplication the widgets need. The moc include after it
// compiles the meta-object code for the Q_OBJECT class defined in this .cpp file.
QTEST_MAIN(FrmMainIndexTest)
#include "frmMainIndex_test.moc"
