#include "nzb/Platform.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace quillon::platform {
namespace {

bool IsExecutableFile(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

// Reads exactly `size` bytes, or fewer at end of file; the count read.
std::size_t ReadFully(int fd, void* buffer, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, static_cast<char*>(buffer) + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

class Pipe {
public:
    bool Open() { return ::pipe2(fds_, O_CLOEXEC) == 0; }
    ~Pipe()
    {
        CloseRead();
        CloseWrite();
    }
    int ReadEnd() const { return fds_[0]; }
    int WriteEnd() const { return fds_[1]; }
    void CloseRead() { Close(fds_[0]); }
    void CloseWrite() { Close(fds_[1]); }

private:
    static void Close(int& fd)
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    int fds_[2] = { -1, -1 };
};

} // namespace

long StartProgram(const std::string& program, const std::vector<std::string>& arguments)
{
    const std::string resolved = FindProgram(program, Environment("PATH"));
    if (resolved.empty())
        return 0;
    // Everything the child needs is prepared before the fork: after it only calls that are safe
    // in a forked copy of a threaded program (fork, setsid, close_range, execv, write, _exit).
    std::vector<std::string> argvText;
    argvText.reserve(arguments.size() + 1);
    argvText.push_back(resolved);
    argvText.insert(argvText.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : argvText)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    Pipe pidPipe; // the intermediate child reports the program's process id
    Pipe execPipe; // closed by a successful exec; carries errno when it fails
    if (!pidPipe.Open() || !execPipe.Open())
        return 0;

    // Two forks: the program becomes a child of init and never lingers as our zombie.
    const pid_t middle = ::fork();
    if (middle < 0)
        return 0;
    if (middle == 0) {
        const pid_t program_pid = ::fork();
        if (program_pid == 0) {
            ::setsid();
            // The program must not keep our sockets and files open: all of them close at exec.
            ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
            ::execv(argv[0], argv.data());
            const int error = errno;
            [[maybe_unused]] ssize_t ignored = ::write(execPipe.WriteEnd(), &error, sizeof error);
            ::_exit(127);
        }
        [[maybe_unused]] ssize_t ignored = ::write(pidPipe.WriteEnd(), &program_pid, sizeof program_pid);
        ::_exit(program_pid < 0 ? 1 : 0);
    }

    pidPipe.CloseWrite();
    execPipe.CloseWrite();
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) { }
    pid_t started = -1;
    if (ReadFully(pidPipe.ReadEnd(), &started, sizeof started) != sizeof started || started <= 0)
        return 0;
    int execError = 0;
    if (ReadFully(execPipe.ReadEnd(), &execError, sizeof execError) != 0)
        return 0; // the exec failed
    return static_cast<long>(started);
}

std::string FindProgram(std::string_view name, std::string_view searchPath)
{
    if (name.empty())
        return {};
    if (name.find('/') != std::string_view::npos) {
        const std::string path(name);
        return IsExecutableFile(path) ? path : std::string();
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = searchPath.find(':', start);
        std::string_view folder = searchPath.substr(start, colon == std::string_view::npos ? colon : colon - start);
        if (folder.empty())
            folder = "."; // an empty entry means the current folder
        const std::string candidate = std::string(folder) + "/" + std::string(name);
        if (IsExecutableFile(candidate))
            return candidate;
        if (colon == std::string_view::npos)
            return {};
        start = colon + 1;
    }
}

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string HomeFolder()
{
    std::string home = Environment("HOME");
    if (home.empty()) {
        if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
            home = entry->pw_dir;
    }
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    return home;
}

std::string ShortPathName(const std::string& path)
{
    std::error_code error;
    return !path.empty() && std::filesystem::exists(path, error) ? path : std::string();
}

std::vector<TopLevelWindow> TopLevelWindows()
{
    return {};
}

} // namespace quillon::platform
