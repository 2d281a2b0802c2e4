#include "filter/SearchFlow.h"

namespace quillon {

std::optional<std::string> TakeTermForGlobal(SearchTags& tags)
{
    std::optional<std::string> term;
    if (!tags.lastTerm.empty())
        term = tags.lastTerm;
    tags.lastTerm.clear();
    return term;
}

std::string TrimSearchTerm(std::string_view text)
{
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos)
        return "";
    return std::string(text.substr(start, text.find_last_not_of(' ') - start + 1));
}

void RunSearch(SearchWindow& window, const SearchSources& sources, SearchTags& tags, ProgramState& state)
{
    const std::string boxText = window.SearchBoxText();
    const std::string term = TrimSearchTerm(boxText);
    tags.lastTerm = term;
    window.PrepareForSearch();

    std::string results;
    const bool global = window.SelectedOption() == SearchOption::Global;
    if (global) {
        window.SendActivity("Sent Global : " + term);
        window.ShowStatus(kGlobalSearchStatus);
        if (sources.global)
            results = sources.global(term);
    } else {
        window.SendActivity("Sent Local Search : " + term);
        window.ShowStatus(kLocalSearchStatus);
        // The local search reads the box as it stands, blanks and all.
        if (sources.local)
            results = sources.local(boxText);
    }
    // The list is about to hold the results. A category chosen while the fill lets events run
    // takes the list over and clears the mark; the search then leaves its rows alone rather
    // than pass them off as its results.
    state.SearchResultsShown = true;
    window.FillList(results, global ? std::string() : sources.categoryRemoteName);
    if (!state.SearchResultsShown)
        return;
    tags.results = results;

    if (!state.FirstSortDone) {
        window.SortByAgeColumn();
        state.FirstSortDone = true;
    }
    const std::size_t shown = window.ShowList();
    if (global && results.empty() && sources.serviceAnswers && !sources.serviceAnswers())
        window.ShowServiceUnreachable();
    state.SearchResultsShown = true;
    window.SendActivity("Sent_Search_Complete : " + std::to_string(shown) + " Returned");
    window.ClearSearchBox();
}

} // namespace quillon
