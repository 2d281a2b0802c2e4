/*
 * Gives the program shell a Qt form. ShowMessage maps the core's icon and button kinds onto a
 * QMessageBox and maps the button pressed back. When auto-answer was set at construction, it
 * writes the message to standard error and returns the default answer for the button kind.
 * EndProgram records the end and asks the event loop to quit.
 */
#include "app/ui/WindowShell.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace quillon {
namespace {

QMessageBox::Icon BoxIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Exclamation:
        return QMessageBox::Warning;
    case MessageIcon::Critical:
        return QMessageBox::Critical;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

const char* IconName(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information:
        return "information";
    case MessageIcon::Exclamation:
        return "exclamation";
    case MessageIcon::Critical:
        return "critical";
    case MessageIcon::Question:
        return "question";
    case MessageIcon::None:
        break;
    }
    return "plain";
}

// Yes for a Yes/No question and Ok for both other kinds, so an Ok/Cancel message answers Ok.
MessageAnswer DefaultAnswer(MessageButtons buttons)
{
    return buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
}

} // namespace

WindowShell::WindowShell()
{
    const char* env = std::getenv("QUILLON_AUTO_ANSWER");
    // Read once, when the shell is built: only the exact text "1" turns it on, and later changes
    // to the variable are not seen.
    autoAnswer_ = env && std::string(env) == "1";
}

MessageAnswer WindowShell::ShowMessage(std::string_view text, MessageIcon icon, MessageButtons buttons)
{
    if (autoAnswer_) {
        std::fprintf(
            stderr, "Quillon message (%s): %.*s\n", IconName(icon), static_cast<int>(text.size()), text.data());
        return DefaultAnswer(buttons);
    }
    // The box belongs to the active window, if there is one, and starts with no buttons; the
    // buttons for the requested kind are added below.
    QMessageBox box(BoxIcon(icon), QString::fromUtf8(kMessageTitle.data(), static_cast<int>(kMessageTitle.size())),
        QString::fromUtf8(text.data(), static_cast<int>(text.size())), QMessageBox::NoButton,
        QApplication::activeWindow());
    switch (buttons) {
    case MessageButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case MessageButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case MessageButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Cancel:
        return MessageAnswer::Cancel;
    case QMessageBox::Yes:
        return MessageAnswer::Yes;
    case QMessageBox::No:
        return MessageAnswer::No;
    default:
        // Any other result, such as Ok or a box closed without one of the listed buttons, means No
        // for a Yes/No question and Ok otherwise.
        return buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
    }
}

void WindowShell::EndProgram()
{
    ended_ = true;
    // Before the event loop runs this does nothing; the entry routine then sees Ended().
    QCoreApplication::exit(0);
}

} // namespace quillon
