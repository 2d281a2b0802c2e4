#pragma once
// The main window's load and close, in their fixed order. The window supplies what touches its
// controls (MainWindowSteps); the rest runs here: the argument test, the folders and settings,
// the service checks, the activity reports and the server time.
//
// Load (RunStartUp):
//   centre the window; end the program unless the command line is exactly "StartUp";
//   ServiceHost and InstallationKey from Control.ini; the controls set up (letter buttons, column
//   headers, images, word bar buttons, the adverts menu entry); the folders made; the clipboard
//   loaded from cBoard.txt (or emptied when there is none) and its count shown;
//   ControlIniPath kept, EnableAdds written when missing, chkSubsSample from TFilterState;
//   end the program when the service does not answer; report the system and the list request;
//   the category list (fill mode) and the server time; manual title editing; administrator
//   rights when the service grants them; multiple selection in lvFiles; the adverts when
//   enabled; the window shown with no category selected; tmrAddsPos, tmrUpdate and tmrServer
//   started; the last report names how many categories were loaded.
// Close (RunShutdown; never cancelled):
//   IsUnloading set; tmrUpdate stopped; "Unloading" reported; the category snapshot and the
//   clipboard saved; the temporary NZB and NFO files removed; the adverts closed (a failure there
//   is logged, it does not stop the close).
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
    // Load.
    virtual void CentreOnScreen() = 0;
    // Letter buttons, column headers, images, word bar buttons; the adverts entry's check mark.
    virtual void SetUpControls(bool enableAdds) = 0;
    virtual void LoadClipboard(bool fileExists) = 0; // the count label included
    virtual void ApplyTitleFilterState(bool checked) = 0; // chkSubsSample
    virtual void LoadCategoryList(bool updateMode) = 0; // also the minute refresh
    virtual void SetManualTitleEditing() = 0;
    virtual void ApplyAdministratorRights() = 0; // administrators only
    virtual void AllowMultipleSelection() = 0;
    virtual void LoadAdverts() = 0; // when adverts are on
    virtual void ShowWindow() = 0;
    virtual void ClearCategorySelection() = 0;
    virtual void StartTimers() = 0;
    virtual std::size_t CategoryRowCount() const = 0; // for the last report
    // Close.
    virtual void StopUpdateTimer() = 0;
    virtual void SaveCategorySnapshot() = 0;
    virtual void SaveClipboard() = 0;
    virtual void UnloadAdverts() = 0;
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
