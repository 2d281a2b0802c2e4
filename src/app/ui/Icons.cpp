/*
 * Draws every picture of the image list at run time with QPainter rather than loading bitmaps. A
 * resource id becomes an image number, the number is looked up in kKinds, and the entry's shape,
 * label and colour pick which drawing steps run. Most pictures are a 32-pixel transparent square
 * holding a page outline, an emblem in the upper part and a coloured label band across the lower
 * part; the folder picture is drawn alone. ImageList keeps the drawn pictures as icons, filled
 * once by LoadResources and read 1-based through Image, while the 16-pixel header sort arrows are
 * drawn separately.
 */
#include "app/ui/Icons.h"

#include <QPainter>
#include <QPainterPath>

namespace quillon {
namespace {

constexpr int kSize = 32;

enum class Shape { Page, Folder, Picture, Music, Film, Nzb, Text, Archive, Check, Globe, Help };

struct Kind {
    int image;
    Shape shape;
    const char* label;
    QRgb colour;
};

// The kinds with a picture of their own; every other image is a plain page.
constexpr Kind kKinds[] = {
    { 15, Shape::Page, "PAR2", 0xff6a3fb5 },
    { 16, Shape::Archive, "ZIP", 0xffd9a400 },
    { 17, Shape::Archive, "RAR", 0xff8e2c8e },
    { 18, Shape::Check, "SFV", 0xff2e8b57 },
    { 28, Shape::Picture, "BMP", 0xff1f7ab8 },
    { 29, Shape::Picture, "JPG", 0xff1f9fb8 },
    { 31, Shape::Music, "FLAC", 0xffb8591f },
    { 33, Shape::Nzb, "NZB", 0xff1b6ec2 },
    { 34, Shape::Text, "NFO", 0xff5a5a5a },
    { 35, Shape::Page, "DOC", 0xff2b579a },
    { 36, Shape::Music, "MP3", 0xffd2691e },
    { 37, Shape::Page, "PDF", 0xffc62828 },
    { 38, Shape::Help, "CHM", 0xff00796b },
    { 39, Shape::Page, "DJVU", 0xff6d4c41 },
    { 40, Shape::Globe, "HTML", 0xffe65100 },
    { 41, Shape::Film, "AVI", 0xff37474f },
    { 42, Shape::Film, "MKV", 0xff4a148c },
    { 44, Shape::Folder, "", 0xffe0a526 },
};

// Linear search of kKinds; null for any image number without an entry, which DrawImage turns into
// a plain grey page.
const Kind* FindKind(int image)
{
    for (const Kind& kind : kKinds)
        if (kind.image == image)
            return &kind;
    return nullptr;
}

void DrawPage(QPainter& p, QColor edge)
{
    QPainterPath page;
    page.moveTo(6, 1);
    page.lineTo(20, 1);
    page.lineTo(27, 8);
    page.lineTo(27, 31);
    page.lineTo(6, 31);
    page.closeSubpath();
    p.setPen(QPen(edge.darker(130), 1));
    p.setBrush(QColor(0xfa, 0xfa, 0xfa));
    p.drawPath(page);
    p.setBrush(QColor(0xdd, 0xdd, 0xdd));
    p.drawPolygon(QPolygon({ QPoint(20, 1), QPoint(20, 8), QPoint(27, 8) }));
}

void DrawBand(QPainter& p, const char* label, QColor colour)
{
    // An empty label draws no band at all.
    if (!*label)
        return;
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRect(1, 19, 30, 11);
    QFont font;
    // Labels of four letters (PAR2, FLAC, DJVU, HTML) get 8-pixel text and three-letter ones
    // 9-pixel, so the longer ones still fit the 30-pixel band.
    font.setPixelSize(std::char_traits<char>::length(label) > 3 ? 8 : 9);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(1, 19, 30, 11), Qt::AlignCenter, label);
}

void DrawFolder(QPainter& p, QColor colour)
{
    p.setPen(QPen(colour.darker(150), 1));
    p.setBrush(colour.darker(115));
    p.drawRoundedRect(QRectF(2, 6, 12, 6), 2, 2);
    p.drawRect(QRectF(2, 9, 28, 19));
    p.setBrush(colour);
    p.drawRect(QRectF(2, 12, 28, 16));
    // Three lines of posts peeking out of the folder.
    p.setPen(QPen(QColor(0xff, 0xff, 0xff, 200), 1.5));
    for (int y : { 16, 20, 24 })
        p.drawLine(7, y, 25, y);
}

void DrawPicture(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x8e, 0xc9, 0xf0));
    p.drawRect(9, 4, 16, 12);
    p.setBrush(QColor(0x3c, 0x9a, 0x3c));
    p.drawPolygon(QPolygon({ QPoint(9, 16), QPoint(15, 8), QPoint(19, 13), QPoint(21, 10), QPoint(25, 16) }));
    p.setBrush(QColor(0xff, 0xd5, 0x4f));
    p.drawEllipse(QPoint(21, 7), 2, 2);
}

void DrawNote(QPainter& p, QColor colour)
{
    p.setPen(QPen(colour, 2));
    p.drawLine(14, 5, 14, 14);
    p.drawLine(22, 3, 22, 12);
    p.drawLine(14, 5, 22, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QPointF(12, 14.5), 2.5, 2);
    p.drawEllipse(QPointF(20, 12.5), 2.5, 2);
}

void DrawFilm(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x26, 0x26, 0x26));
    p.drawRect(8, 3, 18, 14);
    p.setBrush(Qt::white);
    // y takes 4, 8 and 12, giving three sprocket holes down each side of the frame.
    for (int y = 4; y < 16; y += 4) {
        p.drawRect(9, y, 2, 2);
        p.drawRect(23, y, 2, 2);
    }
    p.setBrush(QColor(0x90, 0xca, 0xf9));
    p.drawRect(12, 5, 10, 10);
}

void DrawDownArrow(QPainter& p, QColor colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRect(15, 3, 4, 7);
    p.drawPolygon(QPolygon({ QPoint(11, 10), QPoint(23, 10), QPoint(17, 16) }));
}

void DrawTextLines(QPainter& p)
{
    p.setPen(QPen(QColor(0x70, 0x70, 0x70), 1));
    for (int y : { 6, 9, 12, 15 })
        p.drawLine(9, y, y == 15 ? 18 : 24, y);
}

void DrawZipper(QPainter& p, QColor colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // y runs 3, 6, 9, 12, 15: odd rows sit at x 15 and even rows at x 17, so the five teeth
    // alternate left and right above the pull drawn next.
    for (int y = 3; y < 17; y += 3)
        p.drawRect(y % 2 ? 15 : 17, y, 3, 2);
    p.drawRect(14, 14, 6, 4);
}

void DrawCheck(QPainter& p, QColor colour)
{
    p.setPen(QPen(colour, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygon({ QPoint(11, 10), QPoint(15, 14), QPoint(23, 5) }));
}

void DrawGlobe(QPainter& p, QColor colour)
{
    p.setPen(QPen(colour, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(17, 10), 7, 7);
    p.drawEllipse(QPointF(17, 10), 3, 7);
    p.drawLine(10, 10, 24, 10);
}

void DrawQuestion(QPainter& p, QColor colour)
{
    QFont font;
    font.setPixelSize(15);
    font.setBold(true);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(QRect(8, 2, 18, 16), Qt::AlignCenter, "?");
}

QPixmap DrawImage(int image)
{
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const Kind* kind = FindKind(image);
    // Images with no kKinds entry get a neutral grey edge.
    const QColor colour = kind ? QColor::fromRgba(kind->colour) : QColor(0x90, 0x90, 0x90);
    // A folder is only the folder shape: no page outline and no label band.
    if (kind && kind->shape == Shape::Folder) {
        DrawFolder(p, colour);
        return pixmap;
    }
    DrawPage(p, colour);
    // Unknown images stop here as a bare page with no emblem or band.
    if (!kind)
        return pixmap;
    switch (kind->shape) {
    case Shape::Picture:
        DrawPicture(p);
        break;
    case Shape::Music:
        DrawNote(p, colour);
        break;
    case Shape::Film:
        DrawFilm(p);
        break;
    case Shape::Nzb:
        DrawDownArrow(p, colour);
        break;
    case Shape::Text:
        DrawTextLines(p);
        break;
    case Shape::Archive:
        DrawZipper(p, colour);
        break;
    case Shape::Check:
        DrawCheck(p, colour);
        break;
    case Shape::Globe:
        DrawGlobe(p, colour);
        break;
    case Shape::Help:
        DrawQuestion(p, colour);
        break;
    // Page kinds (PAR2, DOC, PDF, DJVU) show just the page and their band; Folder was handled
    // above and is listed only so the switch names every Shape.
    case Shape::Page:
    case Shape::Folder:
        break;
    }
    DrawBand(p, kind->label, colour);
    return pixmap;
}

QPixmap DrawSortPicture(int direction) // 0 none, 1 up, -1 down
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    // No sort still yields a 16 by 16 transparent pixmap rather than a null one.
    if (direction == 0)
        return pixmap;
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x50, 0x50, 0x50));
    if (direction > 0)
        p.drawPolygon(QPolygon({ QPoint(3, 11), QPoint(13, 11), QPoint(8, 5) }));
    else
        p.drawPolygon(QPolygon({ QPoint(3, 5), QPoint(13, 5), QPoint(8, 11) }));
    return pixmap;
}

} // namespace

QPixmap ResourceBitmap(int id)
{
    // Resource 101 is image 1 and 147 is image 47; 100 gives 0 and 148 gives 48, both outside the
    // range, so they return a null pixmap.
    const int image = id - 100;
    if (image < 1 || image > kImageCount)
        return {};
    return DrawImage(image);
}

QIcon SortIcon(std::string_view key)
{
    if (key == "no")
        return QIcon(DrawSortPicture(0));
    if (key == "up")
        return QIcon(DrawSortPicture(1));
    if (key == "down")
        return QIcon(DrawSortPicture(-1));
    return {};
}

ImageList::ImageList(QObject* parent)
    : QObject(parent)
{
    setObjectName("imglistFiles");
}

void ImageList::LoadResources()
{
    // A second call changes nothing, so the list never holds the images twice.
    if (!images_.empty())
        return;
    for (int id = kFirstImageResource; id < kFirstImageResource + kImageCount; ++id)
        images_.emplace_back(ResourceBitmap(id));
}

QIcon ImageList::Image(int n) const
{
    // Before LoadResources Count is 0, so every n returns a null icon.
    if (n < 1 || n > Count())
        return {};
    return images_[static_cast<std::size_t>(n - 1)];
}

} // namespace quillon
