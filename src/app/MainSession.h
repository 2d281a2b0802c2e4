#pragma once
// The main window's work on the index, once for both fronts. The window (app/ui/MainIndex,
// MainFilterActions, MainNzbActions) renders what an operation does and forwards the user's
// events to it; quillon-cli runs the same operation and prints the list it leaves.
//
// The session owns the category list, the main list, the poster list, the loader that fills the
// main list and what the last search left behind (its term and its result lines). It takes from
// its front only what the front must decide or show: the IndexView that a load draws through,
// the SearchWindow a search draws through, and whether the title filters are switched on.
//
// Loads, searches and the poster filter let pending events run; a newer one started meanwhile
// takes the list over (CategoryLoader numbers them) and the older one returns without touching
// it. Each operation below says what it returns then.
#include "base/LocalStore.h"
#include "base/ProgramState.h"
#include "base/Runtime.h"
#include "filter/SearchFlow.h"
#include "filter/WordBar.h"
#include "index/CategoryList.h"
#include "index/CategoryLoader.h"
#include "index/IndexService.h"
#include "index/MainList.h"
#include "index/PosterList.h"
#include "nzb/Download.h"
#include "service/AdminQueue.h"
#include "service/Service.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillon {

struct MainSessionParts {
    const Runtime& runtime;
    const LocalStore& store;
    ProgramState& state; // ServiceHost and InstallationKey are read from here for every request
    IndexView& view;
};

enum class PosterFill {
    Nothing, // neither search results nor a chosen category: the list stays as it is
    Superseded, // a newer load took the list over while this one let events run
    Filled,
};

class MainSession : private IndexView {
public:
    explicit MainSession(MainSessionParts parts);
    ~MainSession() override = default;
    MainSession(const MainSession&) = delete;
    MainSession& operator=(const MainSession&) = delete;

    // The service settings of the moment (start-up reads them from Control.ini after the session
    // has been made).
    ServiceContext Context() const;

    CategoryList& Categories() { return categories_; }
    const CategoryList& Categories() const { return categories_; }
    MainList& Files() { return files_; }
    const MainList& Files() const { return files_; }
    PosterList& Posters() { return posters_; }
    CategoryLoader& Loader() { return loader_; }

    // Whether the title filters hide titles in the next fill. Without it, Control.ini's
    // TFilterState decides.
    std::function<bool()> titleFiltersOn;

    // ServerTime as seconds since 1970, or this machine's local time while the service has sent
    // none: the "Age" texts and sorts count from it.
    long long ServerSeconds() const;

    // ---- categories
    // The category list reply, parsed in fill mode (start-up) or update mode (the minute
    // refresh). With `takeSnapshot` a fill carries the last run's totals over (the snapshot file
    // is read and deleted). False, with the list as it was, when the reply holds no CR LF.
    bool LoadCategoryList(bool updateMode, bool takeSnapshot);
    void SaveCategorySnapshot() const;
    // No category chosen: no marks, no selection, an empty main list.
    void ClearCategoryChoice();

    // ---- loads (false when nothing was loaded or a newer load took over)
    // The selected category: base archive refresh, update lines, fill.
    bool ChooseCategory();
    // Letter button `index` (0 "#", 1..26 "A".."Z"), over the search results while they are shown.
    bool ShowLetter(int index);
    // The list refilled with the posts of `poster`: from the search results while they are
    // shown, else from the chosen category's update lines and base file.
    PosterFill FilterByPoster(const std::string& poster);

    // ---- search
    // A search with the term and option `window` shows; results fill the main list.
    void RunSearch(SearchWindow& window);
    // The search's fill of the main list; its lines are kept for the letters and the poster
    // filter unless a newer load took over meanwhile.
    bool FillSearchResults(std::string_view results, std::string_view groupName);
    // "Global" chosen: the last term, to put back into the search box.
    std::optional<std::string> TakeTermForGlobal() { return quillon::TakeTermForGlobal(tags_); }
    const SearchTags& Tags() const { return tags_; }
    // The result lines of the last search that filled the list.
    const std::string& SearchResults() const { return searchResults_; }

    // ---- word bar
    // "Apply": the bar's title pattern queued for the service and cut out of the list's titles;
    // `pump` runs between rows. Returns the pattern.
    std::string ApplyWordFilter(
        const WordBar& bar, bool& useRange, AdminQueue& queue, const std::function<void()>& pump);

    // ---- posts
    // The NFO of main-list row `row`, fetched into Tmp/: its path, or "" when the post has none or
    // the service sent none. The post is asked for by its RemotePostId while a category is
    // selected, else (search results) by its RemoteId.
    std::string FetchNfo(std::size_t row, bool categorySelected);
    // The same, and whether the post has an NFO the service did not send because it does not
    // answer.
    struct NfoFetch {
        std::string path;
        bool serviceUnreachable = false;
    };
    NfoFetch FetchNfoOrSayWhy(std::size_t row, bool categorySelected);
    // Fetches one post's NZB data from the service, for the Download action.
    FetchNzbFunction NzbFetcher() const;
    // Whether the service answers at all: asked after a request brought nothing, so that the
    // fronts say the service could not be reached rather than show nothing.
    bool ServiceAnswers() const;

private:
    // IndexView: the loads draw through the front's view; a category load also forgets the
    // last search's results.
    void BeginCategoryLoad() override;
    void BeginLetterLoad(int index) override { view_.BeginLetterLoad(index); }
    void ShowStatus(IndexStatus status, char letter) override { view_.ShowStatus(status, letter); }
    void HideFiles() override { view_.HideFiles(); }
    void FillApplied() override { view_.FillApplied(); }
    void EnableLetters(const LetterSet& letters) override { view_.EnableLetters(letters); }
    void EndLoad() override { view_.EndLoad(); }
    void SelectGroupOption() override { view_.SelectGroupOption(); }

    std::function<bool(std::string_view)> TitleFilter();
    SearchSources Sources();

    const Runtime& runtime_;
    const LocalStore& store_;
    ProgramState& state_;
    IndexView& view_;
    CategoryList categories_;
    MainList files_;
    PosterList posters_;
    ServiceIndex service_;
    CategoryLoader loader_;
    SearchTags tags_;
    std::string searchResults_;
};

} // namespace quillon
