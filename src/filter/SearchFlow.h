#pragma once
// Running a search from the main window's search box: the order of the steps, the activity
// reports and the status texts. The window supplies what it shows and does through SearchWindow;
// the results come from the local search or the service.
#include "base/ProgramState.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillon {

// lblSearchOption: element 0 "Group" (the selected category's files), element 1 "Global".
enum class SearchOption { Group = 0, Global = 1 };

inline constexpr int kEnterKey = 13;

// cmdSearch is enabled while the box holds at least 3 characters.
inline bool SearchButtonEnabled(std::size_t characters)
{
    return characters >= 3;
}
// Releasing Enter in the box runs the search when the button is enabled.
inline bool KeyRunsSearch(int keyCode, bool buttonEnabled)
{
    return keyCode == kEnterKey && buttonEnabled;
}

// The texts the search keeps between runs.
struct SearchTags {
    std::string lastTerm; // the last term, for "Global" to bring back
    std::string results; // the last result text
};

// Choosing "Global": the term to put back into the box (then cmdSearch is enabled), if any;
// the tag is emptied either way. The window leaves the category context itself.
std::optional<std::string> TakeTermForGlobal(SearchTags& tags);

// Leading and trailing blanks removed.
std::string TrimSearchTerm(std::string_view text);

class SearchWindow {
public:
    virtual ~SearchWindow() = default;
    virtual std::string SearchBoxText() const = 0;
    virtual SearchOption SelectedOption() const = 0;
    // Stop tmrPosterFilter, reset and disable the letter buttons, clear the word bar; then hide
    // the list's selection without focus, show the hourglass and bring lvFilesDummy to the front.
    virtual void PrepareForSearch() = 0;
    virtual void SendActivity(std::string_view text) = 0;
    virtual void ShowStatus(std::string_view text) = 0;
    // The list filler with the result text, the group name and an empty local name.
    virtual void FillList(std::string_view results, std::string_view groupName) = 0;
    // The same as a click on the "Age" column header.
    virtual void SortByAgeColumn() = 0;
    // Bring lvFiles to the front, repaint, show the count of posts, restore the pointer; returns
    // the number of rows now in the list.
    virtual std::size_t ShowList() = 0;
    // Empty the box and disable cmdSearch.
    virtual void ClearSearchBox() = 0;
    // A global search got nothing and the service does not answer: said where the count stands.
    virtual void ShowServiceUnreachable() = 0;
};

struct SearchSources {
    // DoSearch of the service (it sends the term lower-cased); "" when the request failed.
    std::function<std::string(std::string_view term)> global;
    // GetLocalSearchResults of the selected category with the box's text as it stands.
    std::function<std::string(std::string_view boxText)> local;
    std::string categoryRemoteName; // the group name for a local search's fill
    // Whether the service answers at all; asked only when a global search brought nothing, so
    // that a failed request is not shown as a search without hits.
    std::function<bool()> serviceAnswers;
};

inline constexpr std::string_view kGlobalSearchStatus = "Running Global Search, Please Wait ";
inline constexpr std::string_view kLocalSearchStatus = "Running Local Search, Please Wait ";

// A click on cmdSearch (or Enter in the box). SearchResultsShown is set as the results go into
// the list; when a category load clears it while the fill lets events run, the search stops
// there and leaves the category's rows as they are.
void RunSearch(SearchWindow& window, const SearchSources& sources, SearchTags& tags, ProgramState& state);

} // namespace quillon
