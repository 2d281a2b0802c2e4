// The main window's default steps for the parts that other modules fill in: the category list
// and its snapshot, the clipboard file, the preference windows and the programs that open files.
#include "app/ui/MainIndex.h"
#include "app/ui/frmBrowse.h"
#include "app/ui/frmMain.h"
#include "filter/ui/frmTitleFilters.h"
#include "nzb/Clipboard.h"
#include "nzb/ExternalPrograms.h"
#include "nzb/ui/frmClipboard.h"

#include <string>

namespace quillon {

MainWindowHooks DefaultMainWindowHooks()
{
    MainWindowHooks hooks;
    hooks.loadCategoryList = [](frmMain& window, bool updateMode) { window.Index().LoadCategoryList(updateMode); };
    hooks.saveCategorySnapshot = [](frmMain& window) { window.Index().SaveCategorySnapshot(); };
    hooks.loadClipboard = [](frmMain& window) { LoadClipboard(window.State().ClipboardLines, window.Store()); };
    hooks.saveClipboard = [](frmMain& window) { SaveClipboard(window.State().ClipboardLines, window.Store()); };
    hooks.loadDownloadWindow = [](frmMain& window) {
        LoadDownloadWindow(window.Store(),
            [&window](const std::string& message) { window.Shell().ShowMessage(message, MessageIcon::None); });
    };
    hooks.showTitleFilters = [](frmMain& window) {
        frmTitleFilters filters(window.Store(), &window);
        filters.exec();
    };
    hooks.showClipboard = [](frmMain& window) {
        ShowClipboard(window.State(), &window.Images(), &window, {});
        window.ShowClipboardCount();
    };
    hooks.showNzbHandler = [](frmMain& window) {
        frmBrowse browse(window);
        browse.exec();
    };
    hooks.openDocument = [](std::string_view address) { OpenDocument(std::string(address)); };
    hooks.openTextFile
        = [](frmMain& window, const std::string& path) { OpenInWordPad(path, window.Store().ControlIni()); };
    return hooks;
}

} // namespace quillon
