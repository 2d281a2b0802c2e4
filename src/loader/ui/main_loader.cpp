// QuillonLoader's entry: checks for a running Quillon and the service, brings Quillon up to date
// in its own folder and starts it.
#include "app/ui/QtRuntime.h"
#include "app/ui/WindowShell.h"
#include "base/LocalStore.h"
#include "loader/ui/frmLoader.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const std::filesystem::path folder = quillon::ExecutableFolder();
    quillon::WindowShell shell;
    quillon::frmLoader window(shell);
    window.Load(folder, quillon::WindowRuntime(), quillon::RealLoaderSystem(folder));
    return 0;
}
