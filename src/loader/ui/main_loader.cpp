// QuillonLoader's entry: checks the service and starts Quillon from its own folder.
#include "app/ui/QtRuntime.h"
#include "base/Config.h"
#include "base/IniFiles.h"
#include "base/LocalStore.h"
#include "loader/LoaderService.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcess>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const quillon::LocalStore store(quillon::ExecutableFolder());
    quillon::EstablishSettingsFile(store.ControlIni(), "cVersion", "1");
    const quillon::Runtime runtime = quillon::WindowRuntime();
    const std::string host = quillon::ConfiguredServiceHost(store.ControlIni());
    if (quillon::LoaderIsAvaliable(runtime, host) != "Yes") {
        QMessageBox::critical(nullptr, "Quillon", "Unable To Connect To The Internet, Please Check Your Connection");
        return 0;
    }
    const QString program = QString::fromStdString((store.Folder() / "Quillon").string());
    if (!QProcess::startDetached(program, { "StartUp" }, QString::fromStdString(store.Folder().string())))
        QMessageBox::critical(nullptr, "Quillon", "Error starting program");
    return 0;
}
