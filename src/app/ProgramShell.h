#pragma once
// Message boxes and the end of the program, as one small interface: the window program shows
// real boxes titled "Quillon"; tests install the recorder, which answers at once.
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

inline constexpr std::string_view kMessageTitle = "Quillon";

enum class MessageIcon { None, Information, Exclamation, Critical, Question };
enum class MessageButtons { Ok, OkCancel, YesNo };
enum class MessageAnswer { Ok, Cancel, Yes, No };

class ProgramShell {
public:
    virtual ~ProgramShell() = default;
    // Shows a message box titled "Quillon" and waits for the user's answer.
    virtual MessageAnswer ShowMessage(
        std::string_view text, MessageIcon icon, MessageButtons buttons = MessageButtons::Ok)
        = 0;
    // Ends the program once the running handler returns; no window is shown after this.
    virtual void EndProgram() = 0;
    virtual bool Ended() const = 0;
};

// Records every message and answers it at once with the answer set for it (Ok, or Yes for a
// yes/no question unless told otherwise).
class MessageRecorder final : public ProgramShell {
public:
    struct Message {
        std::string text;
        MessageIcon icon;
        MessageButtons buttons;
    };

    MessageAnswer ShowMessage(std::string_view text, MessageIcon icon, MessageButtons buttons) override;
    void EndProgram() override { ended_ = true; }
    bool Ended() const override { return ended_; }

    const std::vector<Message>& Messages() const { return messages_; }
    void AnswerQuestionsWith(MessageAnswer answer) { questionAnswer_ = answer; }

private:
    std::vector<Message> messages_;
    MessageAnswer questionAnswer_ = MessageAnswer::Yes;
    bool ended_ = false;
};

} // namespace quillon
