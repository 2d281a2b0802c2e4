// "View Files" in the main window: the customiser for the current post, and Rename from it
// reaching back into the main list.
#include "app/ui/MainIndex.h"
#include "app/ui/QtRuntime.h"
#include "app/ui/frmMain.h"
#include "nzb/ui/frmCustomiser.h"
#include "service/ui/frmListView.h"

#include "DataStore.h"
#include "Generator.h"
#include "PostModel.h"
#include "support/MainUi.h"
#include "support/Standin.h"
#include "support/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QtTest>

#include <memory>

using namespace quillon;
using quillon::testing::Ui;
namespace fs = std::filesystem;

namespace {

struct Harness {
    Harness()
    {
        standin::GenerateOptions options;
        options.categories = 1;
        options.bigPosts = 30;
        options.updates = 5;
        standin::Generate(data.path(), options);
        standin = std::make_unique<test::RunningStandin>(data.path());
        const standin::Category category = standin::DataStore(data.path()).Categories().front();
        post = standin::MakePost(options.seed, category, 3);
        const std::string hit = standin::IndexLine(post, category.RemoteName(), true) + "\r\n";
        standin->server().RouteAny(
            "/vantor/GlobalTitleSearch.php", [hit](const standin::Request&) { return standin::Reply { hit }; });
        test::WriteBytes(dir / "Control.ini", "[APPLICATION]\r\nServiceHost=" + standin->Host() + "\r\n");
        state.CommandLine = "StartUp";
        MainWindowOptions windowOptions;
        windowOptions.ticks = TickSource::Manual;
        window = std::make_unique<frmMain>(state, LocalStore(dir.path()), runtime, shell, std::move(windowOptions));
        QVERIFY(window->Load());
        QTest::keyClicks(Ui(*window).txtSearch(), "anything");
        QTest::keyClick(Ui(*window).txtSearch(), Qt::Key_Return);
        QCOMPARE(Ui(*window).lvFiles()->model()->rowCount(), 1);
    }

    frmCustomiser* Customiser() const
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* customiser = qobject_cast<frmCustomiser*>(top); customiser && customiser->isVisible())
                return customiser;
        return nullptr;
    }

    test::TempDir data;
    test::TempDir dir;
    std::unique_ptr<test::RunningStandin> standin;
    standin::Post post;
    ProgramState state;
    MessageRecorder shell;
    Runtime runtime = WindowRuntime();
    std::unique_ptr<frmMain> window;
};

} // namespace

class MainCustomiserTest : public QObject {
    Q_OBJECT
private slots:
    void viewFilesShowsTheCurrentPostAndRenameRetitlesItsRow()
    {
        Harness h;
        frmMain& w = *h.window;
        Ui(w).mnuNzbViewFiles()->trigger();
        QVERIFY2(!h.Customiser(), "no current post, no window");

        QItemSelectionModel* selection = Ui(w).lvFiles()->selectionModel();
        selection->setCurrentIndex(
            Ui(w).lvFiles()->model()->index(0, 0), QItemSelectionModel::SelectCurrent | QItemSelectionModel::Rows);
        Ui(w).mnuNzbViewFiles()->trigger();
        frmCustomiser* customiser = h.Customiser();
        QVERIFY(customiser);
        auto* files = customiser->findChild<QTreeView*>("lvCustomMaker");
        QCOMPARE(files->model()->rowCount(), static_cast<int>(standin::Files(h.post).size()));

        files->setCurrentIndex(files->model()->index(0, 0));
        customiser->findChild<QAction*>("mnuRenameFromFilename")->trigger();
        frmListView* rename = customiser->RenameWindow();
        QVERIFY(rename);
        auto* title = rename->findChild<QLineEdit*>("txtNewName");
        title->setText("a.better_title");
        QTest::mouseClick(rename->findChild<QPushButton*>("cmdRename"), Qt::LeftButton);
        QCOMPARE(std::string(w.Index().Files().Title(0)), std::string("A Better Title"));
        rename->close();
        customiser->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!h.Customiser());
    }
};

QTEST_MAIN(MainCustomiserTest)
#include "MainCustomiser_test.moc"
