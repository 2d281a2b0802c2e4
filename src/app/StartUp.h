#pragma once
// The main window's load and close, step by step in their fixed order. The window supplies the
// steps that touch its controls (MainWindowSteps); the rest runs here: the argument test, the
// folders and settings, the service checks, the activity reports and the server time.
#include "app/ProgramShell.h"
#include "base/LocalStore.h"
#include "base/ProgramState.h"
#include "base/Runtime.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillon {

struct ServiceContext;

inline constexpr std::string_view kStartUpArgument = "StartUp";
inline constexpr std::string_view kUseLoaderMessage = "Please Use QuillonLoader.exe to Start Quillon";
inline constexpr std::string_view kNoConnectionMessage
    = "Unable To Connect To The Internet, Please Check Your Connection";

// The command line after the program name, as one text (arguments joined by one blank).
std::string CommandLineText(int argc, const char* const* argv);
// The whole command line must be exactly "StartUp", letter case included.
bool IsStartUpCommandLine(std::string_view commandLine);

// What the sequences need from the main window.
class MainWindowSteps {
public:
    virtual ~MainWindowSteps() = default;
    // Start-up.
    virtual void CentreOnScreen() = 0; // step 1
    virtual void SetUpControls(bool enableAdds) = 0; // steps 4.1 to 4.6
    virtual void LoadClipboard(bool fileExists) = 0; // step 4.8, count label included
    virtual void ApplyTitleFilterState(bool checked) = 0; // step 5
    virtual void LoadCategoryList(bool updateMode) = 0; // step 8, and the minute refresh
    virtual void SetManualTitleEditing() = 0; // step 9
    virtual void ApplyAdministratorRights() = 0; // step 10, administrators only
    virtual void AllowMultipleSelection() = 0; // step 11
    virtual void LoadAdverts() = 0; // step 11 when adverts are on
    virtual void ShowWindow() = 0; // step 12
    virtual void ClearCategorySelection() = 0; // step 13
    virtual void StartTimers() = 0; // step 14
    virtual std::size_t CategoryRowCount() const = 0; // step 15
    // Shutdown.
    virtual void StopUpdateTimer() = 0; // step 2
    virtual void SaveCategorySnapshot() = 0; // step 4
    virtual void SaveClipboard() = 0; // step 5
    virtual void UnloadAdverts() = 0; // step 7
};

// Everything one run of the sequences works with.
struct Session {
    ProgramState& state;
    const LocalStore& store;
    const Runtime& runtime;
    ProgramShell& shell;
    MainWindowSteps& window;
    std::string osName; // for the first activity report
};

// The service context of the session: its runtime, ServiceHost, InstallationKey and folder.
ServiceContext SessionContext(const Session& session);

// The load handler. False when the program ends (wrong argument, no service); the window has
// not been shown then and nothing has been saved.
bool RunStartUp(Session& session);

// The close handler; it never cancels the close.
void RunShutdown(Session& session);

// tmrUpdate's counter: every 61st tick after a reset asks for a refresh.
class CategoryRefreshCounter {
public:
    // True when this tick is the one that refreshes (the count then starts again at 0).
    bool Tick();
    void Reset() { ticks_ = 0; }
    int Ticks() const { return ticks_; }

private:
    std::int16_t ticks_ = 0;
};

inline constexpr int kCategoryRefreshAfterTicks = 60;

} // namespace quillon
