// The main window against the stand-in service: the two early exits, a full start-up with its
// activity reports, the controls by name, the timers driven by hand, the shutdown order.
#include "app/ServerClock.h"
#include "app/StartUp.h"
#include "app/ui/QtRuntime.h"
#include "app/ui/frmHelp.h"
#include "app/ui/frmMain.h"
#include "base/IniFiles.h"
#include "index/ui/CategoryRows.h"
#include "service/iNetComms.h"
#include "support/MainUi.h"
#include "support/Standin.h"
#include "support/TempDir.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTextBrowser>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace quillon;
using quillon::testing::Ui;
namespace fs = std::filesystem;

namespace {

// Three category rows in the form the test service returns them, one row per line with fields
// split by "|". The second field is the total the window shows, so the tests expect a sum of 10 +
// 20 + 5 = 35.
const char* kCategories = "alt.binaries.one|10|x|y|z|1\r\n"
                          "alt.binaries.two|20|x|y|z|2\r\n"
                          "alt.binaries.three|5|x|y|z|3\r\n";

// A program folder, the stand-in service it points at, and the main window over both.
struct Harness {
    // The service answers the category list, the server time and the rights check. The folder's
    // Control.ini points the program at the service's host, and any extra settings land in the
    // same APPLICATION section. Only the command line goes into the program state here; the window
    // itself is made later by Window().
    explicit Harness(std::string commandLine = "StartUp", std::string extraSettings = "")
    {
        // The service is started before Control.ini is written, because the file needs the host
        // and port it listens on.
        standin = std::make_unique<test::RunningStandin>();
        standin->server().RouteAny(
            "/vantor/GetCatList.php", [](const standin::Request&) { return standin::Reply { kCategories }; });
        standin->server().RouteAny("/vantor/admin/ServerTime.php",
            [](const standin::Request&) { return standin::Reply { "2026-12-12 13:05:09" }; });
        standin->server().RouteAny(
            "/vantor/Admin/GetAdminStatus.php", [](const standin::Request&) { return standin::Reply { "No" }; });
        // Lines end in CR LF, matching what the tests read back from Control.ini and cBoard.txt.
        test::WriteBytes(
            dir / "Control.ini", "[APPLICATION]\r\nServiceHost=" + standin->Host() + "\r\n" + extraSettings);
        // Checked by Load(). Only the exact text "StartUp" gets past the argument test (see
        // wrongArgumentEndsBeforeAnything).
        state.CommandLine = std::move(commandLine);
    }

    // The options are taken by value so a test can pass its own hooks. Timers are always switched
    // to manual, so they fire only when a test calls Fire(). Calling Window() again replaces the
    // earlier window.
    frmMain& Window(MainWindowOptions options = {})
    {
        options.ticks = TickSource::Manual;
        window = std::make_unique<frmMain>(state, LocalStore(dir.path()), runtime, shell, std::move(options));
        return *window;
    }

    // Returns the State parameter of every /debug.php request, in the order the service logged
    // them. This gives the sequence of activity reports the window sent.
    std::vector<std::string> Reports() const
    {
        std::vector<std::string> states;
        for (const standin::Request& r : standin->server().LogFor("/debug.php"))
            states.push_back(r.Param("State"));
        return states;
    }

    // Counts the logged requests for one path, e.g. 1 for the category list right after Load().
    std::size_t Requests(const std::string& path) const { return standin->server().LogFor(path).size(); }

    // The members are declared in this order so they are destroyed in reverse. The window goes
    // first, before the runtime, the service and the temporary folder it uses.
    test::TempDir dir;
    std::unique_ptr<test::RunningStandin> standin;
    ProgramState state;
    MessageRecorder shell;
    Runtime runtime = WindowRuntime();
    std::unique_ptr<frmMain> window;
};

// Finds a descendant by object name and type. Qt returns null when none matches, which the
// QVERIFY2 checks report by name.
template <class T> T* Child(QObject& parent, const char* name)
{
    return parent.findChild<T*>(name);
}

} // namespace

// Each slot builds its own Harness, and so gets a fresh folder and service. The _data slots feed
// rows to the slot of the same name.
class FrmMainTest : public QObject {
    Q_OBJECT
private slots:
    void wrongArgumentEndsBeforeAnything_data();
    void wrongArgumentEndsBeforeAnything();
    void unreachableServiceEnds_data();
    void unreachableServiceEnds();
    void fullStartUp();
    void everyControlByName();
    void listsFollowTheWindow();
    void refreshOnSixtyFirstTick();
    void serverClockTicks();
    void shutdownStepsInOrder();
    void dotAnimation();
    void progressBar();
    void administratorShortensLists();
    void enableAddsEntry();
    void helpAndFilterSwitch();
    void installedProgramEndsWithoutWindow_data();
    void installedProgramEndsWithoutWindow();
};

// The argument has to be exactly "StartUp". A different case, an extra word or a trailing blank
// are all refused.
void FrmMainTest::wrongArgumentEndsBeforeAnything_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::newRow("no argument") << "";
    QTest::newRow("other case") << "startup";
    QTest::newRow("capitals") << "STARTUP";
    QTest::newRow("second argument") << "StartUp x";
    QTest::newRow("trailing blank") << "StartUp ";
}

// A refused argument ends with one information message before any folder or request is made. So
// the service log stays empty and no Cats folder exists.
void FrmMainTest::wrongArgumentEndsBeforeAnything()
{
    QFETCH(QString, commandLine);
    Harness h(commandLine.toStdString());
    frmMain& window = h.Window();
    QVERIFY(!window.Load());

    QCOMPARE(h.shell.Messages().size(), std::size_t { 1 });
    QCOMPARE(h.shell.Messages()[0].text, std::string(kUseLoaderMessage));
    QVERIFY(h.shell.Messages()[0].icon == MessageIcon::Information);
    QVERIFY(h.shell.Ended());
    QVERIFY(!window.isVisible());
    QVERIFY(!fs::exists(h.dir / "Cats"));
    QVERIFY(h.standin->server().Log().empty());
}

// The probe counts as failed for both a plain "No" and a "Yes" followed by a line end. The empty
// row stands for a host where nothing listens at all.
void FrmMainTest::unreachableServiceEnds_data()
{
    QTest::addColumn<QString>("reply");
    QTest::newRow("service says no") << "No";
    QTest::newRow("yes with a line end") << "Yes\r\n";
    QTest::newRow("nobody listens") << "";
}

// Unlike the argument test, this failure comes after the folders are made. Nothing that follows
// the probe happens: no reports, no category list, no LastIndex, no rewrite of the clipboard file,
// and no timers running.
void FrmMainTest::unreachableServiceEnds()
{
    QFETCH(QString, reply);
    Harness h;
    std::string closedHost;
    // A service is started only to take a free host, then destroyed. Control.ini is rewritten to
    // point at that host, where nothing listens any more.
    if (reply.isEmpty()) {
        auto gone = std::make_unique<test::RunningStandin>();
        closedHost = gone->Host();
        gone.reset();
        test::WriteBytes(h.dir / "Control.ini", "[APPLICATION]\r\nServiceHost=" + closedHost + "\r\n");
    } else {
        // The probe path is answered with the row's text, exactly as given, line end included.
        h.standin->server().RouteAny("/IsAvaliable.php",
            [text = reply.toStdString()](const standin::Request&) { return standin::Reply { text }; });
    }
    // A clipboard from the last run is loaded (and its file taken) before the test.
    test::WriteBytes(h.dir / "cBoard.txt", "1:post|2|3:group\r\n");
    frmMain& window = h.Window();
    QVERIFY(!window.Load());

    // Exactly one message, critical this time, and the shell is told to end.
    QCOMPARE(h.shell.Messages().size(), std::size_t { 1 });
    QCOMPARE(h.shell.Messages()[0].text, std::string(kNoConnectionMessage));
    QVERIFY(h.shell.Messages()[0].icon == MessageIcon::Critical);
    QVERIFY(h.shell.Ended());
    QVERIFY(!window.isVisible());
    for (const char* folder : { "Cats", "Cats/Base", "Tmp" })
        QVERIFY2(fs::is_directory(h.dir / folder), folder);
    QVERIFY(!fs::exists(h.dir / "Tmp" / "LastIndex"));
    QCOMPARE(test::ReadBytes(h.dir / "cBoard.txt"), std::string("1:post|2|3:group\r\n")); // not rewritten
    QCOMPARE(h.Reports().size(), std::size_t { 0 });
    QCOMPARE(h.Requests("/vantor/GetCatList.php"), std::size_t { 0 });
    QVERIFY(!Ui(window).tmrServer()->Enabled() && !Ui(window).tmrUpdate()->Enabled());
}

// A start-up that succeeds shows no message at all. The order of the service requests and the
// values the window derives from the replies are all checked here.
void FrmMainTest::fullStartUp()
{
    Harness h;
    frmMain& window = h.Window();
    QVERIFY(window.Load());
    QVERIFY(h.shell.Messages().empty());
    QVERIFY(!h.shell.Ended());

    // Three reports in order. The last one carries the count of loaded groups, here 3 from
    // kCategories.
    QCOMPARE(h.Reports(),
        (std::vector<std::string> { "User Os : ", "Get_Group_List", "Form_Load_Complete3 Groups Loaded" }));
    // The order of all requests: probe, two reports, list, clock, rights, last report.
    std::vector<std::string> paths;
    for (const standin::Request& r : h.standin->server().Log())
        paths.push_back(r.path);
    QCOMPARE(paths,
        (std::vector<std::string> { "/IsAvaliable.php", "/debug.php", "/debug.php", "/vantor/GetCatList.php",
            "/vantor/admin/ServerTime.php", "/vantor/Admin/GetAdminStatus.php", "/debug.php" }));
    // Every report carries the installation key of the program state, and the test requires that
    // key to be non-empty.
    const standin::Request first = h.standin->server().LogFor("/debug.php").front();
    QCOMPARE(first.Param("mkey"), h.state.InstallationKey);
    QVERIFY(!h.state.InstallationKey.empty());

    QCOMPARE(window.windowTitle(), QString("Quillon - Quillon Index"));
    QVERIFY(window.isVisible());
    QCOMPARE(h.state.ServiceHost, h.standin->Host());
    QCOMPARE(h.state.ControlIniPath, (h.dir / "Control.ini").string());
    QCOMPARE(h.state.ServerTime, std::string("2026-12-12 13:05:09"));
    // All three rows are listed and none is chosen. The total label sums the second fields: 10 +
    // 20 + 5 = 35.
    QCOMPARE(Ui(window).lvCats()->topLevelItemCount(), 3);
    QVERIFY(Ui(window).lvCats()->selectedItems().isEmpty());
    QCOMPARE(Ui(window).lblTotalNzbs()->text(), QString("Total Avaliable Nzbs : 35"));
    QCOMPARE(Ui(window).lblStatusText()->text(), QString("  Please Select A Group To Start .."));
    QCOMPARE(Ui(window).lblClipboard()->text(), QString("0 Items On The Clipboard"));
    QCOMPARE(Ui(window).lblClipboard()->toolTip(), QString("Double Click To Open The Clipboard."));
    QVERIFY(!Ui(window).mnuClipboardActions()[2]->isEnabled()); // no cBoard.txt
    QVERIFY(Ui(window).lvFiles()->selectionMode() == QAbstractItemView::ExtendedSelection);
    QVERIFY(Ui(window).lvFiles()->editTriggers() == QAbstractItemView::NoEditTriggers);

    // Three timers run after Load(). The dot, filter-dot and poster-filter timers stay stopped
    // until a status or filter starts them.
    QVERIFY(
        Ui(window).tmrServer()->Enabled() && Ui(window).tmrUpdate()->Enabled() && Ui(window).tmrAddsPos()->Enabled());
    QVERIFY(!Ui(window).tmrDots()->Enabled() && !Ui(window).tmrFilterDots()->Enabled()
        && !Ui(window).tmrPosterFilter()->Enabled());
    QCOMPARE(Ui(window).tmrServer()->Interval(), 1000);
    QCOMPARE(Ui(window).tmrAddsPos()->Interval(), 50);
    QCOMPARE(Ui(window).tmrPosterFilter()->Interval(), 100);

    // Control.ini was there already (written by the loader): no EnableAdds, so no adverts.
    QCOMPARE(ReadSetting("APPLICATION", "EnableAdds", h.dir / "Control.ini"), std::string());
    // The Enable Adds entry follows the missing setting: it is unchecked and no advert panel is
    // made.
    QVERIFY(!Ui(window).mnuprefs()[2]->isChecked());
    QVERIFY(window.Adverts() == nullptr);
    for (const char* folder : { "Cats", "Cats/Base", "Tmp" })
        QVERIFY2(fs::is_directory(h.dir / folder), folder);
}

void FrmMainTest::everyControlByName()
{
    // The extra TFilterState=2 setting lets the test check that a value other than 1 still turns
    // the hide-filters box on.
    Harness h("StartUp", "TFilterState=2\r\n");
    frmMain& window = h.Window();
    QVERIFY(window.Load());

    // Every named control must be found and must expose an accessible name, so screen readers have
    // something to say for each one.
    const char* names[] = { "lvCats", "lvFiles", "lvFilesDummy", "txtSearch", "cmdSearch", "cboPoster", "chkSubsSample",
        "chkRange", "lblWord", "picFilterButtonsHolder", "StatusBar1", "picStatusText", "lblStatusText",
        "picProgressbar", "ProgressBar1", "picTotalNzbs", "lblTotalNzbs", "picFreeSpace", "lblClipboard" };
    for (const char* name : names) {
        auto* control = Child<QWidget>(window, name);
        QVERIFY2(control, name);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        QVERIFY2(accessible, name);
        // For labels, the accessible name must follow the text they show. The test checks this by
        // setting a sample text, then puts the shown text back so later checks are not affected.
        if (auto* label = qobject_cast<QLabel*>(control)) {
            // A label that shows a value is read out as that value; its purpose is the description.
            const QString shown = label->text();
            label->setText("3 Items On The Clipboard");
            QCOMPARE(accessible->text(QAccessible::Name), QString("3 Items On The Clipboard"));
            QVERIFY2(!accessible->text(QAccessible::Description).isEmpty(), name);
            label->setText(shown);
        } else {
            QVERIFY2(!accessible->text(QAccessible::Name).isEmpty(), name);
        }
    }
    QVERIFY(Child<QObject>(window, "imglistFiles"));
    // The image list holds 47 entries. Only the listed indices are required to hold a picture; the
    // rest may be empty.
    QCOMPARE(window.Images().Count(), 47);
    for (int n : { 15, 16, 17, 18, 28, 29, 31, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 44 })
        QVERIFY2(!window.Images().Image(n).isNull(), qPrintable(QString::number(n)));
    for (const char* timer : { "tmrServer", "tmrUpdate", "tmrDots", "tmrFilterDots", "tmrPosterFilter", "tmrAddsPos" })
        QVERIFY2(Child<WindowTimer>(window, timer), timer);

    // Twenty-seven letter buttons share one object name: "#" first, then A to Z.
    const QList<QPushButton*> letters = window.findChildren<QPushButton*>("cmdAtoZ");
    QCOMPARE(letters.size(), 27);
    QCOMPARE(Ui(window).cmdAtoZ()[0]->text(), QString("#"));
    QCOMPARE(Ui(window).cmdAtoZ()[1]->text(), QString("A"));
    QCOMPARE(Ui(window).cmdAtoZ()[26]->text(), QString("Z"));
    // Each letter button sits to the right of the one before it, so the row reads in order from #
    // to Z.
    for (int i = 1; i <= 26; ++i)
        QVERIFY(Ui(window).cmdAtoZ()[static_cast<std::size_t>(i)]->x()
            > Ui(window).cmdAtoZ()[static_cast<std::size_t>(i - 1)]->x());

    QCOMPARE(window.findChildren<QPushButton*>("cmdUserFilter").size(), 3);
    QCOMPARE(Ui(window).cmdUserFilter()[0]->text(), QString("Apply"));
    QCOMPARE(Ui(window).cmdUserFilter()[1]->text(), QString("Undo"));
    QCOMPARE(Ui(window).cmdUserFilter()[2]->text(), QString("Edit"));
    QVERIFY(!Ui(window).cmdUserFilter()[0]->isEnabled() && !Ui(window).cmdUserFilter()[1]->isEnabled());
    QVERIFY(Ui(window).cmdUserFilter()[2]->isEnabled());

    QCOMPARE(Ui(window).cmdSearch()->text(), QString("Go"));
    QCOMPARE(Ui(window).lblSearchOption()[0]->text(), QString("Group"));
    QCOMPARE(Ui(window).lblSearchOption()[1]->text(), QString("Global"));
    QVERIFY(Ui(window).lblSearchOption()[1]->isChecked());
    QCOMPARE(Ui(window).cboPoster()->itemText(0), QString(" Filter By Poster"));
    QCOMPARE(Ui(window).chkSubsSample()->text(), QString("Enable Hide Filters"));
    QVERIFY(Ui(window).chkSubsSample()->isChecked()); // TFilterState "2" counts as on
    QCOMPARE(Ui(window).chkRange()->text(), QString("Use Range"));

    // Menus: the bar, then the pop-up of the main list.
    QStringList bar;
    for (QAction* entry : window.menuBar()->actions())
        bar << entry->text();
    QCOMPARE(bar, (QStringList { "&File", "&Preferences", "&Nntp Providers", "&Help" }));
    QCOMPARE(Ui(window).mnuExit()->text(), QString("&Exit"));
    const QStringList prefs { "&Hide Filters", "&Nzb Handler", "&Enable Adds", "&Set Download Path",
        "&Display Downloads" };
    for (int i = 0; i < 5; ++i)
        QCOMPARE(Ui(window).mnuprefs()[static_cast<std::size_t>(i)]->text(), prefs[i]);
    // Set Download Path and Display Downloads exist but are hidden. Enable Adds is a checkable
    // entry.
    QVERIFY(!Ui(window).mnuprefs()[3]->isVisible() && !Ui(window).mnuprefs()[4]->isVisible());
    QVERIFY(Ui(window).mnuprefs()[2]->isCheckable());
    QCOMPARE(Ui(window).mnuHelpTopics()->text(), QString("H&elp Topics"));

    QVERIFY(Child<QMenu>(window, "mnutmp"));
    QStringList popup;
    for (QAction* entry : Ui(window).mnutmp()->actions())
        popup << entry->text();
    // The pop-up of the main list holds five entries. Clipboard and Admin are visible even for a
    // user without rights.
    QCOMPARE(popup, (QStringList { "View Files", "Nzb Actions", "Spam", "Nzb Clipboard", "Admin" }));
    QVERIFY(Ui(window).mnuNzbClipBoard()->menuAction()->isVisible());
    QVERIFY(Ui(window).mnuAdmin()->menuAction()->isVisible());
    QCOMPARE(Ui(window).mnuNzbActions()->text(), QString("Download"));
    QCOMPARE(Ui(window).mnuReport()->text(), QString("Report"));
    QCOMPARE(Ui(window).mnuClipboardActions()[0]->text(), QString("Add To Clipboard"));
    QCOMPARE(Ui(window).mnuClipboardActions()[1]->text(), QString("Show Clipboard"));
    QCOMPARE(Ui(window).mnuClipboardActions()[2]->text(), QString("Clear Clipboard"));
    QStringList admin;
    for (QAction* entry : Ui(window).mnuAdmin()->actions())
        admin << entry->text();
    QCOMPARE(admin, (QStringList { "Delete", "Delete And Ban Poster", "Create File Index", "Recreate Base File" }));
    for (const char* name : { "mnuExit", "mnuNzbViewFiles", "mnuNzbActions", "mnuReport", "mnuDelete",
             "mnuDeleteAndBanPoster", "mnuCreateFileIndex", "mnuRecreateBaseFile" })
        QVERIFY2(Child<QAction>(window, name), name);
    QCOMPARE(window.findChildren<QAction*>("mnuprefs").size(), 5);
    QCOMPARE(window.findChildren<QAction*>("mnuClipboardActions").size(), 3);

    // Column headers.
    QCOMPARE(Ui(window).lvCats()->headerItem()->text(0), QString("Group Name"));
    QCOMPARE(Ui(window).lvCats()->headerItem()->text(1), QString("Total"));
    // The file list and its dummy twin carry the same four columns from their models.
    for (QTreeView* list : { Ui(window).lvFiles(), Ui(window).lvFilesDummy() }) {
        QStringList headers;
        for (int c = 0; c < list->model()->columnCount(); ++c)
            headers << list->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headers, (QStringList { "Nzb Name", "Size", "Age", "Nfo" }));
    }
    // Group names are shown shortened: alt.binaries.one becomes a.b.one.
    QCOMPARE(Ui(window).lvCats()->topLevelItem(0)->text(0), QString("a.b.one"));
}

// Column widths are shared out from the list width on every resize. With a file list 900 wide, the
// columns get 600, 100, 75 and 75; with a category list 280 wide, they get 200 and 56.
void FrmMainTest::listsFollowTheWindow()
{
    Harness h;
    frmMain& window = h.Window();
    QVERIFY(window.Load());
    window.resize(900, 600);
    QCoreApplication::processEvents();
    const int before = Ui(window).lvFiles()->width();
    window.resize(1300, 800);
    QCoreApplication::processEvents();
    QVERIFY(Ui(window).lvFiles()->width() > before);
    QVERIFY(Ui(window).picStatusText()->width() > 0);
    QVERIFY(Ui(window).picTotalNzbs()->geometry().right() <= Ui(window).StatusBar1()->width());

    const int filesWidth = Ui(window).lvFiles()->width();
    // The casts truncate like the window's own sharing, so 901 / 1.5 = 600.67 is expected as 600.
    QCOMPARE(Ui(window).lvFiles()->columnWidth(0), static_cast<int>(filesWidth / 1.5));
    QCOMPARE(Ui(window).lvFiles()->columnWidth(1), static_cast<int>(filesWidth / 9.0));
    QCOMPARE(Ui(window).lvFiles()->columnWidth(2), static_cast<int>(filesWidth / 12.0));
    QCOMPARE(Ui(window).lvFiles()->columnWidth(3), static_cast<int>(filesWidth / 12.0));
    const int catsWidth = Ui(window).lvCats()->width();
    QCOMPARE(Ui(window).lvCats()->columnWidth(0), static_cast<int>(catsWidth / 1.4));
    QCOMPARE(Ui(window).lvCats()->columnWidth(1), static_cast<int>(catsWidth / 5.0));
    // The dummy list lies exactly over the real one.
    QCOMPARE(Ui(window).lvFilesDummy()->geometry(), Ui(window).lvFiles()->geometry());

    // A window made as small as it goes keeps its minimum, and the largest total fits its column.
    window.resize(100, 100);
    QCoreApplication::processEvents();
    // A request for 100 by 100 is held at the minimum of 800 by 560.
    QVERIFY(window.width() >= 800 && window.height() >= 560);
    QTreeWidgetItem* row = Ui(window).lvCats()->topLevelItem(0);
    row->setText(1, "1000000");
    // FitTotalColumn widens the total column to fit its widest text. A resize that shares the
    // widths out again must not undo this.
    FitTotalColumn(*Ui(window).lvCats());
    const QFontMetrics metrics(row->font(1));
    QVERIFY(Ui(window).lvCats()->columnWidth(1) >= metrics.horizontalAdvance("1000000"));
    window.resize(700, 500); // a resize shares the widths out again and fits the total again
    QCoreApplication::processEvents();
    QVERIFY(Ui(window).lvCats()->columnWidth(1) >= metrics.horizontalAdvance("1000000"));
}

// The category list is fetched again only on the 61st update tick. Choosing a category restarts
// that count.
void FrmMainTest::refreshOnSixtyFirstTick()
{
    Harness h;
    frmMain& window = h.Window();
    QVERIFY(window.Load());
    const std::string list = "/vantor/GetCatList.php";
    QCOMPARE(h.Requests(list), std::size_t { 1 });

    // A fourth category appears on the service.
    h.standin->server().RouteAny(list, [](const standin::Request&) {
        return standin::Reply { std::string(kCategories) + "alt.binaries.four|7|x|y|z|4\r\n" };
    });
    // Sixty ticks with no new request: the counter has not yet passed its limit.
    for (int tick = 1; tick <= 60; ++tick)
        Ui(window).tmrUpdate()->Fire();
    QCOMPARE(h.Requests(list), std::size_t { 1 });
    // The 61st tick fetches the list. The fourth row adds 7 to the total, so 35 + 7 = 42.
    Ui(window).tmrUpdate()->Fire();
    QCOMPARE(h.Requests(list), std::size_t { 2 });
    QCOMPARE(Ui(window).lvCats()->topLevelItemCount(), 4);
    QCOMPARE(Ui(window).lblTotalNzbs()->text(), QString("Total Avaliable Nzbs : 42"));
    QVERIFY(Ui(window).tmrUpdate()->Enabled());

    // Choosing a category resets the count: a choice every 30 ticks keeps the refresh away.
    for (int round = 0; round < 4; ++round) {
        // Four rounds of 30 ticks make 120 ticks in all. Since the count is reset after every 30,
        // it never reaches 61 and no request is sent.
        for (int tick = 0; tick < 30; ++tick)
            Ui(window).tmrUpdate()->Fire();
        window.RefreshCounter().Reset();
    }
    QCOMPARE(h.Requests(list), std::size_t { 2 });
}

// The server time is taken once at start-up, then advanced one second per tick without asking the
// service again.
void FrmMainTest::serverClockTicks()
{
    Harness h;
    frmMain& window = h.Window();
    QVERIFY(window.Load());
    // Three ticks move the served time forward by three seconds.
    for (int tick = 0; tick < 3; ++tick)
        Ui(window).tmrServer()->Fire();
    QCOMPARE(h.state.ServerTime, std::string("2026-12-12 13:05:12"));

    // The service is gone: the clock goes on.
    h.standin.reset();
    // With the service destroyed, the tick still advances by one second, because ticks do not
    // depend on the service.
    Ui(window).tmrServer()->Fire();
    QCOMPARE(h.state.ServerTime, std::string("2026-12-12 13:05:13"));

    // A reply that is no date-time: the local clock takes over and ticks from there.
    Harness odd;
    // A reply that is not a date-time is stored as it is at start-up.
    odd.standin->server().RouteAny(
        "/vantor/admin/ServerTime.php", [](const standin::Request&) { return standin::Reply { "busy" }; });
    frmMain& second = odd.Window();
    QVERIFY(second.Load());
    QCOMPARE(odd.state.ServerTime, std::string("busy"));
    // The first tick cannot advance "busy". It replaces it with a readable time, which the test
    // checks only by parsing.
    Ui(second).tmrServer()->Fire();
    QVERIFY2(ParseServerTime(odd.state.ServerTime).has_value(), odd.state.ServerTime.c_str());
}

// The two hooks run in the middle of the shutdown. They check what has already been done and what
// is still there, then call the default hooks so the saves really happen.
void FrmMainTest::shutdownStepsInOrder()
{
    Harness h("StartUp", "EnableAdds=1\r\n");
    std::vector<std::string> events;
    MainWindowOptions options;
    // The default hooks are kept so the test hooks can hand on to them after recording their
    // event.
    const MainWindowHooks defaults = DefaultMainWindowHooks();
    frmMain* self = nullptr;
    // At the snapshot the window already marks itself as unloading, has stopped the update timer
    // and has sent the Unloading report.
    options.hooks.saveCategorySnapshot = [&](frmMain& w) {
        events.push_back("snapshot");
        QVERIFY(w.State().IsUnloading);
        QVERIFY(!Ui(w).tmrUpdate()->Enabled());
        QCOMPARE(h.Reports().back(), std::string("Unloading"));
        defaults.saveCategorySnapshot(w);
    };
    // At the clipboard save, LastIndex is already written, while the temporary nzb file and the
    // advert panel are both still present.
    options.hooks.saveClipboard = [&](frmMain& w) {
        events.push_back("clipboard");
        QVERIFY(fs::exists(h.dir / "Tmp" / "LastIndex"));
        QVERIFY(fs::exists(h.dir / "Tmp" / "post.Nzb")); // temporary files go after the saves
        QVERIFY(w.Adverts() != nullptr); // the panel goes last
        defaults.saveClipboard(w);
    };
    frmMain& window = h.Window(options);
    self = &window;
    QVERIFY(window.Load());
    QVERIFY(window.Adverts() != nullptr);
    QVERIFY(Ui(window).mnuprefs()[2]->isChecked());
    // The empty third line is left out when the clipboard is written.
    h.state.ClipboardLines = { "1:first|2|3:group", "2:second|2|3:group", "" };
    // Only .Nzb and .Nfo files in Tmp are expected to be removed at shutdown. keep.txt has to
    // survive.
    test::WriteBytes(h.dir / "Tmp" / "post.Nzb", "<nzb/>");
    test::WriteBytes(h.dir / "Tmp" / "post.Nfo", "nfo");
    test::WriteBytes(h.dir / "Tmp" / "keep.txt", "x");

    // Exit runs the whole shutdown in one call.
    Ui(window).mnuExit()->trigger();
    QCOMPARE(events, (std::vector<std::string> { "snapshot", "clipboard" }));
    QVERIFY(!self->isVisible());
    QCOMPARE(h.Reports().back(), std::string("Unloading"));
    // The snapshot holds one line per listed category, with the shortened name and its total
    // separated by a tab.
    QCOMPARE(
        test::ReadBytes(h.dir / "Tmp" / "LastIndex"), std::string("a.b.one\t10\r\na.b.two\t20\r\na.b.three\t5\r\n"));
    QCOMPARE(test::ReadBytes(h.dir / "cBoard.txt"), std::string("1:first|2|3:group\r\n2:second|2|3:group\r\n"));
    QVERIFY(!fs::exists(h.dir / "Tmp" / "post.Nzb"));
    QVERIFY(!fs::exists(h.dir / "Tmp" / "post.Nfo"));
    QVERIFY(fs::exists(h.dir / "Tmp" / "keep.txt"));
    QVERIFY(window.Adverts() == nullptr);

    // A second close does not run the steps again.
    window.close();
    // The event count stays at two, so the steps ran only once.
    QCOMPARE(events.size(), std::size_t { 2 });
}

// A status that runs long animates dots on its label. Each tick adds one dot, and the tick after
// nine dots starts again at one.
void FrmMainTest::dotAnimation()
{
    Harness h;
    frmMain& window = h.Window();
    QVERIFY(window.Load());
    // Sorting starts the dot timer.
    window.Status().Sorting();
    QVERIFY(Ui(window).tmrDots()->Enabled());
    // Nine ticks give nine dots.
    for (int tick = 1; tick <= 9; ++tick)
        Ui(window).tmrDots()->Fire();
    QCOMPARE(Ui(window).lblStatusText()->text(), QString("  Sorting Index, Please Wait ........."));
    // The tenth tick goes back to a single dot.
    Ui(window).tmrDots()->Fire();
    QCOMPARE(Ui(window).lblStatusText()->text(), QString("  Sorting Index, Please Wait ."));
    // A category result stops the timer and shows the count for the chosen row, which is 0 while
    // no row is chosen.
    window.Status().CategoryResult();
    QVERIFY(!Ui(window).tmrDots()->Enabled());
    QCOMPARE(Ui(window).lblStatusText()->text(), QString("  Avaliable Nzbs : 0"));
    Ui(window).tmrDots()->Fire(); // a stopped timer delivers nothing
    QCOMPARE(Ui(window).lblStatusText()->text(), QString("  Avaliable Nzbs : 0"));

    // With the second row chosen, the result shows its total of 20.
    Ui(window).lvCats()->topLevelItem(1)->setSelected(true);
    window.Status().Filtering();
    QVERIFY(Ui(window).tmrFilterDots()->Enabled());
    Ui(window).tmrFilterDots()->Fire();
    window.Status().CategoryResult();
    QCOMPARE(Ui(window).lblStatusText()->text(), QString("  Avaliable Nzbs : 20"));
}

// The progress bar follows a download from the runtime's start() to the end of GetUrlContent. It
// is reset to 0 when the download is done.
void FrmMainTest::progressBar()
{
    Harness h;
    // 50000 bytes is enough to need more than one progress step.
    h.standin->server().RouteAny(
        "/big.bin", [](const standin::Request&) { return standin::Reply { std::string(50000, 'x') }; });
    frmMain& window = h.Window();
    QVERIFY(window.Load());
    std::vector<int> seen;
    connect(
        Ui(window).ProgressBar1(), &QProgressBar::valueChanged, this, [&seen](int value) { seen.push_back(value); });
    // start() sets the bar's maximum to the expected length.
    window.RuntimeRef().progress.start(50000);
    QCOMPARE(Ui(window).ProgressBar1()->maximum(), 50000);
    const std::string body = GetUrlContent(window.RuntimeRef(), "http://" + h.standin->Host() + "/big.bin");
    QCOMPARE(body.size(), std::size_t { 50000 });
    // After the download the bar shows 0 again.
    QCOMPARE(Ui(window).ProgressBar1()->value(), 0);
    QVERIFY(seen.size() >= 2);
    QVERIFY(std::find(seen.begin(), seen.end(), 50000) != seen.end());
    // Every value but the last, which is the reset to 0, must rise. One of them must be the full
    // 50000.
    QVERIFY(std::is_sorted(seen.begin(), seen.end() - 1));
}

// Two windows side by side, one for a plain user and one with rights, so the list heights can be
// compared at the same window size.
void FrmMainTest::administratorShortensLists()
{
    Harness user;
    frmMain& plain = user.Window();
    QVERIFY(plain.Load());
    plain.resize(1000, 700);

    Harness admin;
    // The rights reply echoes the key it was sent, followed by " admin". The test expects a window
    // that gets this reply to count itself an administrator.
    admin.standin->server().RouteAny("/vantor/Admin/GetAdminStatus.php",
        [&admin](const standin::Request& r) { return standin::Reply { r.Param("key") + " admin" }; });
    frmMain& rights = admin.Window();
    QVERIFY(rights.Load());
    rights.resize(1000, 700);
    QCoreApplication::processEvents();

    QVERIFY(rights.IsAdministrator() && !plain.IsAdministrator());
    // With rights, the file lists are shorter by 800 / 15 = 53 pixels each.
    QCOMPARE(Ui(plain).lvFiles()->height() - Ui(rights).lvFiles()->height(), 800 / 15);
    QCOMPARE(Ui(plain).lvFilesDummy()->height() - Ui(rights).lvFilesDummy()->height(), 800 / 15);
    QVERIFY(Ui(rights).lvFiles()->editTriggers() != QAbstractItemView::NoEditTriggers);
    QVERIFY(Ui(rights).lvFiles()->selectionMode() == QAbstractItemView::ExtendedSelection);
    QVERIFY(Ui(rights).mnuAdmin()->menuAction()->isVisible() && Ui(plain).mnuAdmin()->menuAction()->isVisible());
}

// Enable Adds toggles the check mark, writes 1 or 0 to Control.ini, and makes or removes the
// advert panel to match.
void FrmMainTest::enableAddsEntry()
{
    Harness h;
    frmMain& window = h.Window();
    QVERIFY(window.Load());
    QVERIFY(!Ui(window).mnuprefs()[2]->isChecked());

    Ui(window).mnuprefs()[2]->trigger();
    QVERIFY(Ui(window).mnuprefs()[2]->isChecked());
    QCOMPARE(ReadSetting("APPLICATION", "EnableAdds", h.dir / "Control.ini"), std::string("1"));
    QVERIFY(window.Adverts() != nullptr && window.Adverts()->isVisible());

    Ui(window).mnuprefs()[2]->trigger();
    QVERIFY(!Ui(window).mnuprefs()[2]->isChecked());
    QCOMPARE(ReadSetting("APPLICATION", "EnableAdds", h.dir / "Control.ini"), std::string("0"));
    QVERIFY(window.Adverts() == nullptr);

    Ui(window).mnuprefs()[3]->trigger(); // no action beyond the report
    const std::vector<std::string> reports = h.Reports();
    // Each of the three preference entries triggered here sends the same preferences report, so it
    // appears three times.
    QCOMPARE(std::count(reports.begin(), reports.end(), std::string("In Presferences")), 3);
}

// Help loads its topics from the service. The cVersion setting is shown as the client version.
void FrmMainTest::helpAndFilterSwitch()
{
    Harness h("StartUp", "cVersion=7\r\n");
    // Each line holds a topic and its text, separated by "|". A line without "|" is added to the
    // text of the topic before it, which gives two topics here.
    h.standin->server().RouteAny("/vantor/Admin/UserGetHelp.php", [](const standin::Request&) {
        return standin::Reply { "Getting Started|Choose a category.\r\nLetters|The letter buttons.\r\nmore text\r\n" };
    });
    frmMain& window = h.Window();
    QVERIFY(window.Load());

    Ui(window).mnuHelpTopics()->trigger();
    QCOMPARE(h.Reports().back(), std::string("In Help"));
    auto* help = window.findChild<frmHelp*>("frmHelp");
    QVERIFY(help && help->isVisible());
    auto* topics = help->findChild<QTreeWidget*>("tvTopics");
    // Two topics come from three lines of reply.
    QCOMPARE(topics->topLevelItemCount(), 2);
    QCOMPARE(topics->topLevelItem(1)->text(0), QString("Letters"));
    topics->setCurrentItem(topics->topLevelItem(1));
    // The text of the second topic is joined to the extra line with a newline.
    QCOMPARE(help->findChild<QTextBrowser*>("txtTopic")->toPlainText(), QString("The letter buttons.\nmore text"));
    QCOMPARE(help->findChild<QLabel*>("lblVersion")->text(), QString("Client Version : 7"));

    // Every user change of the filter switch is kept in Control.ini.
    QVERIFY(!Ui(window).chkSubsSample()->isChecked());
    // The box starts unchecked because Control.ini has no TFilterState. Each click writes the new
    // state at once: 1 when on, 0 when off.
    Ui(window).chkSubsSample()->click();
    QCOMPARE(ReadTFilterState(h.dir / "Control.ini"), std::string("1"));
    Ui(window).chkSubsSample()->click();
    QCOMPARE(ReadTFilterState(h.dir / "Control.ini"), std::string("0"));
}

// Each row gives the command-line arguments, whether the service is running, and the message
// expected on standard error.
void FrmMainTest::installedProgramEndsWithoutWindow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("serviceThere");
    QTest::addColumn<QString>("message");
    const QString useLoader = "Quillon message (information): Please Use QuillonLoader.exe to Start Quillon";
    QTest::newRow("no argument") << QStringList {} << true << useLoader;
    QTest::newRow("startup") << QStringList { "startup" } << true << useLoader;
    QTest::newRow("StartUp x") << QStringList { "StartUp", "x" } << true << useLoader;
    QTest::newRow("no service") << QStringList {
        "StartUp"
    } << false << "Quillon message (critical): Unable To Connect To The Internet, Please Check Your Connection";
}

// The installed program is started as a separate process. Both early exits must end it on their
// own, with exit code 0 and the expected message on standard error.
void FrmMainTest::installedProgramEndsWithoutWindow()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, serviceThere);
    QFETCH(QString, message);
    // The test is skipped unless the environment names an install folder that contains the
    // program.
    const char* installed = std::getenv("QUILLON_INSTALL_DIR");
    if (!installed || !fs::exists(fs::path(installed) / "Quillon"))
        QSKIP("the program is not installed (cmake --install <build> --prefix <build>/program)");

    test::TempDir folder;
    // The program is copied into a fresh folder so that it reads that folder's Control.ini and
    // makes its folders there.
    fs::copy_file(fs::path(installed) / "Quillon", folder / "Quillon");
    std::string host;
    std::unique_ptr<test::RunningStandin> standin;
    {
        // A service is started to take a host. When the row wants no service, it is destroyed at
        // the end of the block, so the host it leaves behind has nothing listening.
        auto service = std::make_unique<test::RunningStandin>();
        host = service->Host();
        if (serviceThere)
            standin = std::move(service);
    }
    test::WriteBytes(folder / "Control.ini", "[APPLICATION]\r\nServiceHost=" + host + "\r\n");

    QProcess quillon;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Set so that the message is answered without a click and the process can end by itself.
    env.insert("QUILLON_AUTO_ANSWER", "1");
    // The offscreen platform lets the process run without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    quillon.setProcessEnvironment(env);
    quillon.setWorkingDirectory(QString::fromStdString(folder.path().string()));
    quillon.start(QString::fromStdString((folder / "Quillon").string()), arguments);
    QVERIFY(quillon.waitForStarted(10000));
    // A program that showed its window would wait for the user; this one has to end on its own.
    if (!quillon.waitForFinished(60000)) {
        quillon.kill();
        quillon.waitForFinished();
        QFAIL("Quillon did not end by itself");
    }
    QCOMPARE(quillon.exitStatus(), QProcess::NormalExit);
    QCOMPARE(quillon.exitCode(), 0);
    const QString errors = QString::fromUtf8(quillon.readAllStandardError());
    QVERIFY2(errors.contains(message), qPrintable(errors));
    // Folders come after the argument test: only a run with the right argument makes them.
    QCOMPARE(fs::exists(folder / "Cats"), arguments == QStringList { "StartUp" });
    // None of these runs gets as far as sending a report, so the debug log of a running service
    // stays empty.
    if (standin)
        QVERIFY(standin->server().LogFor("/debug.php").empty());
}

// QTEST_MAIN makes the application object and runs every slot. The moc include supplies the code
// Q_OBJECT needs for this class defined in a .cpp file.
QTEST_MAIN(FrmMainTest)
#include "frmMain_test.moc"
