/*
 * Maps the program folder and its Windows-style relative paths onto the local file system, and
 * creates and empties the work folders inside it.
 */
#include "base/LocalStore.h"

#include "base/Log.h"

#include <strings.h>
#include <unistd.h>

#include <array>
#include <string>
#include <system_error>

namespace quillon {
namespace fs = std::filesystem;

fs::path ExecutableFolder()
{
    std::error_code ec;
    // /proc/self/exe is Linux-specific; when it cannot be resolved, the current working directory
    // is used instead, or an empty path if that fails too.
    const fs::path exe = fs::canonical("/proc/self/exe", ec);
    if (ec)
        return fs::current_path(ec);
    return exe.parent_path();
}

LocalStore::LocalStore(fs::path programFolder)
    : folder_(std::move(programFolder))
{
}

fs::path LocalStore::Resolve(std::string_view relative) const
{
    std::string path(relative);
    for (char& c : path)
        if (c == '\\')
            c = '/';
    // Leading separators are dropped so the joined path stays under folder_: "\Cats\Base\x.txt"
    // becomes Cats/Base/x.txt.
    while (!path.empty() && path.front() == '/')
        path.erase(0, 1);
    // Only a leading "tmp/" in any letter case is respelled, so "tmp\x.Nzb" becomes Tmp/x.Nzb;
    // later names keep their case.
    if (path.size() >= 4 && ::strncasecmp(path.c_str(), "tmp/", 4) == 0)
        path.replace(0, 3, "Tmp");
    return folder_ / path;
}

bool LocalStore::CreateFolders() const
{
    bool ok = true;
    // The order matters: create_directory makes one level only, so Cats must exist before
    // Cats/Base.
    for (const fs::path& dir : { CatsDir(), BaseDir(), TmpDir() }) {
        std::error_code ec;
        if (fs::exists(dir, ec))
            continue;
        if (!fs::create_directory(dir, ec)) {
            LogLine("cannot create folder " + dir.string() + ": " + ec.message());
            ok = false;
        }
    }
    return ok;
}

void LocalStore::CleanTempFiles() const
{
    for (const char* extension : { ".nzb", ".nfo" }) {
        std::error_code ec;
        // An unreadable Tmp folder sets ec and yields no entries.
        for (const auto& entry : fs::directory_iterator(TmpDir(), ec)) {
            const std::string ext = entry.path().extension().string();
            if (::strcasecmp(ext.c_str(), extension) != 0)
                continue;
            std::error_code removeError;
            fs::remove(entry.path(), removeError);
        }
    }
}

} // namespace quillon
