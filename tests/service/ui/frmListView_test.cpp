/*
 * Drives the list-view window through its public calls and through simulated mouse and key input,
 * then checks the widgets it finds by object name. Each test builds the window around a
 * RecordingAdminQueue, an optional RenameTarget and a starting name. It then feeds in a file
 * listing or a string of words and reads back the title box, the file tree, the word labels and
 * the queue's recorded entries. Word labels share the object name lblWord and are told apart only
 * by their Index property, which is how the Word helper finds them.
 */
#include "service/ui/frmListView.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace quillon;

namespace {

// Returns the lblWord label whose Index property equals index, or nullptr when none matches.
// findChildren searches recursively, so labels nested at any depth under the window are
// candidates.
QLabel* Word(QWidget& window, int index)
{
    for (QLabel* label : window.findChildren<QLabel*>("lblWord"))
        if (label->property("Index").toInt() == index)
            return label;
    return nullptr;
}

} // namespace

class frmListViewTest : public QObject {
    Q_OBJECT
private slots:
    void aPeekListingFillsTheFilesTheTitleAndTheWords()
    {
        RecordingAdminQueue queue;
        // The third argument is the starting name: its dots become spaces and each word gets a
        // capital, so "first.row.rar" is expected to show as "First Row Rar".
        frmListView window(queue, {}, "first.row.rar");
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* title = window.findChild<QLineEdit*>("txtNewName");
        QVERIFY(title);
        QCOMPARE(title->text(), QString("First Row Rar"));
        QVERIFY(title->isEnabled());
        window.SetCaption("View : Some.Movie.2009.part01.rar");
        QCOMPARE(window.windowTitle(), QString("View : Some.Movie.2009.part01.rar"));
        // Entries are separated by '|' and each splits at "-@-" into a path and a byte size. The
        // two identical movie entries are expected to yield a single row, hence a count of 2, and
        // 1048576 bytes (1024 * 1024) is expected to show as "1.00 MB".
        window.FillListView(
            "Some.Movie.2009\\movie.mkv-@-1048576|Some.Movie.2009\\movie.mkv-@-1048576|notes.nfo-@-20|");
        auto* files = window.findChild<QTreeWidget*>("lvCustomMaker");
        QCOMPARE(files->topLevelItemCount(), 2);
        QCOMPARE(files->topLevelItem(0)->text(1), QString("1.00 MB"));
        QVERIFY(files->selectedItems().isEmpty());
        // With no row selected, the expected title matches the folder part of the first entry,
        // "Some.Movie.2009", rather than its file name.
        QCOMPARE(title->text(), QString("Some Movie 2009"));
        QVERIFY(window.findChild<QPushButton*>("cmdRename")->isEnabled());
        QCOMPARE(window.State().Labels().size(), std::size_t { 5 });
        QCOMPARE(Word(window, 4)->text(), QString("rar"));

        // The row is made current and then clicked at the centre of its visual rectangle on the
        // viewport, as a user would click it. After that, the title is expected to follow the
        // clicked row's name, "notes.nfo".
        files->setCurrentItem(files->topLevelItem(1));
        QTest::mouseClick(
            files->viewport(), Qt::LeftButton, {}, files->visualItemRect(files->topLevelItem(1)).center());
        QCOMPARE(title->text(), QString("Notes Nfo"));
    }

    void markedWordsMakeTheTitleAndTypingFollowsTheRule()
    {
        RecordingAdminQueue queue;
        frmListView window(queue, {}, "");
        window.show();
        window.FillPictureBox("alpha beta gamma delta");
        auto* title = window.findChild<QLineEdit*>("txtNewName");
        // The clicks come in the order 2, 0, 3, yet the expected title lists the words in index
        // order (alpha 0, gamma 2, delta 3). Marking a word therefore adds it to a set and does
        // not record click order.
        for (int index : { 2, 0, 3 })
            QTest::mouseClick(Word(window, index), Qt::LeftButton);
        QCOMPARE(title->text(), QString("Alpha Gamma Delta"));
        // A marked label shows a box frame, and an unmarked label has none.
        QCOMPARE(Word(window, 2)->frameShape(), QFrame::Box);
        QCOMPARE(Word(window, 1)->frameShape(), QFrame::NoFrame);
        // Clicking the same labels a second time unmarks them. With no word marked, the title
        // empties and the box is disabled.
        for (int index : { 2, 0, 3 })
            QTest::mouseClick(Word(window, index), Qt::LeftButton);
        QCOMPARE(title->text(), QString());
        QVERIFY(!title->isEnabled());

        // Typed text follows the same rule as the starting name: dots and underscores become
        // spaces and each word gets a capital, so "my.movie_name" becomes "My Movie Name".
        title->setEnabled(true);
        title->setFocus();
        QTest::keyClicks(title, "my.movie_name");
        QCOMPARE(title->text(), QString("My Movie Name"));
    }

    void tenWordsMakeTwoRowsOfLabels()
    {
        RecordingAdminQueue queue;
        frmListView window(queue, {}, "");
        // Ten words are expected to lay out as six labels on the first row and four on the second.
        // Each second-row label sits directly under the label six places before it.
        window.FillPictureBox("a1 b2 c3 d4 e5 f6 g7 h8 i9 j10");
        QCOMPARE(window.findChildren<QLabel*>("lblWord").size(), 10);
        for (int i = 1; i < 6; ++i) {
            QCOMPARE(Word(window, i)->y(), Word(window, 0)->y());
            // Each label starts at or past the right edge of the label before it, so labels on a
            // row never overlap.
            QVERIFY(Word(window, i)->x() >= Word(window, i - 1)->x() + Word(window, i - 1)->width());
        }
        for (int i = 6; i < 10; ++i) {
            QCOMPARE(Word(window, i)->x(), Word(window, i - 6)->x());
            QVERIFY(Word(window, i)->y() >= Word(window, i - 6)->y() + Word(window, i - 6)->height());
        }
    }

    void renameQueuesTheTitleAndShowsIt()
    {
        RecordingAdminQueue queue;
        std::vector<std::string> shown;
        // RenameTarget supplies the selected post through selectedPost and receives the new title
        // through showNewTitle. Here the test records each title passed to showNewTitle.
        RenameTarget target;
        target.selectedPost = [] {
            clsNzbListItems post;
            post.RemoteId = "5";
            post.RemoteGroupName = "alt__binaries__x";
            post.RemotePostId = "1005";
            return std::optional<clsNzbListItems>(post);
        };
        target.showNewTitle = [&shown](const std::string& title) { shown.push_back(title); };
        frmListView window(queue, target, "the.film (2001).mkv");
        QTest::mouseClick(window.findChild<QPushButton*>("cmdRename"), Qt::LeftButton);
        // The queued entry is "UpdateTitle:" followed by RemoteId, RemoteGroupName, the new title
        // and RemotePostId, joined by '|'. The name "the.film (2001).mkv" loses its parentheses
        // and dots and becomes "The Film 2001 Mkv".
        QCOMPARE(queue.Infos(), std::vector<std::string> { "UpdateTitle:5|alt__binaries__x|The Film 2001 Mkv|1005" });
        QCOMPARE(shown, std::vector<std::string> { "The Film 2001 Mkv" });
        // After a rename, the title box is cleared and the rename button is disabled.
        QCOMPARE(window.findChild<QLineEdit*>("txtNewName")->text(), QString());
        QVERIFY(!window.findChild<QPushButton*>("cmdRename")->isEnabled());
    }
};

// Generates main, which creates the application object the widgets need and runs every private
// slot as a test.
QTEST_MAIN(frmListViewTest)
#include "frmListView_test.moc"
