#include "app/ui/frmMain.h"

#include "app/Config.h"
#include "app/IniFiles.h"
#include "service/iNetComms.h"

#include <QMessageBox>

namespace quillon {

frmMain::frmMain(ProgramState& state, LocalStore store, Runtime runtime, QWidget* parent)
    : QMainWindow(parent), state_(state), store_(std::move(store)), runtime_(std::move(runtime))
{
    setObjectName("frmMain");
    setWindowTitle(QString("Quillon - ") + kSiteName);
    resize(900, 600);
}

bool frmMain::StartUp()
{
    if (state_.CommandLine != "StartUp") {
        QMessageBox::information(nullptr, "Quillon", "Please Use QuillonLoader.exe to Start Quillon");
        return false;
    }
    store_.CreateFolders();
    state_.ControlIniPath = store_.ControlIni().string();
    EstablishSettingsFile(store_.ControlIni(), "EnableAdds", "1");
    state_.ServiceHost = ConfiguredServiceHost(store_.ControlIni());
    if (!IsAvaliable(runtime_, state_.ServiceHost)) {
        QMessageBox::critical(nullptr, "Quillon", "Unable To Connect To The Internet, Please Check Your Connection");
        return false;
    }
    show();
    return true;
}

} // namespace quillon
