#pragma once
// The rows of lvCats as data: each row's record, its texts and its mark, the grand total kept in
// the list's Tag, and the rules that fill, refresh and mark them. The window only draws them.
#include "index/clsCats.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

class LocalStore;

// Windows colour values (0x00BBGGRR).
enum class RowColour : std::uint32_t {
    Black = 0, // nothing new
    Blue = 0xFF0000, // new category or changed total (bold)
    Red = 0x0000FF, // the chosen category (bold)
};

struct CategoryRow {
    std::unique_ptr<clsCats> record; // the row's Tag; rows are never removed, so it stays put
    std::string text; // LocalName
    std::string totalText; // the "Total" column
    RowColour colour = RowColour::Black;
    bool bold = false;
};

class CategoryList {
public:
    // Category list reply, fill mode (`snapshot` is the content of the snapshot file) or update
    // mode (the snapshot is not used). Lines without "|" and lines of fewer than six fields are
    // skipped. Ends by storing the grand total in Tag().
    void Parse(std::string_view reply, bool updateMode, std::string_view snapshot = {});

    std::size_t size() const { return rows_.size(); }
    const CategoryRow& row(std::size_t index) const { return rows_.at(index); }
    clsCats& record(std::size_t index) { return *rows_.at(index).record; }
    // The grand total of the last fill or refresh, as decimal text ("" before the first).
    const std::string& Tag() const { return tag_; }

    // The row whose text equals `text`, letter case ignored.
    std::optional<std::size_t> FindByText(std::string_view text) const;

    std::optional<std::size_t> Selected() const { return selected_; }
    void Select(std::optional<std::size_t> index);
    clsCats* SelectedRecord();

    // Mouse button pressed on a row (nothing when the press is not on a row): a blue row there
    // turns black, then every row that is not blue turns black.
    void MousePress(std::optional<std::size_t> index);
    // lvCats loses the focus: the selected row becomes red and bold.
    void LostFocus();
    // The search options' "clear category choice": every row black, no selection.
    void ClearChoice();

    // The snapshot file's content: row text, TAB, "Total" text, CR LF per row.
    std::string SnapshotText() const;

private:
    void AddRow(std::string_view remoteName, std::string_view total, std::string_view id, bool blue);
    static void Mark(CategoryRow& row, RowColour colour);

    std::vector<CategoryRow> rows_;
    std::string tag_;
    std::optional<std::size_t> selected_;
};

// The snapshot file: read (and thereby deleted) at start-up, written at shutdown.
std::string ReadCategorySnapshot(const LocalStore& store);
void SaveCategorySnapshot(const LocalStore& store, const CategoryList& list);

} // namespace quillon
