/*
 * Runs the loader's steps in order. It first brings back an interrupted update, then stops if
 * Quillon already has a window open. After that it tests the service, checks the libraries,
 * program and adverts, and finally starts Quillon. Each step shows its status and waits briefly
 * through the runtime first. Only the service test and the start can end the run with a message;
 * the checks between them are not consulted for a result.
 */
#include "loader/LoaderSequence.h"

#include "base/Config.h"
#include "loader/LoaderService.h"
#include "loader/LoaderUpdate.h"
#include "loader/RunningCopy.h"
#include "loader/StartProgram.h"

#include <optional>
#include <system_error>

namespace quillon {
namespace fs = std::filesystem;

namespace {

// The reply must be exactly "Yes"; otherwise the internet probe tells which message fits, and
// the loader ends the way returned.
std::optional<LoaderEnd> TestService(const LoaderContext& context, const fs::path& controlIni, LoaderWindow& window)
{
    // Any reply other than exactly "Yes" counts as the service being unavailable.
    if (LoaderIsAvaliable(context.runtime, context.serviceHost) == "Yes")
        return std::nullopt;
    // The probe only chooses the message: if the internet can be reached, the fault lies with the
    // service.
    const bool internet = IsYahooAvaliable(context.runtime, ConfiguredInternetProbeUrl(controlIni));
    window.ShowMessage(internet ? kServerUnreachable : kNoInternet);
    return internet ? LoaderEnd::ServiceUnreachable : LoaderEnd::NoInternet;
}

LoaderEnd StartQuillon(const LoaderContext& context, LoaderWindow& window, const LoaderSystem& system)
{
    const fs::path program = context.Program();
    std::error_code ec;
    // The error_code overload never throws; a failed check counts as a missing file.
    if (!fs::is_regular_file(program, ec)) {
        window.ShowMessage("Quillon cannot be started: the program file \"" + program.string() + "\" is missing.");
        return LoaderEnd::ProgramMissing;
    }
    // An empty string means the program started; any other text is shown as the reason.
    const std::string error = system.startProgram(program, kStartUpArgument, context.folder);
    if (!error.empty()) {
        window.ShowMessage("Quillon cannot be started from \"" + program.string() + "\": " + error);
        return LoaderEnd::StartFailed;
    }
    window.Hide();
    return LoaderEnd::Started;
}

} // namespace

LoaderSystem RealLoaderSystem(const fs::path& folder)
{
    LoaderSystem system;
    // The folder is captured by copy, so the returned object does not depend on the caller's path.
    system.mainWindowOpen = [folder] { return MainWindowOpen(folder); };
    system.startProgram = StartDetached;
    return system;
}

LoaderEnd RunLoader(const fs::path& folder, const Runtime& runtime, LoaderWindow& window, const LoaderSystem& system)
{
    // Before anything else: a backup left by an update that was cut short comes back.
    RecoverInterruptedUpdate(folder);
    // Without a mainWindowOpen callback the running-copy test is skipped.
    if (system.mainWindowOpen && system.mainWindowOpen())
        return LoaderEnd::AlreadyRunning;
    window.Centre();

    const fs::path controlIni = folder / "Control.ini";
    LoaderContext context;
    context.folder = folder;
    context.serviceHost = ConfiguredServiceHost(controlIni);
    context.runtime = runtime;
    // The callback holds the window by reference, so context must not outlive window; here both
    // live in this call.
    context.showStatus = [&window](std::string_view text) { window.ShowStatus(text); };

    context.Status(kLoggingIn);
    WaitMs(runtime, 1000);
    if (const std::optional<LoaderEnd> failed = TestService(context, controlIni, window))
        return *failed;

    context.Status(kCheckingDependencies);
    WaitMs(runtime, 500);
    CheckLibraries(context);

    context.Status(kCheckingForUpdate);
    WaitMs(runtime, 500);
    CheckForUpdate(context);
    CheckAddForUpdate(context);

    context.Status(kStartingQuillon);
    WaitMs(runtime, 500);
    return StartQuillon(context, window, system);
}

} // namespace quillon
