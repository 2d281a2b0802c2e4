#pragma once
// The peek's small message window: one text and an Exit button, centred on the screen.
#include <QDialog>

class QLabel;
class QPushButton;

namespace quillon {

class frmRarPeekerMessage final : public QDialog {
    Q_OBJECT
public:
    explicit frmRarPeekerMessage(QWidget* parent = nullptr);

    void DisplayMessage(const QString& text);

private:
    QLabel* lblMessage;
    QPushButton* cmdExit;
};

} // namespace quillon
