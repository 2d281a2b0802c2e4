/*
 * Keeps the word bar's label state. A title is split at single blanks into unmarked labels, clicks
 * toggle a label's mark, the hover calls recolour labels, and the Apply check reads the marks.
 */
#include "filter/WordBar.h"

#include <algorithm>

namespace quillon {

std::vector<std::string> SplitTitleWords(std::string_view title)
{
    std::vector<std::string> words;
    if (title.empty())
        return words;
    // Each pass takes the text up to the next blank and, when there is none, the whole rest. "a
    // b" gives "a", "", "b", and "a " gives "a", "".
    for (;;) {
        const std::size_t blank = title.find(' ');
        words.emplace_back(title.substr(0, blank));
        if (blank == std::string_view::npos)
            return words;
        title.remove_prefix(blank + 1);
    }
}

void WordBar::BuildWordBar(std::string_view title)
{
    labels_.clear();
    for (std::string& word : SplitTitleWords(title))
        labels_.push_back(WordLabel { std::move(word) });
}

void WordBar::ClearWordBar()
{
    labels_.clear();
}

void WordBar::Click(std::size_t index)
{
    if (index < labels_.size())
        labels_[index].Marked = !labels_[index].Marked;
}

void WordBar::MouseOverWord(std::size_t index)
{
    for (std::size_t i = 0; i < labels_.size(); ++i) {
        WordLabel& label = labels_[i];
        // Red labels are skipped entirely, so colours set through Label() survive every hover.
        if (label.BackColor == kColourRed)
            continue;
        // The hovered label only has its back colour changed; its font and text colour stay as
        // they were.
        if (i == index) {
            label.BackColor = kColourButtonShadow;
        } else {
            label.FontSize = kWordFontSize;
            // Every other label is fully reset: font size, back colour and text colour.
            label.BackColor = kColourButtonFace;
            label.ForeColor = kColourBlack;
        }
    }
}

void WordBar::MouseOverHolder()
{
    for (WordLabel& label : labels_)
        label.BackColor = kColourButtonFace;
}

bool WordBar::ApplyEnabled() const
{
    return std::any_of(labels_.begin(), labels_.end(), [](const WordLabel& label) { return label.Marked; });
}

} // namespace quillon
