/*
 * Builds the peek's message dialog in code: a centred, word-wrapping label above an Exit button
 * that closes the dialog, with the window placed in the middle of the primary screen.
 * DisplayMessage only replaces the label's text.
 */
#include "peek/ui/frmRarPeekerMessage.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace quillon {

frmRarPeekerMessage::frmRarPeekerMessage(QWidget* parent)
    : QDialog(parent)
    , lblMessage(new QLabel(this))
    , cmdExit(new QPushButton(QStringLiteral("&Exit"), this))
{
    setObjectName(QStringLiteral("frmRarPeekerMessage"));
    setWindowTitle(QStringLiteral("Quillon"));
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setAlignment(Qt::AlignCenter);
    lblMessage->setWordWrap(true);
    lblMessage->setMinimumWidth(320);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblMessage);
    layout->addWidget(cmdExit, 0, Qt::AlignHCenter);
    connect(cmdExit, &QPushButton::clicked, this, &QDialog::close);
    // adjustSize has to run before the move, so that rect() already has the laid-out size used for
    // centring.
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Undoes the most recent application override cursor when the dialog is built; with none set,
    // Qt does nothing.
    QGuiApplication::restoreOverrideCursor();
}

void frmRarPeekerMessage::DisplayMessage(const QString& text)
{
    lblMessage->setText(text);
}

} // namespace quillon
