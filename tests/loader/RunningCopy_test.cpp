/*
 * Tests running-copy detection against a real X server. PrivateXvfb starts Xvfb on a display it
 * chooses, XClient opens titled windows there, and the tests ask X11TopLevelTitles,
 * AnyTitleContains and MainWindowOpen what they find. The fixture skips when Xvfb is not on PATH
 * and fails when the server reported no display. Further tests cover a display with no server and
 * the folder lock that decides when Wayland is set.
 */
#include "loader/LoaderSequence.h"
#include "loader/RunningCopy.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

extern char** environ;

namespace quillon {
namespace {

// Tries each PATH entry in order, appending "/" and the name, and returns the first that access
// reports as executable; without PATH it searches "/usr/bin:/bin". Clamping npos to the size lets
// the last entry be read.
std::optional<std::string> FindOnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string candidate = folders.substr(start, end - start) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return std::nullopt;
}

// A private X server on a display number it picks itself, stopped with the test.
class PrivateXvfb {
public:
    // -displayfd makes Xvfb pick a free display and write its number to the given descriptor.
    // -nolisten tcp keeps it to local connections. On any failure display_ stays empty.
    PrivateXvfb()
    {
        const std::optional<std::string> xvfb = FindOnPath("Xvfb");
        int fds[2];
        if (!xvfb || ::pipe(fds) != 0)
            return;
        const std::string writeEnd = std::to_string(fds[1]);
        std::string program = *xvfb;
        std::string displayFd = "-displayfd";
        std::string screen = "-screen";
        std::string screenSpec = "0";
        std::string geometry = "640x480x24";
        std::string noTcp = "-nolisten";
        std::string tcp = "tcp";
        std::string fdText = writeEnd;
        char* argv[] = { program.data(), displayFd.data(), fdText.data(), screen.data(), screenSpec.data(),
            geometry.data(), noTcp.data(), tcp.data(), nullptr };
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child closes the read end, and its output goes to /dev/null.
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int error = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (error != 0) {
            // Resetting the pid keeps the destructor from signalling a process that was never
            // started.
            pid_ = 0;
            ::close(fds[0]);
            return;
        }
        // The server writes its display number once it accepts connections.
        std::string number;
        pollfd readable { fds[0], POLLIN, 0 };
        char c = 0;
        // Reads one byte at a time up to the newline, waiting at most 15 s for each byte; a
        // timeout, end of file or error stops the loop with what was read so far.
        while (::poll(&readable, 1, 15000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (!number.empty())
            display_ = ":" + number;
    }
    ~PrivateXvfb()
    {
        // SIGTERM stops the server, and waitpid reaps it so no child is left over.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    PrivateXvfb(const PrivateXvfb&) = delete;
    PrivateXvfb& operator=(const PrivateXvfb&) = delete;

    static bool Available() { return FindOnPath("Xvfb").has_value(); }
    const std::string& Display() const { return display_; }

private:
    pid_t pid_ = 0;
    std::string display_;
};

// A client that opens plain top-level windows with a title, as a program would.
class XClient {
public:
    explicit XClient(const std::string& display)
        : connection_(xcb_connect(display.c_str(), nullptr))
    {
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    }
    ~XClient() { xcb_disconnect(connection_); }
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    bool Ok() const { return xcb_connection_has_error(connection_) == 0; }

    // Creates a 200×100 input-output window at 0,0 under the given parent. An empty title sets no
    // WM_NAME. The sync guarantees the server has the window before the title query runs.
    xcb_window_t Window(xcb_window_t parent, std::string_view title, bool map = true)
    {
        const xcb_window_t window = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, parent, 0, 0, 200, 100, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, 0, nullptr);
        if (!title.empty()) {
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                static_cast<std::uint32_t>(title.size()), title.data());
        }
        if (map)
            xcb_map_window(connection_, window);
        xcb_aux_sync();
        return window;
    }
    xcb_window_t Root() const { return screen_->root; }
    void Destroy(xcb_window_t window)
    {
        xcb_destroy_window(connection_, window);
        xcb_aux_sync();
    }

private:
    // Waits until the server has handled everything sent so far.
    void xcb_aux_sync()
    {
        // The reply is heap-allocated by xcb and freed with std::free; only its arrival matters.
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

    xcb_connection_t* connection_;
    xcb_screen_t* screen_ = nullptr;
};

// Any sign of the loader fails the test: with Quillon open it must end silently.
class SilentWindow final : public LoaderWindow {
public:
    void Centre() override { ADD_FAILURE() << "centred"; }
    void ShowStatus(std::string_view text) override { ADD_FAILURE() << "status " << text; }
    void ShowMessage(std::string_view text) override { ADD_FAILURE() << "message " << text; }
    void Hide() override { ADD_FAILURE() << "hidden"; }
};

class RunningCopyX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without Xvfb the test is skipped rather than failed.
        if (!PrivateXvfb::Available())
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_FALSE(xvfb_.Display().empty()) << "Xvfb did not start";
        client_.emplace(xvfb_.Display());
        ASSERT_TRUE(client_->Ok());
    }

    bool MainWindowFound()
    {
        const auto titles = X11TopLevelTitles(xvfb_.Display().c_str());
        // A failed title query fails the test instead of passing for an absent window.
        EXPECT_TRUE(titles.has_value());
        return titles && AnyTitleContains(*titles, MainWindowCaption());
    }

    PrivateXvfb xvfb_;
    std::optional<XClient> client_;
};

// Matching is by containment: a caption with extra text after it is found, while a caption cut
// short is not.
TEST_F(RunningCopyX11Test, MainWindowCaptionWithMoreTextIsFoundWithoutAWindowManager)
{
    EXPECT_EQ(MainWindowCaption(), "Quillon - Quillon Index");
    client_->Window(client_->Root(), "Some editor");
    // The loader's own window never counts.
    client_->Window(client_->Root(), kLoaderCaption);
    EXPECT_FALSE(MainWindowFound());
    const xcb_window_t main = client_->Window(client_->Root(), "Quillon - Quillon Index - alt.binaries.teevee");
    EXPECT_TRUE(MainWindowFound());
    client_->Destroy(main);
    EXPECT_FALSE(MainWindowFound());
    // A caption that stops short of the site name is another program.
    client_->Window(client_->Root(), "Quillon - Quill");
    EXPECT_FALSE(MainWindowFound());
}

// The titled window sits two levels below the root, so the search descends through untitled
// windows.
TEST_F(RunningCopyX11Test, WindowInsideAManagersFrameIsFound)
{
    // A window manager puts each program window into an untitled frame of its own.
    const xcb_window_t frame = client_->Window(client_->Root(), "");
    const xcb_window_t inner = client_->Window(frame, "");
    client_->Window(inner, "Quillon - Quillon Index");
    EXPECT_TRUE(MainWindowFound());
}

TEST_F(RunningCopyX11Test, MainWindowOpenReadsTheDisplayOfTheSession)
{
    test::TempDir folder;
    // Both variables are saved here and restored at the end; an empty saved value is restored as
    // unset.
    const std::string saved = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    const std::string savedWayland = std::getenv("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY") : "";
    ::setenv("DISPLAY", xvfb_.Display().c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    // No matching window exists yet.
    EXPECT_FALSE(MainWindowOpen(folder.path()));
    client_->Window(client_->Root(), "Quillon - Quillon Index");
    EXPECT_TRUE(MainWindowOpen(folder.path()));
    SilentWindow window;
    const LoaderSystem system = RealLoaderSystem(folder.path());
    // No service is configured: a request would take its time and show a message.
    EXPECT_EQ(RunLoader(folder.path(), Runtime {}, window, system), LoaderEnd::AlreadyRunning);
    // On Wayland the titles X shows are not all there are: the folder lock answers.
    ::setenv("WAYLAND_DISPLAY", "wayland-test", 1);
    // With WAYLAND_DISPLAY set, the titled X window still present gives false: the answer comes
    // from the folder lock instead.
    EXPECT_FALSE(MainWindowOpen(folder.path()));
    {
        const ProgramFolderLock lock(folder.path());
        // While the lock is held, the folder reports a running copy.
        EXPECT_TRUE(MainWindowOpen(folder.path()));
    }
    saved.empty() ? ::unsetenv("DISPLAY") : ::setenv("DISPLAY", saved.c_str(), 1);
    savedWayland.empty() ? ::unsetenv("WAYLAND_DISPLAY") : ::setenv("WAYLAND_DISPLAY", savedWayland.c_str(), 1);
}

TEST(RunningCopy, NoDisplayMeansNoTitles)
{
    // With no server on display :4095, the query yields no value.
    EXPECT_FALSE(X11TopLevelTitles(":4095").has_value());
}

TEST(ProgramFolderLock, HeldWhileQuillonRunsAndFreedWhenItEnds)
{
    test::TempDir folder;
    EXPECT_FALSE(ProgramFolderLocked(folder.path()));
    {
        const ProgramFolderLock lock(folder.path());
        EXPECT_TRUE(lock.Held());
        EXPECT_TRUE(ProgramFolderLocked(folder.path()));
        // A second copy in the same folder does not get it.
        const ProgramFolderLock second(folder.path());
        // A second lock on the same folder fails even within the same process.
        EXPECT_FALSE(second.Held());
    }
    EXPECT_FALSE(ProgramFolderLocked(folder.path()));
}

} // namespace
} // namespace quillon
