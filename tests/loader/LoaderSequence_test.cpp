#include "LoaderFixture.h"
#include "base/IniFiles.h"
#include "loader/LoaderSequence.h"
#include "loader/StartProgram.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace quillon {
namespace {
namespace fs = std::filesystem;

// Records what the sequence shows, each status with the clock's tick when it appeared.
class RecordingWindow final : public LoaderWindow {
public:
    // The clock is held by reference, so it must outlive the window; in the fixture it is the base
    // class's clock, which is built before this member.
    explicit RecordingWindow(test::FakeClock& clock)
        : clock_(clock)
    {
    }
    void Centre() override { events.push_back("centre"); }
    void ShowStatus(std::string_view text) override
    {
        // The tick stamp, for example "status Starting Quillon @2000", lets a test read each wait
        // as the difference between two consecutive stamps.
        events.push_back("status " + std::string(text) + " @" + std::to_string(clock_.TickMs()));
    }
    void ShowMessage(std::string_view text) override { events.push_back("message " + std::string(text)); }
    void Hide() override { events.push_back("hide"); }

    std::vector<std::string> events;

private:
    test::FakeClock& clock_;
};

class LoaderSequenceTest : public test::LoaderFixture {
protected:
    LoaderSequenceTest()
    {
        // The flag is read through this on each call, so a test can set mainWindowOpen_ after the
        // fixture is built.
        system_.mainWindowOpen = [this] { return mainWindowOpen_; };
        // Returning an empty string reports success; StartDetached's non-empty text reports a
        // failure.
        system_.startProgram = [this](const fs::path& program, std::string_view argument, const fs::path& folder) {
            started_.push_back(CommandLineOf(program, argument) + " in " + folder.string());
            return std::string();
        };
        // cVersion 1 with the old program installed means an update is due only when the served
        // version differs from 1.
        EstablishSettingsFile(Ini(), "cVersion", "1");
        WriteSetting(kApplicationSection, "ServiceHost", standin_.Host(), Ini());
        WriteSetting(kApplicationSection, "InternetProbeUrl", "http://" + standin_.Host() + "/home", Ini());
        InstallOldProgram();
    }

    fs::path Ini() const { return folder_ / "Control.ini"; }
    LoaderEnd Run() { return RunLoader(folder_.path(), runtime_, window_, system_); }

    RecordingWindow window_ { clock_ };
    LoaderSystem system_;
    bool mainWindowOpen_ = false;
    std::vector<std::string> started_;
};

// The stamps 0, 1000, 1500 and 2000 show a 1000 ms wait after the login text and 500 ms after each
// later text. The last 500 ms after "Starting Quillon" brings Slept to 1000 + 500 + 500 + 500 =
// 2500. One isAvaliable request and no /home request show that the probe runs only after a failed
// service test.
TEST_F(LoaderSequenceTest, StatusTextsWaitsAndTheStartOfQuillon)
{
    ServeVersion("1");
    EXPECT_EQ(Run(), LoaderEnd::Started);
    const std::vector<std::string> expected {
        "centre",
        "status Logging In To Server. @0",
        "status Checking Depdencies @1000",
        "status Checking For Program Update @1500",
        "status Starting Quillon @2000",
        "hide",
    };
    EXPECT_EQ(window_.events, expected);
    EXPECT_EQ(clock_.Slept(), 2500);
    ASSERT_EQ(started_.size(), 1u);
    EXPECT_EQ(started_[0], (folder_ / "Quillon").string() + " StartUp in " + folder_.path().string());
    EXPECT_EQ(Requests("/isAvaliable.php"), 1u);
    EXPECT_EQ(Requests("/home"), 0u);
}

// Served 3 against cVersion 1 makes the update run. Its status adds another 500 ms, so "Starting
// Quillon" moves to 2500. Afterwards cVersion holds the served text, the program is the tiny
// program, and the adverts archive has been fetched.
TEST_F(LoaderSequenceTest, UpdateAndAdvertsRunBetweenTheirStatusTexts)
{
    ServeVersion("3");
    EXPECT_EQ(Run(), LoaderEnd::Started);
    EXPECT_EQ(window_.events[3], "status Checking For Program Update @1500");
    EXPECT_EQ(window_.events[4], "status Updating Software, Please Wait @2000");
    EXPECT_EQ(window_.events[5], "status Starting Quillon @2500");
    EXPECT_EQ(ReadCVersion(Ini()), "3");
    EXPECT_EQ(test::ReadBytes(folder_ / "Quillon"), test::TinyProgram());
    EXPECT_TRUE(fs::exists(folder_ / "Adds.zip"));
    EXPECT_EQ(started_.size(), 1u);
}

// With the main window open, the loader returns before it shows anything or contacts the service.
TEST_F(LoaderSequenceTest, RunningMainWindowEndsTheLoaderSilently)
{
    mainWindowOpen_ = true;
    EXPECT_EQ(Run(), LoaderEnd::AlreadyRunning);
    EXPECT_TRUE(window_.events.empty());
    EXPECT_TRUE(standin_->Log().empty());
    EXPECT_TRUE(started_.empty());
}

// Each case yields three events: centre, the login status, then the message. Replies "yes" and
// "Yes\r\n" fail the service test, but the internet still answers, so the end is
// ServiceUnreachable. NoInternet comes only when both the service and the probe fail.
TEST_F(LoaderSequenceTest, ServiceTestChoosesItsMessage)
{
    struct Case {
        const char* what;
        std::string reply; // "" with refuse: nothing listens
        bool serviceDown;
        bool internetDown;
        LoaderEnd end;
        std::string_view message;
    };
    const Case cases[] = {
        { "lower-case yes", "yes", false, false, LoaderEnd::ServiceUnreachable, kServerUnreachable },
        { "yes and a line break", "Yes\r\n", false, false, LoaderEnd::ServiceUnreachable, kServerUnreachable },
        { "service down, internet up", "", true, false, LoaderEnd::ServiceUnreachable, kServerUnreachable },
        { "neither answers", "", true, true, LoaderEnd::NoInternet, kNoInternet },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window_.events.clear();
        // In the cases where the service is down, this route is never reached.
        standin_->RouteAny("/isAvaliable.php", [&c](const standin::Request&) { return standin::Reply { c.reply }; });
        // Port 1 on loopback: nothing listens there, the connection is refused at once.
        WriteSetting(kApplicationSection, "ServiceHost", c.serviceDown ? "127.0.0.1:1" : standin_.Host(), Ini());
        WriteSetting(kApplicationSection, "InternetProbeUrl",
            c.internetDown ? "http://127.0.0.1:1/" : "http://" + standin_.Host() + "/home", Ini());
        EXPECT_EQ(Run(), c.end);
        ASSERT_EQ(window_.events.size(), 3u);
        EXPECT_EQ(window_.events[2], "message " + std::string(c.message));
        EXPECT_TRUE(started_.empty());
    }
}

TEST_F(LoaderSequenceTest, MissingProgramIsNamedInTheMessage)
{
    ServeVersion("1");
    fs::remove(folder_ / "Quillon");
    EXPECT_EQ(Run(), LoaderEnd::ProgramMissing);
    EXPECT_EQ(window_.events.back(),
        "message Quillon cannot be started: the program file \"" + (folder_ / "Quillon").string() + "\" is missing.");
    EXPECT_TRUE(started_.empty());
}

// The backup is restored even though the run ends AlreadyRunning, so recovery happens before the
// main-window check.
TEST_F(LoaderSequenceTest, BackupOfACutShortUpdateComesBackBeforeAnythingElse)
{
    ServeVersion("1");
    fs::rename(folder_ / "Quillon", folder_ / "Quillon_bak");
    mainWindowOpen_ = true;
    EXPECT_EQ(Run(), LoaderEnd::AlreadyRunning);
    // The literal is split so that the hex escape \x7f does not swallow the following hex digit E.
    EXPECT_EQ(test::ReadBytes(folder_ / "Quillon"),
        "\x7f"
        "ELF old program");
    EXPECT_FALSE(fs::exists(folder_ / "Quillon_bak"));
}

TEST_F(LoaderSequenceTest, RealStartRunsTheProgramInItsFolderWithStartUp)
{
    ServeVersion("2");
    system_.startProgram = RealLoaderSystem(folder_.path()).startProgram;
    EXPECT_EQ(Run(), LoaderEnd::Started);
    // The updated program is the small test program: it writes down how it was started.
    const fs::path report = folder_ / "started.txt";
    // The started program writes its current_path, so the expected text uses the folder's
    // canonical form in case the temporary path passes through a symlink.
    const std::string expected = fs::canonical(folder_.path()).string() + "\nStartUp\n";
    std::string written;
    // Polls for up to 500 × 10 ms = 5 s, because the program runs detached and the loader does not
    // wait for it.
    for (int i = 0; i < 500 && written != expected; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (fs::exists(report))
            written = test::ReadBytes(report);
    }
    EXPECT_EQ(written, expected);
}

TEST(StartDetached, ReportsAProgramThatCannotRun)
{
    test::TempDir folder;
    // A non-empty result is the error text. Both a missing file and a file without execute
    // permission fail.
    EXPECT_NE(StartDetached(folder / "nothing-here", "StartUp", folder.path()), "");
    test::WriteBytes(folder / "not-executable", "text");
    EXPECT_NE(StartDetached(folder / "not-executable", "StartUp", folder.path()), "");
}

} // namespace
} // namespace quillon
