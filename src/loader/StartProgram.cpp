/*
 * Starts the main program through posix_spawn. SpawnSetup owns the file actions and attributes,
 * and its destructor destroys them only when both were initialised. StartDetached asks for a new
 * session and a working directory, then spawns argv of the program path and one argument with the
 * loader's environment.
 */
#include "loader/StartProgram.h"

#include <spawn.h>

#include <cstring>

// The loader's own environment, handed on to the started program.
extern char** environ;

namespace quillon {
namespace {

// The start's settings, released on every way out.
struct SpawnSetup {
    posix_spawn_file_actions_t actions {};
    posix_spawnattr_t attributes {};
    bool ready = false;

    SpawnSetup()
    {
        if (posix_spawn_file_actions_init(&actions) != 0)
            return;
        if (posix_spawnattr_init(&attributes) != 0) {
            // Destroyed here because `ready` stays false and the destructor then skips both.
            posix_spawn_file_actions_destroy(&actions);
            return;
        }
        ready = true;
    }
    ~SpawnSetup()
    {
        if (!ready)
            return;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

} // namespace

std::string CommandLineOf(const std::filesystem::path& program, std::string_view argument)
{
    return program.string() + " " + std::string(argument);
}

std::string StartDetached(
    const std::filesystem::path& program, std::string_view argument, const std::filesystem::path& folder)
{
    SpawnSetup setup;
    if (!setup.ready)
        return "cannot prepare the start";
    // A session of its own, so that closing the loader's terminal does not take Quillon along.
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSID);
    // Non-portable extension; the directory change happens in the child before the program runs.
    posix_spawn_file_actions_addchdir_np(&setup.actions, folder.c_str());

    std::string programText = program.string();
    std::string argumentText(argument);
    // The pointers point into local strings that outlive the posix_spawn call.
    char* argv[] = { programText.data(), argumentText.data(), nullptr };
    pid_t pid = 0;
    // posix_spawn does not search PATH, so `program` must be a usable path.
    const int error = posix_spawn(&pid, programText.c_str(), &setup.actions, &setup.attributes, argv, environ);
    // posix_spawn returns the error number itself rather than setting errno.
    return error == 0 ? std::string() : std::string(std::strerror(error));
}

} // namespace quillon
