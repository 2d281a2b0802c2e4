/*
 * Records each message and answers at once, from its buttons and the answer set for questions.
 */
#include "app/ProgramShell.h"

namespace quillon {

MessageAnswer MessageRecorder::ShowMessage(std::string_view text, MessageIcon icon, MessageButtons buttons)
{
    messages_.push_back({ std::string(text), icon, buttons });
    switch (buttons) {
    case MessageButtons::Ok:
        return MessageAnswer::Ok;
    case MessageButtons::OkCancel:
        // Only a set Yes turns into Ok here; any other set answer, Ok included, gives Cancel.
        return questionAnswer_ == MessageAnswer::Yes ? MessageAnswer::Ok : MessageAnswer::Cancel;
    case MessageButtons::YesNo:
        return questionAnswer_ == MessageAnswer::Yes ? MessageAnswer::Yes : MessageAnswer::No;
    }
    return MessageAnswer::Ok;
}

} // namespace quillon
