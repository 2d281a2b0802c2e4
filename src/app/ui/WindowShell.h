#pragma once
// The program shell of the window program: Qt message boxes titled "Quillon". With the
// environment variable QUILLON_AUTO_ANSWER=1 no box is shown: the message goes to standard
// error and gets its default answer at once (for scripted runs of the installed program).
#include "app/ProgramShell.h"

namespace quillon {

class WindowShell final : public ProgramShell {
public:
    WindowShell();
    MessageAnswer ShowMessage(std::string_view text, MessageIcon icon, MessageButtons buttons) override;
    void EndProgram() override;
    bool Ended() const override { return ended_; }

private:
    bool autoAnswer_ = false;
    bool ended_ = false;
};

} // namespace quillon
