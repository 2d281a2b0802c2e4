/*
 * Runs the main window's load and close in a fixed order through MainWindowSteps and ProgramShell,
 * with Session bundling the state, folders and runtime. Service calls use a ServiceContext built
 * from the session's current ServiceHost and InstallationKey. CategoryRefreshCounter paces the
 * minute refresh.
 */
#include "app/StartUp.h"

#include "base/Config.h"
#include "base/IniFiles.h"
#include "base/Log.h"
#include "service/Service.h"
#include "service/iNetComms.h"

#include <exception>

namespace quillon {

std::string CommandLineText(int argc, const char* const* argv)
{
    std::string text;
    // Starting at 1 drops the program name; arguments are joined by one blank, with none added at
    // the ends.
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            text += ' ';
        text += argv[i];
    }
    return text;
}

bool IsStartUpCommandLine(std::string_view commandLine)
{
    return commandLine == kStartUpArgument;
}

ServiceContext SessionContext(const Session& session)
{
    // Built fresh on each call, so a ServiceHost changed later in the state is picked up.
    return ServiceContext { session.runtime, session.state.ServiceHost, session.state.InstallationKey, session.store };
}

namespace {

void Report(const Session& session, std::string_view text)
{
    SendDebugState(SessionContext(session), text);
}

} // namespace

bool RunStartUp(Session& s)
{
    s.window.CentreOnScreen();
    // The argument test comes before Control.ini is read, so a wrong start touches no settings or
    // folders.
    if (!IsStartUpCommandLine(s.state.CommandLine)) {
        s.shell.ShowMessage(kUseLoaderMessage, MessageIcon::Information);
        s.shell.EndProgram();
        return false;
    }
    const std::filesystem::path controlIni = s.store.ControlIni();
    s.state.ServiceHost = ConfiguredServiceHost(controlIni);
    s.state.InstallationKey = ConfiguredInstallationKey(controlIni);

    s.window.SetUpControls(ReadEnableAdds(controlIni));
    s.store.CreateFolders();
    std::error_code ec;
    // The error_code overload of exists keeps a failed check from throwing; it then counts as no
    // file.
    s.window.LoadClipboard(std::filesystem::exists(s.store.ClipboardFile(), ec));

    s.state.ControlIniPath = controlIni.string();
    EstablishSettingsFile(controlIni, "EnableAdds", "1");
    s.window.ApplyTitleFilterState(TFilterStateChecked(controlIni));

    // By this point the folders exist and EnableAdds has been written, even when the program then
    // ends.
    if (!IsAvaliable(s.runtime, s.state.ServiceHost)) {
        s.shell.ShowMessage(kNoConnectionMessage, MessageIcon::Critical);
        s.shell.EndProgram();
        return false;
    }
    Report(s, "User Os : " + s.osName);
    Report(s, "Get_Group_List");
    s.window.LoadCategoryList(false);
    s.state.ServerTime = GetServerTime(SessionContext(s));

    s.window.SetManualTitleEditing();
    if (GetAdminStatus(SessionContext(s)))
        s.window.ApplyAdministratorRights();
    s.window.AllowMultipleSelection();
    if (ReadEnableAdds(controlIni))
        s.window.LoadAdverts();
    s.window.ShowWindow();
    s.window.ClearCategorySelection();
    s.window.StartTimers();
    // No blank follows the prefix: 12 rows report "Form_Load_Complete12 Groups Loaded".
    Report(s, "Form_Load_Complete" + std::to_string(s.window.CategoryRowCount()) + " Groups Loaded");
    return true;
}

void RunShutdown(Session& s)
{
    s.state.IsUnloading = true;
    s.window.StopUpdateTimer();
    Report(s, "Unloading");
    s.window.SaveCategorySnapshot();
    s.window.SaveClipboard();
    s.store.CleanTempFiles();
    try {
        s.window.UnloadAdverts();
    } catch (const std::exception& e) {
        LogLine(std::string("closing the advertising panel: ") + e.what());
    }
}

// The count climbs from 0 to 60 over 60 false ticks; the 61st call sees 60, resets to 0 and
// returns true.
bool CategoryRefreshCounter::Tick()
{
    if (ticks_ >= kCategoryRefreshAfterTicks) {
        ticks_ = 0;
        return true;
    }
    ++ticks_;
    return false;
}

} // namespace quillon
