#pragma once
// The pictures of the main window's image list `imglistFiles`: 47 images, image n being bitmap
// resource 100 + n, all drawn here. The file kinds of a post (15 par2, 16 zip, 17 archive, 18
// sfv, 28 bmp, 29 gif/jpeg, 31 lossless audio, 33 nzb, 34 text, 35 doc, 36 mp3, 37 pdf, 38 chm,
// 39 djvu, 40 html, 41 video, 42 mkv) each have a picture of their own, as do the category (44),
// the post (33) and the NFO (34). Also the sort pictures of the column headers.
#include <QIcon>
#include <QObject>
#include <QPixmap>

#include <string_view>
#include <vector>

namespace quillon {

inline constexpr int kImageCount = 47;
inline constexpr int kFirstImageResource = 101;
inline constexpr int kCategoryImage = 44;
inline constexpr int kPostImage = 33;
inline constexpr int kNfoImage = 34;

// Bitmap resource `id` (101 to 147); a null pixmap for any other id.
QPixmap ResourceBitmap(int id);

// Header sort pictures by key: "no", "up", "down"; a null icon for any other key.
QIcon SortIcon(std::string_view key);

// The image list as a control of the window: images numbered from 1.
class ImageList : public QObject {
    Q_OBJECT
public:
    explicit ImageList(QObject* parent = nullptr);
    // Adds the resources 101 to 147 in order (once).
    void LoadResources();
    int Count() const { return static_cast<int>(images_.size()); }
    // Image n (1-based); a null icon when there is none.
    QIcon Image(int n) const;

private:
    std::vector<QIcon> images_;
};

} // namespace quillon
