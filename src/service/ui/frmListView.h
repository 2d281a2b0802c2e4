#pragma once
// The title rename window: a post's files (from a peek into its archive), the words of a file
// name as labels to pick from, and the new title with Rename, which queues "UpdateTitle" for the
// main list's selected post. The state is the core's (nzb/TitleRename.h); the window draws it.
#include "nzb/TitleRename.h"
#include "service/AdminQueue.h"

#include <QWidget>

#include <string_view>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace quillon {

class frmListView : public QWidget {
    Q_OBJECT
public:
    // Window load: `selectedFileRowText` (the customiser's current file row) goes into the title
    // box. Rename queues into `queue` and reaches the main list through `target`.
    frmListView(
        AdminQueue& queue, RenameTarget target, std::string_view selectedFileRowText, QWidget* parent = nullptr);

    // The caption: "Rename Title : " or "View : " followed by a file name.
    void SetCaption(const std::string& caption);
    // A peek listing ("name-@-size|..."): the file rows, a proposed title, then the word labels
    // of the name in the caption.
    void FillListView(std::string_view listing);
    // The word labels of `name`.
    void FillPictureBox(std::string_view name);

    const TitleRename& State() const { return state_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildWindow();
    void DrawWords();
    void DrawWordColours();
    void DrawFiles();
    void ShowNewName();
    void NewNameEdited(const QString& text);
    void Rename();

    AdminQueue& queue_;
    RenameTarget target_;
    TitleRename state_;
    bool showingName_ = false;

    QTreeWidget* lvCustomMaker = nullptr;
    QWidget* picRenameFilters = nullptr;
    std::vector<QLabel*> lblWord;
    QLineEdit* txtNewName = nullptr;
    QPushButton* cmdRename = nullptr;
    QPushButton* cmdClose = nullptr;
};

} // namespace quillon
