#pragma once
// Choosing a category and showing a letter: the order of their work, the status texts and the
// points where pending window events run.
//
// Choosing a category (ChooseCategory):
//   the view begins a category load; the poster names are forgotten and SearchResultsShown
//   cleared; "Refreshing Base Index", events; the base archive refreshed when the service's size
//   differs from the local one; "Refreshing Recent Index", events; the latest index id of the base
//   text; when update lines are held, the service's count of newer lines, events; when there are
//   none or their count changed, the update lines fetched (kept only when the reply holds a "|"),
//   events; the recent-index dots stop, lvFiles hidden, "Sorting Index"; the fill (below); the
//   view ends the load, the category's total shown, the "Group" option selected, events.
// Showing a letter (ShowLetter):
//   the view begins a letter load; "Filtering Index"; the letter's section of the base text,
//   events; then, with the local list and the update lines (or, while search results are shown,
//   from those alone), the letter's lines gathered, events between slices; the fill; the first
//   sort by "Age" when none has been done; the view ends the load and shows the letter's count.
// A fill (Fill, also for searches and the poster filter): the rows parsed with the title filter
// and the poster filter, events between slices; the rows put in place (a long re-sort lets events
// run); the poster names updated and the view told; the letter buttons enabled for the letters
// the rows hold and, unless search results are shown, those of the base text.
//
// Pending events can start another load inside a running one (a second click on lvCats or on a
// letter). Every load therefore carries a number; at each pending-event point a load whose number
// is no longer the latest stops at once and leaves nothing of its own behind: no LatestData, no
// rows, no status text, no poster names. The newer load owns the window from its first step.
#include "base/LocalStore.h"
#include "base/ProgramState.h"
#include "base/Runtime.h"
#include "index/CategoryList.h"
#include "index/Fill.h"
#include "index/IndexService.h"
#include "index/MainList.h"
#include "index/PosterList.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace quillon {

// The status setters a load calls, in the main window's terms.
enum class IndexStatus {
    BaseRefresh, // "  Refreshing Base Index"
    RecentRefreshStart, // "  Refreshing Recent Index", dots start
    RecentRefreshEnd, // "  Refreshing Recent Index", dots stop
    Sorting, // "  Sorting Index, Please Wait ", dots start
    CategoryResult, // "  Avaliable Nzbs : " + the chosen category's total
    Filtering, // "  Filtering Index, Please Wait ", remembers the text, dots start
    LetterResult, // remembered text cut at " (", + " (" + rows + " " + X + " Titles Avaliable.)"
    // Instead of CategoryResult when the category has neither a base index nor update lines: the
    // service could not be reached, and the category's total is not in the list.
    ServiceUnreachable,
};

// What a load does to the window's controls.
class IndexView {
public:
    virtual ~IndexView() = default;
    // A category load begins: txtSearch cleared; every cmdAtoZ black and disabled;
    // CategoryRefreshTicks = 0; word bar cleared; cboPoster disabled; lvFiles hides its selection
    // without the focus; window repainted; txtSearch enabled; hourglass; lvFilesDummy brought to
    // the front and repainted.
    virtual void BeginCategoryLoad() = 0;
    // A letter load begins: every cmdAtoZ black; hourglass; lvFilesDummy in front; the clicked
    // button (`index`) red.
    virtual void BeginLetterLoad(int index) = 0;
    virtual void ShowStatus(IndexStatus status, char letter) = 0;
    virtual void HideFiles() = 0; // lvFiles hidden before a category's fill
    // The end of a fill: the rows are in the main list, the poster list has its entries.
    virtual void FillApplied() = 0;
    // Enables the buttons whose entries are true; leaves the others as they are.
    virtual void EnableLetters(const LetterSet& letters) = 0;
    // lvFiles shown, lvFilesDummy sent back, normal pointer.
    virtual void EndLoad() = 0;
    // After a category's fill: the option button "Group" enabled and selected.
    virtual void SelectGroupOption() = 0;
};

struct IndexParts {
    const Runtime& runtime;
    IndexService& service;
    const LocalStore& store;
    ProgramState& state;
    CategoryList& categories;
    MainList& files;
    PosterList& posters;
    IndexView& view;
};

class CategoryLoader {
public:
    explicit CategoryLoader(IndexParts parts)
        : p_(parts)
    {
    }

    // The title filter for the next fill (IsTitleFiltered while chkSubsSample is checked, empty
    // otherwise); asked at the start of every fill.
    std::function<std::function<bool(std::string_view)>()> titleFilter;
    // The service clock (ServerTime read as seconds since 1970) for the "Age" texts and sorts;
    // asked at the start of every fill.
    std::function<long long()> serverSeconds;
    // Lines between pending-event points inside a fill and a letter build.
    std::size_t fillPumpEvery = 1024;
    std::size_t letterPumpEvery = 256;

    // A click on lvCats (the selected row). False when nothing was loaded: no row selected, or
    // a newer load took over.
    bool ChooseCategory();
    // A click on cmdAtoZ(index). `searchResults` are the last search's lines, read while search results
    // are shown.
    bool ShowLetter(int index, std::string_view searchResults = {});
    // Any other list fill (searches, poster filter) takes over from a running load too.
    std::uint64_t BeginOtherLoad() { return ++latest_; }
    bool IsLatest(std::uint64_t load) const { return load == latest_; }

    // The fill of the main list with the letter buttons it enables, for every caller. False when
    // a newer load took over during it.
    bool Fill(std::uint64_t load, SharedText data, std::string_view remoteName, std::string_view localNameProper,
        const std::optional<std::string>& posterFilter);

private:
    bool Pump(std::uint64_t load) const;
    LetterSet BaseLettersOf(std::string_view localNameProper);

    IndexParts p_;
    std::uint64_t latest_ = 0;
    struct CachedLetters {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type written {};
        LetterSet letters {};
    };
    std::map<std::filesystem::path, CachedLetters> baseLetters_;
};

// A click on a header of lvFiles: the sort of MainList, and FirstSortDone = false unless the
// header is "Age".
void FilesColumnClick(MainList& files, ProgramState& state, FilesColumn column);

// The base archive's and base texts' places.
std::filesystem::path BaseArchivePath(const LocalStore& store, std::string_view remoteListName);
std::filesystem::path BaseTextPath(const LocalStore& store, std::string_view name);
std::filesystem::path LocalListPath(const LocalStore& store, std::string_view localNameProper);

} // namespace quillon
