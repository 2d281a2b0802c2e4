// Quillon's entry: keeps the command line and loads the main window, whose load handler runs the
// start-up sequence; the program then runs until the main window closes.
#include "app/StartUp.h"
#include "app/ui/QtRuntime.h"
#include "app/ui/WindowShell.h"
#include "app/ui/frmMain.h"
#include "loader/RunningCopy.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Held while Quillon runs: tells the loader that a copy is running where window titles
    // cannot be read.
    const quillon::ProgramFolderLock runningLock(quillon::ExecutableFolder());
    quillon::ProgramState state;
    state.CommandLine = quillon::CommandLineText(argc, argv);
    quillon::WindowShell shell;
    quillon::frmMain window(state, quillon::LocalStore(quillon::ExecutableFolder()), quillon::WindowRuntime(), shell);
    if (!window.Load() || shell.Ended())
        return 0;
    return app.exec();
}
