#pragma once
// The clipboard window: the posts on the clipboard, one checked row each, with size, age and an
// NFO mark. While it is open the rows are the clipboard; closing it (any way) hands the rows
// back to `ClipboardLines` in row order.
#include "base/ProgramState.h"
#include "index/IndexLine.h"

#include <QDialog>

#include <chrono>
#include <functional>
#include <vector>

class QTreeWidget;

namespace quillon {

class ImageList;

inline constexpr const char* kNfoToolTip = "Double Click To View Nfo File.";

class frmClipboard : public QDialog {
    Q_OBJECT
public:
    // `images` is the main window's image list (may be null: rows then have no pictures).
    frmClipboard(ProgramState& state, const ImageList* images, QWidget* mainWindow);
    ~frmClipboard() override; // a window destroyed unclosed still hands its rows back

    QTreeWidget* lvClipboard = nullptr;

    // The record held by a row (its Tag).
    const clsNzbListItems& Record(int row) const;
    // Called on a double click on a row whose "Nfo" cell shows the NFO mark; nothing is bound
    // when it is empty.
    std::function<void(const clsNzbListItems&)> viewNfo;

    void done(int result) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void SetUpColumns();
    void ApplyColumnWidths();
    void DisplayClipboard();
    void HandBackRows();

    ProgramState& state_;
    const ImageList* images_;
    std::vector<clsNzbListItems> records_;
    bool handedBack_ = false;
};

// "Show Clipboard" and the double click on the count label: the window, modal.
void ShowClipboard(ProgramState& state, const ImageList* images, QWidget* mainWindow,
    std::function<void(const clsNzbListItems&)> viewNfo = {});

} // namespace quillon
