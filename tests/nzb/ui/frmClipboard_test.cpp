/*
 * Checks frmClipboard, which takes the posts in ProgramState.ClipboardLines and shows each as a
 * checked row with name, size, age and an Nfo marker. While the dialog is open the clipboard count
 * is zero, and after accept or reject the lines come back in row order. Lines without a colon are
 * dropped on the way. Line builds a raw post line whose post id is "7" followed by the id.
 * ProgramState.ServerTime is the reference point for ages.
 */
#include "nzb/ui/frmClipboard.h"

#include "app/ui/Icons.h"
#include "base/ProgramState.h"
#include "nzb/Clipboard.h"

#include <QTest>
#include <QTreeWidget>

using namespace quillon;

namespace {

// Server clock 2026-12-12 13:00:00; posts 36 hours and 12 hours older.
constexpr long long kServerSeconds = 1797080400;
// Ages are measured from ProgramState.ServerTime, so this text must name the same instant as
// kServerSeconds.
const std::string kServerTime = "2026-12-12 13:00:00";

std::string Line(int id, const std::string& title, long long postSeconds, const std::string& tail)
{
    // For id 1 this gives size 1536, the post time, post id "71" and "poster1". The tail supplies
    // the remaining fields and any trailing group.
    return std::to_string(id) + ":" + title + ":|1536|x|" + std::to_string(postSeconds) + "|7" + std::to_string(id)
        + "|2026/12/" + std::to_string(id) + "|poster" + std::to_string(id) + tail;
}

} // namespace

class frmClipboardTest : public QObject {
    Q_OBJECT
private slots:
    void showsEachPostAsACheckedRow()
    {
        ProgramState state;
        state.ServerTime = kServerTime;
        // The trailing 1 ties to the Nfo column, as the tooltip and icon checks on column 3 show.
        // The second line lacks it and names its own group.
        const std::string withNfo = Line(1, "First Post", kServerSeconds - 36 * 3600, "||1:alt.binaries.tv");
        const std::string ownGroup = "2::Second Post:|1048576|x|" + std::to_string(kServerSeconds - 12 * 3600)
            + "|72|2026/12/2|poster2|:alt.binaries.own";
        EmptyClipboard(state.ClipboardLines);
        AddToClipboard(state.ClipboardLines, withNfo);
        AddToClipboard(state.ClipboardLines, "a line without a colon | dropped");
        AddToClipboard(state.ClipboardLines, ownGroup);
        ImageList images;
        images.LoadResources();
        {
            // Constructing the dialog moves the lines into its rows. The scope closes before the
            // final check so the lines are back by then.
            frmClipboard window(state, &images, nullptr);
            QCOMPARE(window.windowTitle(), QString("Clipboard"));
            QTreeWidget* list = window.lvClipboard;
            QCOMPARE(list->headerItem()->text(0), QString("Nzb Name"));
            QCOMPARE(list->headerItem()->text(1), QString("Size"));
            QCOMPARE(list->headerItem()->text(2), QString("Age"));
            QCOMPARE(list->headerItem()->text(3), QString("Nfo"));
            QCOMPARE(list->topLevelItemCount(), 2);

            const QTreeWidgetItem* first = list->topLevelItem(0);
            QCOMPARE(first->text(0), QString("First Post"));
            // 1536 bytes is 1.5 KB. The size is formatted with the locale, so the expected text
            // uses the system decimal point.
            QCOMPARE(first->text(1), QString("1.50 KB").replace('.', QLocale::system().decimalPoint()));
            // 36 hours is 1.5 days, which rounds to 2 and is shown padded to three digits.
            QCOMPARE(first->text(2), QString("002")); // 1.5 days
            QCOMPARE(first->checkState(0), Qt::Checked);
            QCOMPARE(first->toolTip(3), QString("Double Click To View Nfo File."));
            QVERIFY(!first->icon(3).isNull());
            QCOMPARE(window.Record(0).RemoteGroupName, std::string("alt.binaries.tv"));
            QCOMPARE(window.Record(0).RemotePostId, std::string("71"));
            QCOMPARE(window.Record(0).Raw, withNfo);

            const QTreeWidgetItem* second = list->topLevelItem(1);
            QCOMPARE(second->text(2), QString("000")); // half a day rounds to even
            QVERIFY(second->toolTip(3).isEmpty());
            QCOMPARE(window.Record(1).RemoteGroupName, std::string("alt.binaries.own"));

            // While the window is open the rows are the clipboard.
            QCOMPARE(ClipboardCount(state.ClipboardLines), std::size_t { 0 });
            // Rejecting still returns the rows to the clipboard, as the check after the scope
            // shows.
            window.reject();
        }
        // Back as shown, in row order; the line without ":" is gone.
        QCOMPARE(ClipboardPosts(state.ClipboardLines), (std::vector<std::string> { withNfo, ownGroup }));
    }

    // Titles read as the main list reads them: UTF-8 when valid, else cp1252.
    void titlesDecodeAsInTheMainList()
    {
        ProgramState state;
        state.ServerTime = kServerTime;
        EmptyClipboard(state.ClipboardLines);
        // The first title is valid UTF-8 for é. The second holds bytes that are not valid UTF-8,
        // so the whole title decodes as cp1252, giving é and the euro sign.
        AddToClipboard(state.ClipboardLines, Line(1, "Caf\xC3\xA9", kServerSeconds, "|"));
        AddToClipboard(state.ClipboardLines, Line(2, "Caf\xE9 \x80", kServerSeconds, "|"));
        ImageList images;
        images.LoadResources();
        frmClipboard window(state, &images, nullptr);
        QCOMPARE(window.lvClipboard->topLevelItem(0)->text(0), QString::fromUtf8("Caf\u00e9"));
        QCOMPARE(window.lvClipboard->topLevelItem(1)->text(0), QString::fromUtf8("Caf\u00e9 \u20ac"));
        window.reject();
    }

    void anEmptyClipboardStaysEmpty()
    {
        ProgramState state;
        state.ServerTime = kServerTime;
        EmptyClipboard(state.ClipboardLines);
        {
            // A null image list is passed, and with no rows nothing needs an icon.
            frmClipboard window(state, nullptr, nullptr);
            QCOMPARE(window.lvClipboard->topLevelItemCount(), 0);
            window.accept();
        }
        // An emptied clipboard is a single empty line, and accepting an empty dialog leaves it
        // that way.
        QCOMPARE(state.ClipboardLines, std::vector<std::string> { "" });
    }

    void nfoDoubleClickReachesTheHook()
    {
        ProgramState state;
        state.ServerTime = kServerTime;
        EmptyClipboard(state.ClipboardLines);
        AddToClipboard(state.ClipboardLines, Line(3, "Has Nfo", kServerSeconds, "||1:grp"));
        ImageList images;
        images.LoadResources();
        frmClipboard window(state, &images, nullptr);
        std::vector<std::string> asked;
        // The viewNfo hook receives the record of the row whose Nfo column (column 3) is
        // double-clicked. Here that gives post id "73" from Line(3, …).
        window.viewNfo = [&asked](const clsNzbListItems& record) { asked.push_back(record.RemotePostId); };
        emit window.lvClipboard->itemDoubleClicked(window.lvClipboard->topLevelItem(0), 3);
        QCOMPARE(asked, std::vector<std::string> { "73" });
    }
};

QTEST_MAIN(frmClipboardTest)
#include "frmClipboard_test.moc"
