/*
 * A dialog that edits the stored program for NZB files. It starts from the value in the control
 * ini, lets the user type a path or pick one with a file dialog, and writes the value back only
 * when OK is pressed. Cancel rejects the dialog and leaves the stored value as it was.
 */
#include "app/ui/frmBrowse.h"

#include "app/ui/frmMain.h"
#include "base/IniFiles.h"
#include "nzb/ExternalPrograms.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillon {

frmBrowse::frmBrowse(frmMain& owner)
    : QDialog(&owner)
    , owner_(owner)
{
    setObjectName("frmBrowse");
    setWindowTitle("      Select External Nzb Program");
    txtProgram = new QLineEdit(QString::fromStdString(ReadNzbExternal(owner.Store().ControlIni())), this);
    txtProgram->setObjectName("txtProgram");
    txtProgram->setAccessibleName("Nzb program");
    auto* browse = new QPushButton("Browse...", this);
    browse->setObjectName("cmdBrowse");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto* row = new QHBoxLayout;
    row->addWidget(txtProgram, 1);
    row->addWidget(browse);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Program that opens Nzb files (empty: the text viewer):", this));
    layout->addLayout(row);
    layout->addWidget(buttons);

    connect(browse, &QPushButton::clicked, this, &frmBrowse::Choose);
    connect(buttons, &QDialogButtonBox::accepted, this, &frmBrowse::Save);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void frmBrowse::Choose()
{
    // The file dialog opens at the field's current text, with the window title stripped of its
    // leading spaces. A cancelled choice returns an empty name, which leaves the field unchanged.
    const QString program = QFileDialog::getOpenFileName(
        this, windowTitle().trimmed(), txtProgram->text(), "Executable Files (*.exe);;All Files (*)");
    if (!program.isEmpty())
        txtProgram->setText(program);
}

void frmBrowse::Save()
{
    const QString program = txtProgram->text().trimmed();
    // An empty field stores an empty value. Any other text is made absolute, relative to the
    // working directory, and passed through GetShortPath before it is written.
    const std::string stored
        = program.isEmpty() ? std::string() : GetShortPath(QFileInfo(program).absoluteFilePath().toStdString());
    WriteNzbExternal(owner_.Store().ControlIni(), stored);
    // Accepted only after the write, so the caller sees the new value once the dialog returns.
    accept();
}

} // namespace quillon
