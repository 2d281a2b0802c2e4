#pragma once
// The customiser's filter pictures: bitmap n (101 to 146) stands for file kind n - 100, bitmap
// 147 is the "clear" picture. All are drawn here on white, which DrawIconBitmap makes
// transparent.
#include <QColor>
#include <QPixmap>

class QLabel;

namespace quillon {

inline constexpr int kFirstFilterBitmap = 101;
inline constexpr int kClearFilterBitmap = 147;
inline constexpr int kFilterBitmapSize = 24;

// Bitmap `id` (101 to 147); a null pixmap for any other id.
QPixmap FilterBitmap(int id);

// Shows bitmap `image` in `picture`, with the pixels of `transparent` left out.
void DrawIconBitmap(QLabel& picture, QColor transparent, int image);

} // namespace quillon
