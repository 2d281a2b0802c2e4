/*
 * Draws the customiser's filter pictures in code rather than loading them: each is a
 * kFilterBitmapSize-square pixmap filled white, with either a rounded coloured badge for one file
 * kind or a crossed-out box for the clear picture. FilterBitmap maps ids to pictures: 147 is the
 * clear picture, 101 to 146 become kind id - 100 and are looked up in kBadges. DrawIconBitmap
 * masks out one colour and puts the result in a label. Antialiasing is off throughout so that the
 * white background stays exactly white and only the background is masked.
 */
#include "nzb/ui/CustomiserIcons.h"

#include <QBitmap>
#include <QLabel>
#include <QPainter>

#include <string_view>

namespace quillon {
namespace {

// One row of the badge table: the kind number it matches, a label of at most three letters, and an
// opaque ARGB fill colour.
struct KindBadge {
    int kind;
    const char* label;
    QRgb colour;
};

// Each kind of file gets a coloured badge with a short label; kinds not listed get a grey one.
constexpr KindBadge kBadges[] = {
    { 15, "P2", 0xff6a3fb5 },
    { 16, "ZIP", 0xffd9a400 },
    { 17, "RAR", 0xff8e2c8e },
    { 18, "SFV", 0xff2e8b57 },
    { 28, "BMP", 0xff1f7ab8 },
    { 29, "JPG", 0xff1f9fb8 },
    { 31, "FLA", 0xffb8591f },
    { 33, "NZB", 0xff1b6ec2 },
    { 34, "TXT", 0xff5a5a5a },
    { 35, "DOC", 0xff2b579a },
    { 36, "MP3", 0xffd2691e },
    { 37, "PDF", 0xffc62828 },
    { 38, "CHM", 0xff00796b },
    { 39, "DJV", 0xff6d4c41 },
    { 40, "WEB", 0xffe65100 },
    { 41, "VID", 0xff37474f },
    { 42, "MKV", 0xff4a148c },
};

// Linear search of kBadges; nullptr for any kind the table does not list.
const KindBadge* FindBadge(int kind)
{
    for (const KindBadge& badge : kBadges)
        if (badge.kind == kind)
            return &badge;
    return nullptr;
}

// The white fill is the background that DrawIconBitmap masks out when the caller passes white as
// the transparent colour.
QPixmap WhiteCanvas()
{
    QPixmap pixmap(kFilterBitmapSize, kFilterBitmapSize);
    pixmap.fill(Qt::white);
    return pixmap;
}

QPixmap DrawBadge(int kind)
{
    const KindBadge* badge = FindBadge(kind);
    // Unlisted kinds get a grey badge labelled with the kind number, so kind 20 shows "20" at 10
    // px.
    const QColor colour = badge ? QColor::fromRgb(badge->colour) : QColor(0x80, 0x80, 0x80);
    const QString label = badge ? QString::fromLatin1(badge->label) : QString::number(kind);
    QPixmap pixmap = WhiteCanvas();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, false); // no blended edges: white stays exactly white
    p.setPen(QPen(colour.darker(140), 1));
    p.setBrush(colour);
    // The badge spans x 1 to 21 and y 3 to 19 (24 - 3 = 21 wide, 24 - 7 = 17 high), leaving a
    // white margin that gets masked out.
    p.drawRoundedRect(QRect(1, 3, kFilterBitmapSize - 3, kFilterBitmapSize - 7), 3, 3);
    QFont font;
    // Three-letter labels such as "MKV" drop to 8 px so they fit inside the 21 px badge.
    font.setPixelSize(label.size() > 2 ? 8 : 10);
    font.setBold(true);
    font.setStyleStrategy(QFont::NoAntialias);
    p.setFont(font);
    p.setPen(QColor(0xfe, 0xfe, 0xfe)); // not pure white: the label must not turn transparent
    p.drawText(QRect(1, 3, kFilterBitmapSize - 3, kFilterBitmapSize - 7), Qt::AlignCenter, label);
    return pixmap;
}

QPixmap DrawClear()
{
    QPixmap pixmap = WhiteCanvas();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1));
    p.setBrush(QColor(0xf0, 0xf0, 0xf0));
    // The box spans 3 to 20, leaving a white margin on every side.
    p.drawRect(QRect(3, 3, 17, 17)); // an empty check box ...
    p.setPen(QPen(QColor(0xc6, 0x28, 0x28), 3));
    p.drawLine(6, 6, 17, 17); // ... crossed out
    p.drawLine(17, 6, 6, 17);
    return pixmap;
}

} // namespace

QPixmap FilterBitmap(int id)
{
    if (id == kClearFilterBitmap)
        return DrawClear();
    // 147 has already been handled, so only 101 to 146 pass here; 100 or 148 give a null pixmap.
    if (id < kFirstFilterBitmap || id > kClearFilterBitmap)
        return {};
    // For example, id 133 becomes kind 33 and draws the blue "NZB" badge.
    return DrawBadge(id - 100);
}

void DrawIconBitmap(QLabel& picture, QColor transparent, int image)
{
    QPixmap pixmap = FilterBitmap(image);
    // A null pixmap is shown without a mask; MaskInColor hides exactly the pixels equal to
    // `transparent`.
    if (!pixmap.isNull())
        pixmap.setMask(pixmap.createMaskFromColor(transparent, Qt::MaskInColor));
    picture.setPixmap(pixmap);
    // A 24 px picture in a 28 px label leaves 2 px on each side.
    picture.setFixedSize(kFilterBitmapSize + 4, kFilterBitmapSize + 4);
    picture.setAlignment(Qt::AlignCenter);
}

} // namespace quillon
