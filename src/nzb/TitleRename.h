#pragma once
// The title rename window's state: the files of a post (from a peek listing), the word labels
// built from a file name, the new-title box with its change rule, and Rename, which queues
// "UpdateTitle" for the main list's selected post. The window draws this and forwards events.
#include "filter/WordBar.h"
#include "index/IndexLine.h"
#include "service/AdminQueue.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

inline constexpr std::string_view kRenameCaptionPrefix = "Rename Title : ";
inline constexpr std::string_view kViewCaptionPrefix = "View : ";
inline constexpr std::size_t kWordsPerRow = 6;
// A word label's width is the panel's width divided by this.
inline constexpr double kWordWidthDivisor = 6.5;

// The text reduced to a title: blanks, "-" and "." become "_", "__", "_"; only digits, letters,
// "&", "_" and "-" stay; "__" becomes "-" and "_" a blank; runs of blanks shrink to one. `text`
// is changed as well. "The.Movie-2009 (HD)" gives "The Movie-2009 HD".
std::string clean_resolved_name(std::string& text);
// Lower case, then every letter a-z that starts the text or follows a character outside a-z
// upper-cased.
std::string ProperCase(std::string_view text);
// What the title box makes of any text put into it: ".", "_" and "-" become blanks, each pair
// of blanks one blank (one pass), then ProperCase. "my.movie_name" gives "My Movie Name".
std::string TitleBoxText(std::string_view text);

// Where word label i stands: labels form rows of six, each under the label six before it.
struct WordSlot {
    std::size_t row = 0;
    std::size_t column = 0;
};
WordSlot WordLabelSlot(std::size_t index);

struct RenameFileRow {
    std::string name;
    std::string sizeText;
    int kind = 0;
};

// What Rename needs of the main window.
struct RenameTarget {
    // The record of the main list's selected row right now; nothing when none is selected.
    std::function<std::optional<clsNzbListItems>()> selectedPost;
    // The row shows the new title: the chosen category's cached update lines are dropped, the
    // row's text is set and the word bar rebuilt from it.
    std::function<void(const std::string& title)> showNewTitle;
    std::function<void()> pumpEvents; // let the message queue run once
};

class TitleRename {
public:
    // Window load: the customiser's selected file row goes into the title box, enabled.
    void Load(std::string_view selectedFileRowText);
    void SetCaption(std::string caption) { caption_ = std::move(caption); }
    const std::string& Caption() const { return caption_; }

    // A peek listing ("name-@-size|..."): one row per distinct name; the first name inside a
    // folder proposes that folder as the title; then the word labels from the caption's name.
    void FillListView(std::string_view listing);
    // The word labels of `name`, all unmarked.
    void FillPictureBox(std::string_view name);

    // A click on word label i: its mark toggles and the title box is rebuilt.
    void ClickWord(std::size_t index);
    // The title box from the marked words in label order; disabled when none is marked.
    void RefreshTextBox();
    // Any change of the title box's text (typed or set); the change rule is applied.
    void SetNewName(std::string_view text);
    // A click on file row `row`: its name goes into the title box; Rename and the box enabled.
    void ClickFileRow(std::size_t row);

    // Hover effects.
    void MouseOverWord(std::size_t index);
    void MouseOverFiles();
    void MouseOverPanel();

    // Rename: queues "UpdateTitle" for the main list's selected post with the cleaned title and
    // returns that title; nothing when the box is empty or no post is selected.
    std::optional<std::string> Rename(AdminQueue& queue, const RenameTarget& target);

    const std::vector<WordLabel>& Labels() const { return labels_; }
    const std::vector<RenameFileRow>& Rows() const { return rows_; }
    const std::string& NewName() const { return newName_; }
    bool NewNameEnabled() const { return newNameEnabled_; }
    bool RenameEnabled() const { return renameEnabled_; }

private:
    std::string caption_;
    std::vector<WordLabel> labels_;
    std::vector<RenameFileRow> rows_;
    std::string newName_;
    bool newNameEnabled_ = false;
    bool renameEnabled_ = true;
};

} // namespace quillon
