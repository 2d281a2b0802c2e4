/*
 * Qt tests of the title-filter window. The window reads tFilters.txt from its LocalStore folder
 * and lists only lines of three or more characters in one column. It adds a filter from the text
 * box by button or by Enter, and removes the selected filter on double click. After each change
 * and on close, it writes the list back as CRLF-ended lines. A failed save goes to
 * reportSaveError, and the filter stays in the list.
 */
#include "filter/ui/frmTitleFilters.h"

#include "support/TempDir.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace quillon {

class frmTitleFiltersTest : public QObject {
    Q_OBJECT

    QStringList Shown(const frmTitleFilters& window)
    {
        QStringList texts;
        // Reads column 0 of each top-level item, so the result matches the on-screen order.
        for (int i = 0; i < window.lvGlobalFilters->topLevelItemCount(); ++i)
            texts << window.lvGlobalFilters->topLevelItem(i)->text(0);
        return texts;
    }

    // The single click first selects the row, because the double click acts on the selected
    // filter. The item rectangle is in viewport coordinates, so the clicks go to the viewport.
    void DoubleClickRow(frmTitleFilters& window, int row)
    {
        QTreeWidget* list = window.lvGlobalFilters;
        const QRect rect = list->visualItemRect(list->topLevelItem(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }

private slots:
    void loadsFileLinesOfThreeOrMoreCharacters()
    {
        test::TempDir dir;
        // "xx" and the empty line are too short to be listed. The last line is read even without a
        // CRLF after it.
        test::WriteBytes(dir / "tFilters.txt", "sample\r\nxx\r\n\r\nsubs");
        frmTitleFilters window { LocalStore(dir.path()) };
        QCOMPARE(window.windowTitle(), QString("  Title Filters"));
        QCOMPARE(window.lvGlobalFilters->headerItem()->text(0), QString("Filter"));
        QCOMPARE(window.lvGlobalFilters->columnCount(), 1);
        QCOMPARE(Shown(window), (QStringList { "sample", "subs" }));
        QCOMPARE(window.lvGlobalFilters->topLevelItem(0)->toolTip(0), QString("Double Click To Remove"));
        QVERIFY(!window.cmdAddTextFilter->isEnabled());
    }

    void missingFileGivesEmptyList()
    {
        test::TempDir dir;
        frmTitleFilters window { LocalStore(dir.path()) };
        QCOMPARE(window.lvGlobalFilters->topLevelItemCount(), 0);
    }

    void addNeedsThreeCharactersAndSavesAtOnce()
    {
        test::TempDir dir;
        test::WriteBytes(dir / "tFilters.txt", "sample\r\nxx\r\n");
        frmTitleFilters window { LocalStore(dir.path()) };
        window.show();
        // The leading blank counts toward the three-character minimum: " a" is only two
        // characters, so the button stays off until "b" is typed.
        QTest::keyClicks(window.txtAddGlobalFilter, " a");
        QVERIFY(!window.cmdAddTextFilter->isEnabled());
        QTest::keyClicks(window.txtAddGlobalFilter, "b");
        QVERIFY(window.cmdAddTextFilter->isEnabled());
        QTest::mouseClick(window.cmdAddTextFilter, Qt::LeftButton);
        QCOMPARE(Shown(window), (QStringList { "sample", " ab" })); // not trimmed
        QVERIFY(window.txtAddGlobalFilter->text().isEmpty());
        QVERIFY(!window.cmdAddTextFilter->isEnabled());
        // Saved from the list: the 2-character line of the hand-edited file is gone.
        QCOMPARE(QString::fromStdString(test::ReadBytes(dir / "tFilters.txt")), QString("sample\r\n ab\r\n"));

        // Duplicates are allowed; Enter adds like the button.
        QTest::keyClicks(window.txtAddGlobalFilter, "sample");
        // Enter adds the text the same way the button does, and duplicates are not rejected.
        QTest::keyClick(window.txtAddGlobalFilter, Qt::Key_Return);
        QCOMPARE(Shown(window), (QStringList { "sample", " ab", "sample" }));
    }

    void doubleClickRemovesTheSelectedFilter()
    {
        test::TempDir dir;
        test::WriteBytes(dir / "tFilters.txt", "german\r\nfrench\r\nsample\r\n");
        frmTitleFilters window { LocalStore(dir.path()) };
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        DoubleClickRow(window, 1);
        QCOMPARE(Shown(window), (QStringList { "german", "sample" }));
        QCOMPARE(QString::fromStdString(test::ReadBytes(dir / "tFilters.txt")), QString("german\r\nsample\r\n"));

        // Nothing selected: a double click on the empty part of the list does nothing.
        window.lvGlobalFilters->clearSelection();
        // With no current item, and the point near the bottom of a viewport that holds only two
        // rows, the double click lands on empty space.
        window.lvGlobalFilters->setCurrentItem(nullptr);
        QTest::mouseDClick(window.lvGlobalFilters->viewport(), Qt::LeftButton, {},
            QPoint(5, window.lvGlobalFilters->viewport()->height() - 5));
        QCOMPARE(Shown(window), (QStringList { "german", "sample" }));
    }

    void closingSavesTheList()
    {
        test::TempDir dir;
        // "ab" is too short to be listed, so closing writes only the listed lines. Each line,
        // including the last, gets a CRLF.
        test::WriteBytes(dir / "tFilters.txt", "german\r\nab\r\nsubs");
        frmTitleFilters window { LocalStore(dir.path()) };
        window.show();
        window.close();
        QCOMPARE(QString::fromStdString(test::ReadBytes(dir / "tFilters.txt")), QString("german\r\nsubs\r\n"));
    }

    void bytesThatAreNotUtf8SurviveASave()
    {
        test::TempDir dir;
        // The first line holds a byte that is not valid UTF-8. After row 1 is removed, that line
        // must be written back byte for byte.
        test::WriteBytes(dir / "tFilters.txt", "caf\xE9\r\nsubs\r\n");
        frmTitleFilters window { LocalStore(dir.path()) };
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        DoubleClickRow(window, 1);
        QCOMPARE(test::ReadBytes(dir / "tFilters.txt"), std::string("caf\xE9\r\n"));
    }

    void failedSaveIsReported()
    {
        test::TempDir dir;
        // A directory at the file's path makes the save fail.
        std::filesystem::create_directory(dir / "tFilters.txt"); // cannot be replaced by a file
        frmTitleFilters window { LocalStore(dir.path()) };
        QStringList reported;
        // Collects messages in the list instead of using the window's own reporting.
        window.reportSaveError = [&](const QString& message) { reported << message; };
        window.show();
        QTest::keyClicks(window.txtAddGlobalFilter, "abc");
        QTest::mouseClick(window.cmdAddTextFilter, Qt::LeftButton);
        QCOMPARE(reported.size(), 1);
        QVERIFY(reported.front().startsWith("Path/File access error"));
        QCOMPARE(Shown(window), QStringList { "abc" }); // the list keeps the filter
    }
};

} // namespace quillon

// Creates the Qt application and runs each private slot as a test.
QTEST_MAIN(quillon::frmTitleFiltersTest)
#include "frmTitleFilters_test.moc"
