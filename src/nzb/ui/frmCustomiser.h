#pragma once
// The post customiser window ("Nzb Customiser"): the files of one post with their kinds and
// sizes, the post's poster, date and totals, check boxes with All / Clear / Flip, filter
// pictures that check every file of a kind, and Export, which writes the custom NZB. Its popup
// menu offers "Rar Peek" and "Rename From Filename". The work is the customiser core's
// (nzb/Customiser.h); the window shows it and forwards events.
#include "app/ProgramShell.h"
#include "nzb/Customiser.h"
#include "nzb/RandomSequence.h"
#include "nzb/TitleRename.h"
#include "service/AdminQueue.h"
#include "service/Service.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTreeView;

namespace quillon {

class CustomListModel;
class frmListView;

// What the customiser needs from the program around it.
struct CustomiserContext {
    ServiceContext service;
    ProgramShell& shell;
    RandomSequence& random; // the program's one sequence, shared with the Download action
    AdminQueue* adminQueue = nullptr; // where Rename queues; none: kept by the window
    RenameTarget renameTarget; // the main list, for Rename
    QWidget* mainWindow = nullptr; // the customiser opens at its left and top
    // The archive peek of one article, for "Rar Peek"; nothing happens while it is empty.
    MessagePeek rarPeek;
    // Opens a written document; by default the NZB program or the text viewer (Control.ini).
    std::function<void(const std::string& path)> openDocument;
};

class frmCustomiser : public QWidget {
    Q_OBJECT
public:
    explicit frmCustomiser(CustomiserContext context, QWidget* parent = nullptr);
    ~frmCustomiser() override;

    // FillListView: asks for the post's file list and shows it. False (after the message "Error
    // Retrieving a file List.") when the service gave none.
    bool FillListView(const CustomiserPost& post);

    const PostCustomiser& Customiser() const { return customiser_; }
    // The rename window opened last by "Rename From Filename" or a "Rar Peek" that found a
    // listing (null when none is open).
    frmListView* RenameWindow() const;
    // A click on button `index` of cmdCustomNzbButtons (0 All, 1 Clear, 2 Flip, 3 Export).
    void ButtonClicked(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildWindow();
    void BuildButtonRow();
    void ShowPostInfo();
    void FillImageFilter();
    void RefreshSelectedSize();
    void RowsChanged();
    void ListReleased(Qt::MouseButton button, const QPoint& globalPos);
    void FilterPictureClicked(const QString& tag);
    void MarkFilterPicture(QLabel* picture);
    void RenameFromFilename();
    void RarPeek();

    CustomiserContext context_;
    PostCustomiser customiser_;
    CustomiserPost post_;
    std::unique_ptr<RecordingAdminQueue> ownQueue_;
    CustomListModel* model_ = nullptr;
    QPointer<frmListView> renameWindow_;
    bool peeking_ = false; // a "Rar Peek" waits for its session

    QLabel* lblPoster = nullptr;
    QLabel* lblUsenetDate = nullptr;
    QLabel* lblTotalDataSize = nullptr;
    QLabel* lblTotalParSize = nullptr;
    QLabel* lblCustomTotalFiles = nullptr;
    QLabel* lblCustomFileSize = nullptr;
    QWidget* picCustomNzbButtons = nullptr;
    std::vector<QPushButton*> cmdCustomNzbButtons;
    QWidget* picCustomListFilter = nullptr;
    std::vector<QLabel*> picImageFilter;
    QTreeView* lvCustomMaker = nullptr;
    QPushButton* cmdClose = nullptr;
    QMenu* tmprar = nullptr;
    QAction* mnuRarPeek = nullptr;
    QAction* mnuRenameFromFilename = nullptr;
};

// "View Files" (mnuNzbViewFiles) for the main list's current post: the customiser, shown, or
// null when there is no current post or the service gave no file list.
frmCustomiser* ShowPostCustomiser(const std::optional<CustomiserPost>& current, CustomiserContext context);

} // namespace quillon
