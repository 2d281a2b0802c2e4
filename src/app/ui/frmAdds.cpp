/*
 * Shows the picture files of the adverts folder one at a time. Load unpacks the adverts, lists and
 * shuffles the pictures, shows the first one and starts a five-second change timer. ShowNext and
 * resizeEvent both go through ShowScaled, so the current picture is always fitted to the panel's
 * size.
 */
#include "app/ui/frmAdds.h"

#include "app/ui/frmMain.h"

#include <QDir>
#include <QPixmap>
#include <QVBoxLayout>

#include <algorithm>
#include <random>

namespace quillon {

frmAdds::frmAdds(frmMain& owner)
    : QWidget(&owner, Qt::Tool | Qt::FramelessWindowHint)
    , owner_(owner)
{
    setObjectName("frmAdds");
    setAccessibleName("Adverts");
    setAttribute(Qt::WA_ShowWithoutActivating);
    picture_ = new QLabel(this);
    picture_->setObjectName("picAdd");
    picture_->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(picture_);
    shuffle_.setInterval(5000);
    connect(&shuffle_, &QTimer::timeout, this, &frmAdds::ShowNext);
}

void frmAdds::Load()
{
    UnpackAdds(owner_.Context());
    const QDir folder(QString::fromStdString(owner_.Store().AddsDir().string()));
    pictures_.clear();
    for (const QString& name :
        folder.entryList({ "*.png", "*.jpg", "*.jpeg", "*.gif", "*.bmp" }, QDir::Files, QDir::Name))
        pictures_ << folder.filePath(name);
    // The generator is never seeded: every run shows the same order.
    static std::mt19937 generator;
    std::shuffle(pictures_.begin(), pictures_.end(), generator);
    next_ = 0;
    ShowNext();
    // With zero or one picture a change would show nothing new, so the timer runs only for two or
    // more.
    if (pictures_.size() > 1)
        shuffle_.start();
    show();
}

void frmAdds::ShowNext()
{
    // The picture wraps by modulo: with 3 pictures, the draws 0, 1, 2, 3 show pictures 0, 1, 2, 0.
    // An empty list gives a null pixmap, which ShowScaled turns into a cleared label.
    current_ = pictures_.isEmpty() ? QPixmap() : QPixmap(pictures_[next_ % pictures_.size()]);
    ++next_;
    ShowScaled();
}

void frmAdds::ShowScaled()
{
    if (current_.isNull())
        picture_->clear();
    else
        picture_->setPixmap(current_.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void frmAdds::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ShowScaled();
}

} // namespace quillon
