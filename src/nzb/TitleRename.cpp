/*
 * Turns raw file and folder names into title text, and keeps the state of the title rename window.
 * FillListView splits a peek listing into file rows and may propose a folder as the title.
 * FillPictureBox splits the caption's name into word labels. Clicks on word labels or file rows
 * feed the title box through SetNewName, which applies TitleBoxText to every text it receives.
 * Rename cleans the box text once more, queues the update for the post the target reports, then
 * clears the box.
 */
#include "nzb/TitleRename.h"

#include "base/Text.h"
#include "index/Formats.h"
#include "nzb/FileKind.h"

namespace quillon {
namespace {

constexpr std::string_view kListingSeparator = "-@-";

bool KeptInTitle(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '&' || c == '_'
        || c == '-';
}

} // namespace

// Traced: "Top.Gun_2" is marked "Top_Gun_2", has no "__", and gives "Top Gun 2".
std::string clean_resolved_name(std::string& text)
{
    std::string marked;
    marked.reserve(text.size() * 2);
    for (const char c : text) {
        if (c == ' ' || c == '.')
            marked.push_back('_');
        else if (c == '-')
            marked.append("__");
        else if (KeptInTitle(c))
            marked.push_back(c);
    }
    // "__" is a hyphen, "_" a blank.
    std::string result = ReplaceAll(ReplaceAll(marked, "__", "-"), "_", " ");
    // One ReplaceAll pass turns three blanks into two, so it repeats until no pair is left.
    while (result.find("  ") != std::string::npos)
        result = ReplaceAll(result, "  ", " ");
    // The caller's string receives the cleaned text as well as the return value; Rename and
    // FillListView pass copies.
    text = result;
    return result;
}

std::string ProperCase(std::string_view text)
{
    return TitleCase(text);
}

std::string TitleBoxText(std::string_view text)
{
    std::string blanked(text);
    for (char& c : blanked)
        if (c == '.' || c == '_' || c == '-')
            c = ' ';
    return ProperCase(ReplaceAll(blanked, "  ", " "));
}

// With six per row, index 8 gives row 1, column 2.
WordSlot WordLabelSlot(std::size_t index)
{
    return { index / kWordsPerRow, index % kWordsPerRow };
}

void TitleRename::Load(std::string_view selectedFileRowText)
{
    SetNewName(selectedFileRowText);
    newNameEnabled_ = true;
}

void TitleRename::FillListView(std::string_view listing)
{
    rows_.clear();
    // The box is emptied first, so only a folder found in this listing can be proposed below.
    SetNewName("");
    std::size_t start = 0;
    // Only text ending in "|" is taken: in "a-@-1|b-@-2" the record "b-@-2" is ignored.
    for (std::size_t bar = listing.find('|'); bar != std::string_view::npos; bar = listing.find('|', start)) {
        const std::string_view record = listing.substr(start, bar - start);
        start = bar + 1;
        const std::size_t separator = record.find(kListingSeparator);
        const std::string_view name = record.substr(0, separator);
        // A record without "-@-" gets an empty size text.
        const std::string_view size = separator == std::string_view::npos
            ? std::string_view()
            : record.substr(separator + kListingSeparator.size());
        // Names are compared without regard to case, so "A.rar" after "a.rar" adds no row.
        bool known = false;
        for (const RenameFileRow& row : rows_)
            known = known || EqualsIgnoreCase(row.name, name);
        if (known)
            continue;
        const std::optional<double> bytes = FieldNumber(size);
        rows_.push_back({ std::string(name), SizeText(bytes ? *bytes : 0), get_fileview_icon(record) });
        const std::size_t slash = name.find('\\');
        // Only the first name with a backslash proposes its folder, as long as the box is still
        // empty.
        if (newName_.empty() && slash != std::string_view::npos) {
            std::string folder(name.substr(0, slash));
            SetNewName(ProperCase(clean_resolved_name(folder)));
            renameEnabled_ = true;
            newNameEnabled_ = true;
        }
    }
    // A caption such as "View : Some.Name" gives the labels of "Some.Name"; a caption without the
    // prefix gives an empty name and so no labels.
    const std::size_t prefix = caption_.find(kViewCaptionPrefix);
    FillPictureBox(prefix == std::string::npos ? std::string_view()
                                               : std::string_view(caption_).substr(prefix + kViewCaptionPrefix.size()));
}

void TitleRename::FillPictureBox(std::string_view name)
{
    std::string cleaned(name);
    clean_resolved_name(cleaned);
    // The labels are cleared before the empty check, so a blank name leaves none.
    labels_.clear();
    const std::string_view trimmed = TrimBlanks(cleaned);
    if (trimmed.empty())
        return;
    for (std::string& word : SplitTitleWords(trimmed))
        labels_.push_back(WordLabel { std::move(word) });
}

void TitleRename::ClickWord(std::size_t index)
{
    if (index >= labels_.size())
        return;
    labels_[index].Marked = !labels_[index].Marked;
    RefreshTextBox();
}

void TitleRename::RefreshTextBox()
{
    std::string joined;
    bool anyMarked = false;
    for (const WordLabel& label : labels_) {
        if (label.Marked) {
            joined.append(label.Caption).push_back(' ');
            anyMarked = true;
        }
    }
    // The box is emptied first, so with no word marked it stays empty as well as disabled.
    SetNewName("");
    newNameEnabled_ = anyMarked;
    if (anyMarked)
        SetNewName(TrimBlanks(joined));
}

void TitleRename::SetNewName(std::string_view text)
{
    newName_ = TitleBoxText(text);
}

void TitleRename::ClickFileRow(std::size_t row)
{
    if (row >= rows_.size())
        return;
    SetNewName(rows_[row].name);
    renameEnabled_ = true;
    newNameEnabled_ = true;
}

void TitleRename::MouseOverWord(std::size_t index)
{
    for (std::size_t i = 0; i < labels_.size(); ++i) {
        if (i == index) {
            // The hovered label changes only its back colour and keeps its font size; every other
            // label is reset.
            labels_[i].BackColor = kColourButtonShadow;
        } else {
            labels_[i].FontSize = kWordFontSize;
            labels_[i].BackColor = kColourButtonFace;
        }
    }
}

void TitleRename::MouseOverFiles()
{
    for (WordLabel& label : labels_) {
        label.FontSize = kWordFontSize;
        label.BackColor = kColourButtonFace;
        label.ForeColor = kColourBlack;
    }
}

void TitleRename::MouseOverPanel()
{
    for (WordLabel& label : labels_)
        label.BackColor = kColourButtonFace;
}

std::optional<std::string> TitleRename::Rename(AdminQueue& queue, const RenameTarget& target)
{
    if (TrimBlanks(newName_).empty())
        return std::nullopt;
    std::string text = newName_;
    // The box text is cleaned and then passes through the box rule again.
    SetNewName(clean_resolved_name(text));
    if (target.pumpEvents)
        target.pumpEvents();
    // The selected post is read only after the events have run, so it reflects the selection at
    // that moment.
    const std::optional<clsNzbListItems> post = target.selectedPost ? target.selectedPost() : std::nullopt;
    if (!post)
        return std::nullopt;
    std::string title(TrimBlanks(newName_));
    QueueUpdateTitle(queue, post->RemoteId, post->RemoteGroupName, title, post->RemotePostId);
    if (target.showNewTitle)
        target.showNewTitle(title);
    renameEnabled_ = false;
    SetNewName("");
    return title;
}

} // namespace quillon
