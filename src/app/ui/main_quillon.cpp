// Quillon's entry: keeps the command line and loads the main window.
#include "app/ui/QtRuntime.h"
#include "app/ui/frmMain.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    quillon::ProgramState state;
    // Everything after the program name, as one text.
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            state.CommandLine += ' ';
        state.CommandLine += argv[i];
    }
    quillon::frmMain window(state, quillon::LocalStore(quillon::ExecutableFolder()), quillon::WindowRuntime());
    if (!window.StartUp())
        return 0;
    return app.exec();
}
