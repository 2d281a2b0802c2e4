// The loader's window against the stand-in: its caption and label, the status texts it paints,
// the message box of a failed service test, and where it sits on the screen.
#include "app/ProgramShell.h"
#include "base/IniFiles.h"
#include "loader/ui/frmLoader.h"
#include "service/CurlEngine.h"
#include "support/FakeClock.h"
#include "support/Standin.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QtTest>

#include <filesystem>
#include <string>
#include <vector>

using namespace quillon;
namespace fs = std::filesystem;

// A QtTest driver for frmLoader. Each slot builds its own window on a MessageRecorder shell, so
// messages are recorded rather than shown.
class frmLoaderTest : public QObject {
    Q_OBJECT

private:
    struct Setup {
        test::TempDir folder;
        test::RunningStandin standin;
        test::FakeClock clock;
        Runtime runtime;
        LoaderSystem system;
        std::vector<std::string> started;

        // cVersion 0 reads as 0, which switches the update off, and a non-empty Adds skips the
        // adverts. The stub program file exists only so the run can reach "Starting Quillon".
        Setup()
        {
            const fs::path ini = folder / "Control.ini";
            EstablishSettingsFile(ini, "cVersion", "0");
            WriteSetting(kApplicationSection, "ServiceHost", standin.Host(), ini);
            WriteSetting(kApplicationSection, "Adds", "1", ini);
            test::WriteBytes(folder / "Quillon",
                "\x7f"
                "ELF");
            runtime.clock = &clock;
            runtime.http = &DefaultHttpEngine();
            // Processing Qt events during the loader's waits lets the label repaint.
            runtime.pumpEvents = [] { QCoreApplication::processEvents(); };
            system.mainWindowOpen = [] { return false; };
            // Records the program and argument instead of launching anything.
            system.startProgram = [this](const fs::path& program, std::string_view argument, const fs::path&) {
                started.push_back(program.string() + " " + std::string(argument));
                return std::string();
            };
        }
    };

private slots:
    void captionAndLabel()
    {
        MessageRecorder shell;
        frmLoader window(shell);
        // The caption is 28 spaces followed by "Quillon".
        QCOMPARE(window.windowTitle(), QString(28, ' ') + "Quillon");
        QVERIFY(window.findChild<QLabel*>("lblStatus"));
    }

    void paintsEveryStatusAndStartsQuillon()
    {
        Setup setup;
        MessageRecorder shell;
        frmLoader window(shell);
        auto* label = window.findChild<QLabel*>("lblStatus");
        QStringList shown;
        // Each text must be on screen when the wait after it begins.
        setup.runtime.pumpEvents = [&] {
            if (shown.isEmpty() || shown.back() != label->text()) {
                QVERIFY(window.isVisible());
                shown << label->text();
            }
        };
        QCOMPARE(window.Load(setup.folder.path(), setup.runtime, setup.system), LoaderEnd::Started);
        QCOMPARE(shown,
            QStringList(
                { "Logging In To Server.", "Checking Depdencies", "Checking For Program Update", "Starting Quillon" }));
        // After a successful run, the window is hidden and no message was shown.
        QVERIFY(!window.isVisible());
        QVERIFY(shell.Messages().empty());
        QCOMPARE(setup.started.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(setup.started[0]),
            QString::fromStdString((setup.folder / "Quillon").string() + " StartUp"));
    }

    void serviceFailureShowsOneInformationMessage()
    {
        Setup setup;
        setup.standin->RouteAny("/isAvaliable.php", [](const standin::Request&) { return standin::Reply { "No" }; });
        WriteSetting(kApplicationSection, "InternetProbeUrl", "http://" + setup.standin.Host() + "/",
            setup.folder / "Control.ini");
        MessageRecorder shell;
        frmLoader window(shell);
        QCOMPARE(window.Load(setup.folder.path(), setup.runtime, setup.system), LoaderEnd::ServiceUnreachable);
        QCOMPARE(shell.Messages().size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(shell.Messages()[0].text),
            QString("Unable To Contact Server, Please Wait a few minutes and try again."));
        QVERIFY(shell.Messages()[0].icon == MessageIcon::Information);
        QVERIFY(setup.started.empty());
        QVERIFY(!window.isVisible());
    }

    void centredOnTheScreen()
    {
        MessageRecorder shell;
        frmLoader window(shell);
        window.Centre();
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Centring uses integer division of the leftover width and height.
        QCOMPARE(window.x(), (screen.width() - window.width()) / 2);
        QCOMPARE(window.y(), (screen.height() - window.height()) / 2);
    }
};

QTEST_MAIN(frmLoaderTest)
#include "frmLoader_test.moc"
