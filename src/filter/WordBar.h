#pragma once
// The word bar above the main list: one label per word of the selected post's title. Clicking a
// label marks or unmarks it; the marked words feed the title pattern (TitlePattern.h). This is
// the bar's state; the window draws it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// Windows colour values of the bar (0x00BBGGRR; 0x80... are system colours).
inline constexpr std::uint32_t kColourButtonFace = 0x8000000F;
inline constexpr std::uint32_t kColourButtonShadow = 0x80000010;
inline constexpr std::uint32_t kColourRed = 255; // a red label is left alone by the hover effect
inline constexpr std::uint32_t kColourBlack = 0;
inline constexpr int kWordFontSize = 8;
// Gap between neighbouring labels, in twips: left(i) = left(i - 1) + width(i - 1) + 100.
inline constexpr int kWordGapTwips = 100;

struct WordLabel {
    std::string Caption;
    bool Marked = false; // border style 1
    std::uint32_t BackColor = kColourButtonFace;
    std::uint32_t ForeColor = kColourBlack;
    int FontSize = kWordFontSize;
};

// The title's words, split at every single blank ("a  b" gives "a", "", "b").
std::vector<std::string> SplitTitleWords(std::string_view title);

class WordBar {
public:
    // One unmarked label per word of `title` (an empty title gives an empty bar).
    void BuildWordBar(std::string_view title);
    // No labels, nothing marked.
    void ClearWordBar();

    // Marks an unmarked label, unmarks a marked one. Out-of-range indexes are ignored.
    void Click(std::size_t index);
    // Hover: the label under the mouse gets the shadow colour, every other one the face colour,
    // font size 8 and black text; red labels keep everything.
    void MouseOverWord(std::size_t index);
    // The mouse is over the bar but outside the labels: every label back to the face colour.
    void MouseOverHolder();

    // "Apply" is enabled exactly while at least one word is marked.
    bool ApplyEnabled() const;

    std::size_t Count() const { return labels_.size(); }
    const std::vector<WordLabel>& Labels() const { return labels_; }
    // For colours set from outside (a label painted red, for instance).
    WordLabel& Label(std::size_t index) { return labels_.at(index); }

private:
    std::vector<WordLabel> labels_;
};

} // namespace quillon
