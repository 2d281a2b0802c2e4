/*
 * Runs the Nzb customiser window against a generated category served locally by RunningStandin.
 * The tests cover what it shows for a post, and how buttons, filter pictures and double clicks
 * check file rows. They also cover exporting checked files, the failure path when the file list
 * cannot be fetched, and the popup's Rar Peek and rename actions. Harness generates the data,
 * starts the server, and builds the CustomiserContext. Post finds a post by its number within the
 * first category and packs it as the main list would pass it. Widget helpers match object names
 * and the "Index" property, and CheckedRows reads column 0's check state from the model.
 */
#include "nzb/ui/frmCustomiser.h"

#include "app/ProgramShell.h"
#include "service/CurlEngine.h"
#include "service/ui/frmListView.h"

#include "DataStore.h"
#include "Generator.h"
#include "PostModel.h"
#include "support/Standin.h"
#include "support/TempDir.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <memory>

using namespace quillon;
namespace fs = std::filesystem;

namespace {

// A generated category served by the stand-in, and the customiser's surroundings.
struct Harness {
    Harness()
    {
        // One category with 40 posts, 40 big posts and 5 updates. The server starts only after
        // Generate has written the data it serves.
        standin::GenerateOptions options;
        options.categories = 1;
        options.bigPosts = 40;
        options.posts = 40;
        options.updates = 5;
        standin::Generate(data.path(), options);
        standin = std::make_unique<test::RunningStandin>(data.path());
        runtime = DefaultRuntime();
        // The store's folders must exist before export writes into TmpDir.
        store.CreateFolders();
    }

    // The post with number `number` of the category, as "View Files" takes it from the list.
    std::pair<CustomiserPost, standin::Post> Post(std::int64_t number)
    {
        standin::DataStore source(data.path());
        const standin::Category& category = source.Categories().front();
        // Remote ids are taken as consecutive from FirstRemoteId, so number 1 is the first post.
        // Numbers are expected to lie within the generated posts.
        const standin::Post post = *source.FindPost(category.FirstRemoteId() + number - 1);
        CustomiserPost chosen;
        chosen.RemoteId = std::to_string(post.remoteId);
        chosen.RemoteGroupName = category.RemoteName();
        // The fields are, in order: the post's Unix date, post id, group, save path and title.
        chosen.nzb = NzbPost { std::to_string(post.date), std::to_string(post.postId), category.RemoteName(),
            post.savePath, post.title };
        return { chosen, post };
    }

    CustomiserContext Context()
    {
        // Designated initialisers must follow CustomiserContext's member order. openDocument
        // records paths instead of opening anything, and the export test reads them.
        CustomiserContext context { .service = ServiceContext { runtime, standin->Host(), "KEY", store },
            .shell = shell,
            .random = random,
            .adminQueue = &queue,
            .renameTarget = {},
            .mainWindow = nullptr,
            .rarPeek = {},
            .openDocument = [this](const std::string& path) { opened.push_back(path); } };
        return context;
    }

    // Generated data and the local store use separate folders, so written documents stay apart
    // from the served files.
    test::TempDir data;
    test::TempDir folder;
    LocalStore store { folder.path() };
    // Held by pointer because the server can only start in the constructor body, after Generate.
    std::unique_ptr<test::RunningStandin> standin;
    Runtime runtime;
    MessageRecorder shell;
    RandomSequence random;
    RecordingAdminQueue queue;
    std::vector<std::string> opened;
};

// Only pictures visible within the window count. They are sorted by "Index" so that front is the
// select-all picture and back is the clear picture.
std::vector<QLabel*> Pictures(QWidget& window)
{
    std::vector<QLabel*> pictures;
    for (QLabel* label : window.findChildren<QLabel*>("picImageFilter"))
        if (label->isVisibleTo(&window))
            pictures.push_back(label);
    std::sort(pictures.begin(), pictures.end(),
        [](QLabel* a, QLabel* b) { return a->property("Index").toInt() < b->property("Index").toInt(); });
    return pictures;
}

// Returns null when no button carries the index, which fails the caller's checks.
QPushButton* Button(QWidget& window, int index)
{
    for (QPushButton* button : window.findChildren<QPushButton*>("cmdCustomNzbButtons"))
        if (button->property("Index").toInt() == index)
            return button;
    return nullptr;
}

QString Label(QWidget& window, const char* name)
{
    auto* label = window.findChild<QLabel*>(name);
    // A missing label yields placeholder text, so the comparison fails with a readable value
    // rather than dereferencing null.
    return label ? label->text() : QString("<missing %1>").arg(name);
}

std::vector<int> CheckedRows(QTreeView& list)
{
    std::vector<int> rows;
    for (int row = 0; row < list.model()->rowCount(); ++row)
        if (list.model()->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked)
            rows.push_back(row);
    return rows;
}

} // namespace

class frmCustomiserTest : public QObject {
    Q_OBJECT
private slots:
    void showsThePostsFilesPosterDateTotalsAndPictures()
    {
        Harness h;
        const auto [post, source] = h.Post(3);
        std::unique_ptr<frmCustomiser> window(ShowPostCustomiser(post, h.Context()));
        QVERIFY(window);
        // With WA_DeleteOnClose off, closing never deletes the window, so the unique_ptr stays its
        // only owner.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        QCOMPARE(window->windowTitle(), QString("Nzb Customiser"));
        QVERIFY(window->isVisible());
        auto* list = window->findChild<QTreeView*>("lvCustomMaker");
        QVERIFY(list);
        const std::vector<standin::PostFile> files = standin::Files(source);
        // One list row per file of the source post, and none is checked on opening.
        QCOMPARE(list->model()->rowCount(), static_cast<int>(files.size()));
        QCOMPARE(list->model()->headerData(0, Qt::Horizontal).toString(), QString("File Name"));
        QCOMPARE(list->model()->headerData(1, Qt::Horizontal).toString(), QString("Size"));
        QVERIFY(!list->model()->index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
        QVERIFY(CheckedRows(*list).empty());

        QCOMPARE(Label(*window, "lblPoster"), QString::fromStdString(source.poster));
        // The date label is UnixToPCDate applied to the post's Unix date.
        QCOMPARE(Label(*window, "lblUsenetDate"), QString::fromStdString(UnixToPCDate(source.date).Text()));
        QVERIFY(!Label(*window, "lblTotalDataSize").isEmpty());
        QVERIFY(!Label(*window, "lblTotalParSize").isEmpty());

        const std::vector<QLabel*> pictures = Pictures(*window);
        const std::string& kinds = window->Customiser().KindList();
        // KindList separates kinds with "|", so n separators give n + 1 pictures, ending with the
        // clear picture.
        QCOMPARE(pictures.size(), static_cast<std::size_t>(std::count(kinds.begin(), kinds.end(), '|') + 1));
        QCOMPARE(pictures.front()->toolTip(), QString("Double Click To Select All"));
        QCOMPARE(pictures.back()->toolTip(), QString("Click To Clear Selections"));
        QCOMPARE(pictures.back()->property("Tag").toString(), QString("clear"));
        QCOMPARE(pictures.back()->property("Image").toInt(), 147);
        QVERIFY(!pictures.front()->pixmap().isNull());

        // Button index 3 is Export, which stays disabled until a row is checked.
        QPushButton* exportButton = Button(*window, 3);
        QVERIFY(exportButton);
        QCOMPARE(exportButton->text(), QString("Export"));
        QCOMPARE(exportButton->toolTip(), QString("Export To Windows Default Nzb Handler"));
        QVERIFY(!exportButton->isEnabled());
        // Buttons 0 and 1 share a width and sit edge to edge.
        QCOMPARE(Button(*window, 0)->width(), Button(*window, 1)->width());
        QCOMPARE(Button(*window, 1)->x(), Button(*window, 0)->x() + Button(*window, 0)->width());
    }

    void buttonsPicturesAndDoubleClicksCheckRows()
    {
        Harness h;
        std::unique_ptr<frmCustomiser> window(ShowPostCustomiser(h.Post(5).first, h.Context()));
        QVERIFY(window);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        // Waiting for exposure lets the simulated mouse events reach the widgets.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        auto* list = window->findChild<QTreeView*>("lvCustomMaker");
        const int rows = list->model()->rowCount();

        // Button 0 checks every row and button 2 unchecks them all. The totals become empty text
        // rather than zero, and Export is enabled only while something is checked.
        QTest::mouseClick(Button(*window, 0), Qt::LeftButton);
        QCOMPARE(static_cast<int>(CheckedRows(*list).size()), rows);
        QCOMPARE(Label(*window, "lblCustomTotalFiles"), QString::number(rows));
        QVERIFY(Button(*window, 3)->isEnabled());
        QTest::mouseClick(Button(*window, 2), Qt::LeftButton);
        QVERIFY(CheckedRows(*list).empty());
        QCOMPARE(Label(*window, "lblCustomTotalFiles"), QString());
        QCOMPARE(Label(*window, "lblCustomFileSize"), QString());
        QVERIFY(!Button(*window, 3)->isEnabled());

        // Each picture click checks exactly the rows whose iconid equals its Tag and unchecks the
        // rest, replacing the previous selection. The clear picture's tag "clear" matches no
        // number, so nothing ends up checked.
        for (QLabel* picture : Pictures(*window)) {
            QTest::mouseClick(picture, Qt::LeftButton);
            const QString tag = picture->property("Tag").toString();
            for (int row = 0; row < rows; ++row) {
                const bool checked = list->model()->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
                QCOMPARE(
                    checked, QString::number(window->Customiser().Row(static_cast<std::size_t>(row)).iconid) == tag);
            }
        }
        QVERIFY2(CheckedRows(*list).empty(), "the last picture clears");

        const QRect second = list->visualRect(list->model()->index(1, 0));
        // A double click arrives after the first click of the pair.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second.center());
        // The double click checks row 1 and makes it current.
        QCOMPARE(CheckedRows(*list), std::vector<int> { 1 });
        QCOMPARE(list->currentIndex().row(), 1);
        // Checking through the model also moves the current index to that row, and the file total
        // becomes 2.
        QVERIFY(list->model()->setData(list->model()->index(2, 0), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(Label(*window, "lblCustomTotalFiles"), QString("2"));
        QCOMPARE(list->currentIndex().row(), 2);
    }

    void exportWritesTheCustomDocumentAndOpensIt()
    {
        Harness h;
        const auto [post, source] = h.Post(7);
        std::unique_ptr<frmCustomiser> window(ShowPostCustomiser(post, h.Context()));
        QVERIFY(window);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        auto* list = window->findChild<QTreeView*>("lvCustomMaker");
        // Rows 0 and 2 are checked before Export is clicked.
        list->model()->setData(list->model()->index(0, 0), Qt::Checked, Qt::CheckStateRole);
        list->model()->setData(list->model()->index(2, 0), Qt::Checked, Qt::CheckStateRole);
        QTest::mouseClick(Button(*window, 3), Qt::LeftButton);
        // Export writes into the store's TmpDir, naming the file after the post title plus " (C)",
        // and passes that path to openDocument.
        const fs::path written = h.store.TmpDir() / (source.title + " (C).Nzb");
        QCOMPARE(h.opened, std::vector<std::string> { written.string() });
        const std::string document = test::ReadBytes(written);
        std::size_t entries = 0;
        for (std::size_t at = document.find("<file "); at != std::string::npos; at = document.find("<file ", at + 1))
            ++entries;
        QCOMPARE(entries, std::size_t { 3 }); // entries 1 and 3, and the marker
        // After a successful export the checks are cleared, Export is disabled again, and no
        // message is shown.
        QVERIFY(CheckedRows(*list).empty());
        QVERIFY(!Button(*window, 3)->isEnabled());
        QVERIFY(h.shell.Messages().empty());
    }

    void aFailedListShowsTheMessageAndNoWindow()
    {
        Harness h;
        (*h.standin)
            ->InjectFault("/vantor/FetchList.php", standin::Fault { standin::FaultKind::ServerErrorPage, 0, 1 });
        // A failed list yields no window and exactly one information message with the fixed text.
        QVERIFY(!ShowPostCustomiser(h.Post(2).first, h.Context()));
        QCOMPARE(h.shell.Messages().size(), std::size_t { 1 });
        QCOMPARE(h.shell.Messages()[0].text, std::string("Error Retrieving a file List."));
        QCOMPARE(h.shell.Messages()[0].icon, MessageIcon::Information);
        // With no post at all, no window is created either.
        QVERIFY(!ShowPostCustomiser(std::nullopt, h.Context()));
    }

    void popupOffersRarPeekAndOpensTheRenameWindow()
    {
        Harness h;
        std::unique_ptr<frmCustomiser> window(ShowPostCustomiser(h.Post(4).first, h.Context()));
        QVERIFY(window);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        auto* list = window->findChild<QTreeView*>("lvCustomMaker");
        auto* rarPeek = window->findChild<QAction*>("mnuRarPeek");
        QVERIFY(rarPeek);
        QCOMPARE(rarPeek->text(), QString("Rar Peek"));
        int archive = -1;
        int other = -1;
        // Keeps the last row whose iconid is 17 and the last row of any other kind, and both must
        // exist in post 4.
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const int kind = window->Customiser().Row(static_cast<std::size_t>(row)).iconid;
            (kind == 17 ? archive : other) = row;
        }
        QVERIFY(archive >= 0 && other >= 0);
        for (const auto& [row, enabled] : { std::pair { archive, true }, std::pair { other, false } }) {
            list->setCurrentIndex(list->model()->index(row, 0));
            // A mouse release on the current row drives the menu update. Rar Peek must be enabled
            // only for the iconid 17 row.
            QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->currentIndex()).center());
            QCOMPARE(rarPeek->isEnabled(), enabled);
        }

        auto* rename = window->findChild<QAction*>("mnuRenameFromFilename");
        QVERIFY(rename);
        list->setCurrentIndex(list->model()->index(archive, 0));
        // Triggering rename opens a window titled with the current row's text, with word labels
        // already filled from it.
        rename->trigger();
        frmListView* renameWindow = window->RenameWindow();
        QVERIFY(renameWindow);
        const QString rowText = list->model()->index(archive, 0).data().toString();
        QCOMPARE(renameWindow->windowTitle(), "Rename Title : " + rowText);
        QVERIFY(!renameWindow->State().Labels().empty());
        QVERIFY(!renameWindow->findChildren<QLabel*>("lblWord").isEmpty());
        renameWindow->close();
        // The closed rename window is deleted through a posted DeferredDelete. Flushing that event
        // lets RenameWindow report null afterwards.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!window->RenameWindow());
    }
};

QTEST_MAIN(frmCustomiserTest)
#include "frmCustomiser_test.moc"
