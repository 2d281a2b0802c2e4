#pragma once
// The main window's narrowing tools: the word bar with its "Apply" button, the poster filter run
// by tmrPosterFilter, and the search box with its two options. The operations are the session's
// (app/MainSession.h) and the rules the filter core's (filter/WordBar.h, SearchFlow.h); this
// class carries them to and from the controls it is given (FilterControls). It lives as a child
// of the window.
#include "app/ui/MainControls.h"
#include "filter/SearchFlow.h"
#include "filter/WordBar.h"
#include "service/AdminQueue.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <string>
#include <vector>

class QLabel;

namespace quillon {

class frmMain;

class MainFilterActions : public QObject, private SearchWindow {
    Q_OBJECT
public:
    MainFilterActions(frmMain& window, FilterControls controls);
    ~MainFilterActions() override;

    // Where "Apply" queues its actions. Without one the actions go nowhere (no database layer
    // is reachable from here).
    void SetAdminQueue(AdminQueue* queue) { queue_ = queue; }

    // The word bar built from the title of lvFiles' selected row (a click on a post).
    void BuildWordBarFromSelection();
    void BuildWordBar(std::string_view title);
    void ClearWordBar();
    const WordBar& Words() const { return bar_; }
    // The label of word `index` (nullptr past the end).
    QLabel* WordLabelAt(std::size_t index) const;
    void ClickWord(std::size_t index);
    void HoverWord(std::size_t index);
    void HoverHolder();
    // "Apply": the title pattern queued and cut out of the list's titles. Returns the pattern.
    std::string ApplyWordFilter();

    // tmrPosterFilter's tick: the list refilled with the chosen poster's posts.
    void RunPosterFilter();

    // A click on cmdSearch (or Enter in the box); a click on "Global".
    void RunSearch();
    void ChooseGlobal();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // SearchWindow.
    std::string SearchBoxText() const override;
    SearchOption SelectedOption() const override;
    void PrepareForSearch() override;
    void SendActivity(std::string_view text) override;
    void ShowStatus(std::string_view text) override;
    void FillList(std::string_view results, std::string_view groupName) override;
    void SortByAgeColumn() override;
    std::size_t ShowList() override;
    void ClearSearchBox() override;
    void ShowServiceUnreachable() override;

    void Connect();
    void DrawWords();
    void ResetLetters();
    void HideSelectionWithoutFocus(bool hide);
    void SearchKeyReleased(int key);
    void SetBusy(bool busy);
    void CoverListForRefill();

    frmMain& w_;
    FilterControls c_;
    WordBar bar_;
    std::vector<QPointer<QLabel>> labels_;
    AdminQueue* queue_ = nullptr;
    QObject* txtSearch_ = nullptr; // the controls this object watches
    QLabel* lblWord_ = nullptr;
    QObject* filesViewport_ = nullptr;
    int busy_ = 0;
};

// Creates the window's MainFilterActions (object name "MainFilterActions") and connects it.
MainFilterActions& ConnectFilterActions(frmMain& window, FilterControls controls);

} // namespace quillon
