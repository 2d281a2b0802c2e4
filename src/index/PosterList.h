#pragma once
// cboPoster as data: its entries, its text and its Tag (every name added since the category was
// chosen). The window draws the entries; the poster filter reads the text.
#include <deque>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace quillon {

inline constexpr std::string_view kFilterByPoster = " Filter By Poster";

class PosterList {
public:
    // Choosing a category: the Tag is emptied and the combo disabled.
    void ResetTag();
    bool InTag(std::string_view name) const { return tag_.count(name) != 0; }
    std::string TagText() const; // names, each followed by CR LF

    // The end of a fill: entries are emptied first when no poster was chosen (the Tag stays),
    // then the fill's new names are added (and put into the Tag), then, unless the fill ran with
    // the poster filter, " Filter By Poster" goes first and is selected; the combo is enabled.
    void ApplyFill(const std::vector<std::string>& newNames, bool posterFilterOn);

    const std::vector<std::string>& Entries() const { return entries_; }
    const std::string& Text() const { return text_; }
    void SetText(std::string text) { text_ = std::move(text); } // the user picked or typed
    bool Enabled() const { return enabled_; }

private:
    std::vector<std::string> entries_;
    std::string text_ { kFilterByPoster };
    bool enabled_ = false;
    std::deque<std::string> names_; // owns what tag_ points at
    std::unordered_set<std::string_view> tag_;
};

} // namespace quillon
