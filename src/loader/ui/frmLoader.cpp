/*
 * Qt window that serves the loader sequence: a fixed-size window with one centred label. Load
 * hands the window to RunLoader, which calls Centre, ShowStatus, ShowMessage and Hide as it goes,
 * and messages go through the shell's message box.
 */
#include "loader/ui/frmLoader.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace quillon {

frmLoader::frmLoader(ProgramShell& shell, QWidget* parent)
    : QWidget(parent)
    , shell_(shell)
    , lblStatus_(new QLabel(this))
{
    setObjectName("frmLoader");
    // Each byte of the text becomes one character.
    setWindowTitle(QString::fromLatin1(kLoaderCaption.data(), static_cast<int>(kLoaderCaption.size())));
    setFixedSize(360, 90);
    lblStatus_->setObjectName("lblStatus");
    lblStatus_->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblStatus_);
}

LoaderEnd frmLoader::Load(const std::filesystem::path& folder, const Runtime& runtime, const LoaderSystem& system)
{
    const LoaderEnd end = RunLoader(folder, runtime, *this, system);
    hide();
    return end;
}

void frmLoader::Centre()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    // Centred on the primary screen's whole area: 1920 wide gives left (1920 - 360) / 2 = 780.
    move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
}

void frmLoader::ShowStatus(std::string_view text)
{
    lblStatus_->setText(QString::fromLatin1(text.data(), static_cast<int>(text.size())));
    if (!isVisible())
        show();
    // The work that follows holds the window until it is done: paint the new text now.
    repaint();
    // Paints and other queued events run, while clicks and keys wait until the loader returns to
    // the event loop.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void frmLoader::ShowMessage(std::string_view text)
{
    shell_.ShowMessage(text, MessageIcon::Information, MessageButtons::Ok);
}

void frmLoader::Hide()
{
    hide();
}

} // namespace quillon
