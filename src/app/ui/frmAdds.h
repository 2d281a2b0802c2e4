#pragma once
// The advertising panel: the pictures of the Adds folder, one at a time, changing every 5
// seconds in a shuffled order. It floats over its place in the main window (tmrAddsPos keeps
// it there) and shows nothing when there are no pictures.
#include <QLabel>
#include <QPixmap>
#include <QStringList>
#include <QTimer>
#include <QWidget>

namespace quillon {

class frmMain;

class frmAdds : public QWidget {
    Q_OBJECT
public:
    explicit frmAdds(frmMain& owner);
    // Unpacks Adds.zip when there is one, reads the pictures and shows the panel.
    void Load();
    const QStringList& Pictures() const { return pictures_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowNext();
    void ShowScaled();

    frmMain& owner_;
    QLabel* picture_ = nullptr;
    QStringList pictures_;
    QPixmap current_;
    int next_ = 0;
    QTimer shuffle_;
};

} // namespace quillon
