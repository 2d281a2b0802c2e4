#pragma once
// The index in the main window: lvCats drawn from the category list, lvFiles over the main list,
// the letter buttons, cboPoster's entries, and the events that choose a category, show a letter,
// sort a column and open a post's NFO. The work itself is the session's (app/MainSession.h, which
// owns the lists, and index/CategoryLoader.h for the order of a load); this class only carries
// it to and from the controls it is given (IndexControls).
#include "app/MainSession.h"
#include "app/ui/EditableFilesModel.h"
#include "app/ui/MainControls.h"
#include "index/ui/FilesModel.h"
#include "service/AdminQueue.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quillon {

class frmMain;

class MainIndex : public QObject, private IndexView {
    Q_OBJECT
public:
    MainIndex(frmMain& window, IndexControls controls);
    ~MainIndex() override;

    // The letter buttons A..Z are made during start-up; their clicks are connected then.
    void ConnectLetterButtons();

    // The category list reply in fill mode (start-up: the snapshot is read and deleted) or update
    // mode (tmrUpdate); a reply without CR LF leaves lvCats as it is.
    void LoadCategoryList(bool updateMode);
    // Tmp/LastIndex from the rows of lvCats (shutdown).
    void SaveCategorySnapshot();

    // A click on lvCats / on cmdAtoZ(index). False when nothing was loaded (no row selected, or
    // a newer choice took over while this one let events run).
    bool ChooseCategory();
    bool ShowLetter(int index);
    // A click on lvFiles' header `section`.
    void ColumnClick(int section);
    // A double click on lvFiles: the selected row's NFO, fetched and opened.
    void OpenNfoOfSelectedRow();
    // The search options' "clear category choice".
    void ClearCategoryChoice();
    // No row of lvCats selected (at the end of start-up, and when "Global" is chosen).
    void ClearSelection();
    // tmrServer moved ServerTime: the "Age" cells follow.
    void ServerTimeChanged();

    // Clears the word bar when a category is chosen; the word bar's owner sets it.
    std::function<void()> clearWordBar;

    // The operations and the lists they fill.
    MainSession& Session() { return session_; }
    CategoryList& Categories() { return session_.Categories(); }
    MainList& Files() { return files_; }
    FilesModel& Model() { return model_; }

    // Where an administrator's title edits are queued; without one set they are kept by a
    // recorder of the window's own.
    void SetAdminQueue(AdminQueue* queue) { adminQueue_ = queue; }
    const RecordingAdminQueue& RecordedAdminActions() const { return recorded_; }
    // The end of an in-place title edit of `row`.
    void EndTitleEdit(std::size_t row, const std::string& text);

    // lvCats redrawn from the category list (texts, totals, marks).
    void DrawCategories();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // IndexView.
    void BeginCategoryLoad() override;
    void BeginLetterLoad(int index) override;
    void ShowStatus(IndexStatus status, char letter) override;
    void HideFiles() override;
    void FillApplied() override;
    void EnableLetters(const LetterSet& letters) override;
    void EndLoad() override;
    void SelectGroupOption() override;

    void BeginLoad();
    void LoadReturned();
    void ResetLetterButtons(bool disable);
    void SetLetterColour(int index, bool red);
    void CoverFiles();
    void BusyPointer(bool busy);
    void ClearWordBar();
    void SelectionFollowsList();
    void PosterChosen(int entry);

    frmMain& w_;
    IndexControls c_;
    MainSession session_;
    MainList& files_;
    EditableFilesModel model_;
    RecordingAdminQueue recorded_;
    AdminQueue* adminQueue_ = nullptr;
    bool lettersConnected_ = false;
    bool busy_ = false; // a load runs: from its first step to the end of the latest one
    int depth_ = 0; // loads of ours on the stack (a newer one runs inside an older one)
    std::string statusBeforeLoad_; // the status texts before the first of the running loads
    std::string statusBaseBeforeLoad_;
};

} // namespace quillon
