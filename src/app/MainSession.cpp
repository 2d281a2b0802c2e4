/*
 * Holds one session's runtime, store, state and view, and owns the category list, file list,
 * posters and the index loader that fills the main list. Every service request gets a
 * ServiceContext built from the current state at call time. The loader calls back into the session
 * for server time and the title filter. Poster and search fills each start a numbered load with
 * BeginOtherLoad, and their result is kept only while that load is still the latest.
 */
#include "app/MainSession.h"

#include "app/ServerClock.h"
#include "base/Clock.h"
#include "base/FileStore.h"
#include "base/IniFiles.h"
#include "filter/ListTitleRows.h"
#include "filter/LocalSearch.h"
#include "filter/PosterFilter.h"
#include "filter/TitleFilters.h"
#include "filter/TitlePattern.h"
#include "index/ListActions.h"
#include "service/iNetComms.h"

#include <memory>

namespace quillon {

// loader_ receives service_ and the lists by reference, so they must be declared before it. Its
// callbacks are set in the body and capture this.
MainSession::MainSession(MainSessionParts parts)
    : runtime_(parts.runtime)
    , store_(parts.store)
    , state_(parts.state)
    , view_(parts.view)
    , service_([this] { return Context(); })
    , loader_(IndexParts { runtime_, service_, store_, state_, categories_, files_, posters_, *this })
{
    loader_.serverSeconds = [this] { return ServerSeconds(); };
    loader_.titleFilter = [this] { return TitleFilter(); };
}

// Built fresh on each call, so a changed host or installation key reaches the next request.
ServiceContext MainSession::Context() const
{
    return ServiceContext { runtime_, state_.ServiceHost, state_.InstallationKey, store_ };
}

// Uses the parsed ServerTime reply when it reads. Otherwise it falls back to the local wall clock
// from the runtime's clock, or the default clock when none is set.
long long MainSession::ServerSeconds() const
{
    if (const std::optional<ServerDateTime> server = ParseServerTime(state_.ServerTime))
        return server->at.time_since_epoch().count();
    Clock& clock = runtime_.clock ? *runtime_.clock : DefaultClock();
    return LocalWallClock(clock).time_since_epoch().count();
}

// An empty function means no filtering. The on/off switch comes from the titleFiltersOn hook when
// one is set, else from the control settings. The set sits in a shared_ptr so every copy of the
// lambda shares one parse.
std::function<bool(std::string_view)> MainSession::TitleFilter()
{
    const bool on = titleFiltersOn ? titleFiltersOn() : TFilterStateChecked(store_.ControlIni());
    if (!on)
        return {};
    RefreshTitleFilterText(state_, store_);
    auto filters = std::make_shared<const TitleFilterSet>(state_.TitleFilterText);
    // A set that hides nothing costs the fill a test per title for no effect.
    if (filters->HidesNothing())
        return {};
    return [filters](std::string_view title) { return filters->IsTitleFiltered(title); };
}

// ---- categories -------------------------------------------------------------------------------

bool MainSession::LoadCategoryList(bool updateMode, bool takeSnapshot)
{
    const std::string reply = GetGroupsXml(Context());
    // A reply with no CRLF is treated as failure and leaves the category list untouched.
    if (reply.find("\r\n") == std::string::npos)
        return false;
    // The snapshot is read only for a fresh parse that asks for one. Update mode parses against an
    // empty snapshot.
    const std::string snapshot = !updateMode && takeSnapshot ? ReadCategorySnapshot(store_) : std::string();
    categories_.Parse(reply, updateMode, snapshot);
    return true;
}

void MainSession::SaveCategorySnapshot() const
{
    quillon::SaveCategorySnapshot(store_, categories_);
}

void MainSession::ClearCategoryChoice()
{
    categories_.ClearChoice();
    // The file list is cleared with the choice, so no rows from the old category remain.
    files_.Clear();
}

// ---- loads ------------------------------------------------------------------------------------

void MainSession::BeginCategoryLoad()
{
    view_.BeginCategoryLoad();
    // Dropping the stored hits keeps a later letter from showing results of an earlier search.
    searchResults_.clear();
}

bool MainSession::ChooseCategory()
{
    return loader_.ChooseCategory();
}

bool MainSession::ShowLetter(int index)
{
    // The search results are copied: a search started while the letter is built replaces them.
    const std::string results = state_.SearchResultsShown ? searchResults_ : std::string();
    return loader_.ShowLetter(index, results);
}

PosterFill MainSession::FilterByPoster(const std::string& poster)
{
    const bool searchShown = state_.SearchResultsShown;
    const clsCats* category = categories_.SelectedRecord();
    // With no search shown and no category chosen, there is nothing to filter.
    if (!searchShown && !category)
        return PosterFill::Nothing;
    // Base archive text is read only for a category; search results need none.
    const std::string base
        = searchShown ? std::string() : ReadWholeFile(BaseTextPath(store_, category->LocalNameProper));
    PosterFilterFill fill
        = PosterFilterSource(searchShown, searchResults_, category ? category->LatestData.view() : std::string_view(),
            base, category ? std::string_view(category->RemoteName) : std::string_view(),
            category ? std::string_view(category->LocalNameProper) : std::string_view());
    const std::uint64_t load = loader_.BeginOtherLoad();
    loader_.Fill(load, SharedText(std::move(fill.lines)), fill.groupName, fill.localName, poster);
    // Superseded means another load began during this fill, so its rows were not kept as the
    // current list.
    return loader_.IsLatest(load) ? PosterFill::Filled : PosterFill::Superseded;
}

// ---- search -----------------------------------------------------------------------------------

SearchSources MainSession::Sources()
{
    SearchSources sources;
    // Each source captures this and builds its context when it runs, not when Sources returns.
    sources.global = [this](std::string_view term) { return DoSearch(Context(), term); };
    sources.serviceAnswers = [this] { return ServiceAnswers(); };
    sources.local = [this](std::string_view boxText) {
        const clsCats* category = categories_.SelectedRecord();
        return category ? GetLocalSearchResults(store_, *category, boxText) : std::string();
    };
    if (const clsCats* category = categories_.SelectedRecord())
        sources.categoryRemoteName = category->RemoteName;
    return sources;
}

void MainSession::RunSearch(SearchWindow& window)
{
    quillon::RunSearch(window, Sources(), tags_, state_);
}

bool MainSession::FillSearchResults(std::string_view results, std::string_view groupName)
{
    const std::uint64_t load = loader_.BeginOtherLoad();
    // The letters and the poster filter read the hits from the moment they are shown. A load
    // that took over while this fill let events run (another search, a category) keeps its own.
    if (!loader_.Fill(load, SharedText(std::string(results)), groupName, "", std::nullopt))
        return false;
    searchResults_ = std::string(results);
    return true;
}

// ---- word bar ---------------------------------------------------------------------------------

std::string MainSession::ApplyWordFilter(
    const WordBar& bar, bool& useRange, AdminQueue& queue, const std::function<void()>& pump)
{
    ListTitleRows rows(files_);
    const std::string pattern = ApplyTitlePattern(bar, useRange, rows, queue, pump);
    // As after a title edit, the chosen category's next choice fetches its update lines again.
    if (clsCats* category = categories_.SelectedRecord())
        category->LatestData = SharedText();
    return pattern;
}

// ---- posts ------------------------------------------------------------------------------------

std::string MainSession::FetchNfo(std::size_t row, bool categorySelected)
{
    return FetchNfoOrSayWhy(row, categorySelected).path;
}

MainSession::NfoFetch MainSession::FetchNfoOrSayWhy(std::size_t row, bool categorySelected)
{
    const std::optional<NfoRequest> request = NfoForDoubleClick(files_, row, categorySelected);
    if (!request)
        return {};
    NfoFetch fetch;
    fetch.path = FetchNfoByPostId(Context(), request->index, request->db, request->rowText);
    // Reported unreachable only when no path came back and the service also fails to answer.
    fetch.serviceUnreachable = fetch.path.empty() && !ServiceAnswers();
    return fetch;
}

bool MainSession::ServiceAnswers() const
{
    return IsAvaliable(runtime_, state_.ServiceHost);
}

FetchNzbFunction MainSession::NzbFetcher() const
{
    // The context is copied when the fetcher is made, so later host changes do not reach an
    // existing fetcher.
    return [context = Context()](std::string_view db, std::string_view index, std::string_view rpath,
               std::string_view fileName,
               std::string_view pdate) { return FetchNzb(context, db, index, rpath, fileName, pdate); };
}

} // namespace quillon
