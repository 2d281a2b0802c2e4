/*
 * Answers whether the main window is already open, by reading X11 window titles over XCB or by
 * probing a lock file with flock. XCB replies are heap blocks that ReplyPtr frees when it goes out
 * of scope. X11TopLevelTitles connects to the display, picks the screen and lists the root's
 * children, and TitleReader descends into manager frames for their titles. ProgramFolderLock and
 * ProgramFolderLocked share one lock file: the running program holds an exclusive lock, and a
 * non-blocking shared request from the loader fails while it is held.
 */
#include "loader/RunningCopy.h"

#include "base/Config.h"

#include <xcb/xcb.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace quillon {
namespace {

// XCB replies are allocated with malloc and must be released with free; a null reply stays null.
template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply> ReplyPtr<Reply> Owned(Reply* reply)
{
    return ReplyPtr<Reply>(reply, &std::free);
}

xcb_atom_t Atom(xcb_connection_t* connection, std::string_view name)
{
    const auto reply = Owned(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(name.size()), name.data()), nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

std::string TextProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property)
{
    if (property == XCB_ATOM_NONE)
        return {};
    // Captions are read up to 256 characters, as the test needs no more.
    const auto reply = Owned(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr));
    // Only 8-bit data is accepted; type ANY lets both STRING and UTF8_STRING through, and the
    // bytes are copied without decoding.
    if (!reply || reply->format != 8)
        return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
        static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
}

std::vector<xcb_window_t> Children(xcb_connection_t* connection, xcb_window_t window)
{
    // The child list lives inside the reply, so it is copied out before the reply is freed; a
    // failed query gives an empty list.
    const auto reply = Owned(xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
    if (!reply)
        return {};
    const xcb_window_t* children = xcb_query_tree_children(reply.get());
    return { children, children + xcb_query_tree_children_length(reply.get()) };
}

struct TitleReader {
    xcb_connection_t* connection;
    xcb_atom_t netWmName;
    xcb_atom_t wmName;

    std::string Title(xcb_window_t window) const
    {
        std::string title = TextProperty(connection, window, netWmName);
        // _NET_WM_NAME first, WM_NAME when that is missing or empty.
        return title.empty() ? TextProperty(connection, window, wmName) : title;
    }

    // A window's own title, or, for a manager's frame without one, the first title found inside
    // it (frames hold the program's window one or two levels down).
    std::string TitleWithin(xcb_window_t window, int depth) const
    {
        std::string title = Title(window);
        // At depth 2 the window itself, its children and its grandchildren are searched, depth
        // first, and the first non-empty title wins.
        if (!title.empty() || depth == 0)
            return title;
        for (const xcb_window_t child : Children(connection, window)) {
            title = TitleWithin(child, depth - 1);
            if (!title.empty())
                return title;
        }
        return {};
    }
};

} // namespace

std::string MainWindowCaption()
{
    return std::string("Quillon - ") + kSiteName;
}

bool AnyTitleContains(const std::vector<std::string>& titles, std::string_view caption)
{
    for (const std::string& title : titles) {
        if (title.find(caption) != std::string::npos)
            return true;
    }
    return false;
}

std::optional<std::vector<std::string>> X11TopLevelTitles(const char* display)
{
    int screenNumber = 0;
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(display, &screenNumber), &xcb_disconnect);
    // A failed connect still yields a connection object, so the error flag is what tells failure
    // apart.
    if (!connection || xcb_connection_has_error(connection.get()))
        return std::nullopt;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    // A screen number beyond those the display has runs the iterator out and gives nullopt.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem == 0)
        return std::nullopt;

    // WM_NAME is predefined and needs no round-trip to the server.
    const TitleReader reader { connection.get(), Atom(connection.get(), "_NET_WM_NAME"), XCB_ATOM_WM_NAME };
    std::vector<std::string> titles;
    for (const xcb_window_t window : Children(connection.get(), screens.data->root)) {
        std::string title = reader.TitleWithin(window, 2);
        // Windows with no title within two levels are dropped, so the list can be shorter than the
        // root's child list.
        if (!title.empty())
            titles.push_back(std::move(title));
    }
    return titles;
}

ProgramFolderLock::ProgramFolderLock(const std::filesystem::path& folder)
{
    const std::filesystem::path file = folder / std::string(kProgramLockFile);
    // O_CREAT lets the first run create the file.
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // LOCK_NB makes a second copy fail at once instead of waiting; the descriptor is then closed,
    // so Held is false. A failed open also leaves Held false.
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

ProgramFolderLock::~ProgramFolderLock()
{
    // Closing the descriptor releases the flock.
    if (fd_ >= 0)
        ::close(fd_);
}

bool ProgramFolderLocked(const std::filesystem::path& folder)
{
    const std::filesystem::path file = folder / std::string(kProgramLockFile);
    // No lock file means no copy has locked the folder, so false without a lock probe.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The shared lock is refused only while an exclusive one is held; when granted, close drops it
    // again at once.
    const bool locked = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    ::close(fd);
    return locked;
}

bool MainWindowOpen(const std::filesystem::path& folder)
{
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A non-empty WAYLAND_DISPLAY skips X entirely; when X titles are read, their answer stands
    // and the lock is not consulted.
    if (!wayland || !*wayland) {
        if (const auto titles = X11TopLevelTitles())
            return AnyTitleContains(*titles, MainWindowCaption());
    }
    return ProgramFolderLocked(folder);
}

} // namespace quillon
