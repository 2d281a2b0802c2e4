#pragma once
// QuillonLoader's window: a caption and one status label. It shows what the loader's sequence
// asks it to show; the sequence itself lives in the core.
#include "app/ProgramShell.h"
#include "loader/LoaderSequence.h"

#include <QWidget>

#include <filesystem>

class QLabel;

namespace quillon {

class frmLoader final : public QWidget, public LoaderWindow {
public:
    explicit frmLoader(ProgramShell& shell, QWidget* parent = nullptr);

    // Runs the loader in `folder` (its own and Quillon's) and returns how it ended; the window is
    // hidden again at the end.
    LoaderEnd Load(const std::filesystem::path& folder, const Runtime& runtime, const LoaderSystem& system);

    void Centre() override;
    void ShowStatus(std::string_view text) override;
    void ShowMessage(std::string_view text) override;
    void Hide() override;

private:
    ProgramShell& shell_;
    QLabel* lblStatus_;
};

} // namespace quillon
