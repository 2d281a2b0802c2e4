#pragma once
// The main window.
#include "app/LocalStore.h"
#include "app/ProgramState.h"
#include "app/Runtime.h"

#include <QMainWindow>

namespace quillon {

class frmMain : public QMainWindow {
    Q_OBJECT
public:
    frmMain(ProgramState& state, LocalStore store, Runtime runtime, QWidget* parent = nullptr);

    // The start-up sequence; false when the program has to end.
    bool StartUp();

private:
    ProgramState& state_;
    LocalStore store_;
    Runtime runtime_;
};

} // namespace quillon
