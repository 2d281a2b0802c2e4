#pragma once
// The browse window: choose the program that opens the NZB files Quillon writes. The choice is
// kept in NzbExternal; an empty choice sends NZB files to the text viewer.
#include <QDialog>

class QLineEdit;

namespace quillon {

class frmMain;

class frmBrowse : public QDialog {
    Q_OBJECT
public:
    explicit frmBrowse(frmMain& owner);
    QLineEdit* txtProgram = nullptr;

private:
    void Choose();
    void Save();
    frmMain& owner_;
};

} // namespace quillon
