#pragma once
// QuillonLoader from start to end: the running-copy test, the service test, the library, program
// and adverts checks, and the start of Quillon. The window shows what this asks it to show; the
// window system, the clock and the start of a program come in from outside.
#include "base/Runtime.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace quillon {

// 28 blanks, then "Quillon".
inline constexpr std::string_view kLoaderCaption = "                            Quillon";

inline constexpr std::string_view kLoggingIn = "Logging In To Server.";
inline constexpr std::string_view kCheckingDependencies = "Checking Depdencies";
inline constexpr std::string_view kCheckingForUpdate = "Checking For Program Update";
inline constexpr std::string_view kStartingQuillon = "Starting Quillon";
inline constexpr std::string_view kServerUnreachable
    = "Unable To Contact Server, Please Wait a few minutes and try again.";
inline constexpr std::string_view kNoInternet = "Unable To Connect To the Internet, Please Check your connection.";
inline constexpr std::string_view kStartUpArgument = "StartUp";

// What the sequence asks of the loader's window.
class LoaderWindow {
public:
    virtual ~LoaderWindow() = default;
    virtual void Centre() = 0;
    // Replaces the status text, shows the window and repaints it now: the work that follows
    // holds the window until it is done.
    virtual void ShowStatus(std::string_view text) = 0;
    // An information message titled "Quillon" with an OK button; returns once it is closed.
    virtual void ShowMessage(std::string_view text) = 0;
    virtual void Hide() = 0;
};

// What the sequence needs from the system.
struct LoaderSystem {
    // True when a Quillon main window is already open.
    std::function<bool()> mainWindowOpen;
    // Starts a program with one argument in a folder; "" when it started, otherwise why not.
    std::function<std::string(const std::filesystem::path&, std::string_view, const std::filesystem::path&)>
        startProgram;
};

// The system as it is: window titles or the program folder lock, a detached process.
LoaderSystem RealLoaderSystem(const std::filesystem::path& folder);

enum class LoaderEnd {
    AlreadyRunning, // ended silently
    ServiceUnreachable, // the service message was shown
    NoInternet, // the internet message was shown
    Started,
    ProgramMissing, // a message named the missing file
    StartFailed, // a message named the file and the reason
};

// Runs the whole sequence in `folder`, the loader's own folder and Quillon's.
LoaderEnd RunLoader(
    const std::filesystem::path& folder, const Runtime& runtime, LoaderWindow& window, const LoaderSystem& system);

} // namespace quillon
