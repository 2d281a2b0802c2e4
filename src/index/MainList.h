#pragma once
// The rows of lvFiles as data. A fill keeps the index text once and, per shown post, a small
// record of byte offsets into it; every other property of a post is read from its line when
// asked for. Sorting works on keys built once per sort from values parsed once per fill.
#include "base/Text.h"
#include "index/BigVector.h"
#include "index/IndexLine.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillon {

// One shown post: where its line and title lie in the fill's text, and its two sort values.
struct IndexRecord {
    std::uint64_t lineStart = 0;
    std::uint32_t lineLength = 0;
    std::uint32_t titleOffset = 0; // from lineStart
    std::uint32_t titleLength = 0;
    bool hasNfo = false;
    bool postDateValid = false;
    double size = 0; // attribute 1 as a number
    long long postSeconds = 0; // attribute 3
};

enum class FilesColumn { Name = 0, Size = 1, Age = 2, Nfo = 3 };
inline constexpr int kFilesColumns = 4;
inline constexpr const char* kFilesHeaders[kFilesColumns] = { "Nzb Name", "Size", "Age", "Nfo" };

// What a fill produced, before it is shown.
struct FilledRows {
    SharedText text;
    std::string categoryRemoteName; // RemoteGroupName of lines that name no group
    BigVector<IndexRecord> records;
    std::vector<std::string> newPosters; // names the poster list does not hold yet, in order
    LetterSet dataLetters {}; // ":" + X, ":[0-9]" for "#", and titles' small first letters
};

class MainList {
public:
    // Called around every change of the rows, so a view can reset itself.
    std::function<void()> beforeChange;
    std::function<void()> afterChange;
    // Lets pending window events run; a sort calls it every few milliseconds of work. A click,
    // a new fill or an edit arriving meanwhile supersedes that sort, which then changes nothing.
    std::function<void()> pumpEvents;

    MainList() = default;
    MainList(const MainList&) = delete;
    MainList& operator=(const MainList&) = delete;
    ~MainList();

    // Shows the rows of a fill; re-sorts them when the list keeps itself sorted.
    void Replace(FilledRows rows);
    void Clear();

    std::size_t RowCount() const { return order_.size(); }
    const IndexRecord& Record(std::size_t row) const { return rows_.records[order_.at(row)]; }
    // Which record of the fill the row shows: it stays with the post through re-sorts.
    std::uint32_t RecordIndex(std::size_t row) const { return order_.at(row); }
    std::string_view Line(std::size_t row) const;
    std::string_view Title(std::size_t row) const; // the row's text
    clsNzbListItems Item(std::size_t row) const; // the row's Tag
    std::string CellText(std::size_t row, FilesColumn column) const;
    const FilledRows& Rows() const { return rows_; }
    // How many times the rows have been replaced: a caller that let events run can tell
    // whether the records it holds are still the list's.
    std::uint64_t Fills() const { return fills_; }

    // Removes the rows of these records (an administrator's Delete), in one change.
    void RemoveRecords(const std::vector<std::uint32_t>& records);

    // The in-place title edit: the row's text becomes `title`.
    void SetTitle(std::size_t row, std::string title);

    // Column header click: same column reverses the order, another sorts ascending. From then
    // on the list keeps itself sorted. Returns the header icon keys, "no", "up" or "down".
    std::array<std::string, kFilesColumns> ColumnClick(FilesColumn column);
    FilesColumn SortColumn() const { return sortColumn_; }
    bool Ascending() const { return ascending_; }
    bool KeepsSorted() const { return sorted_; }
    const std::array<std::string, kFilesColumns>& HeaderIcons() const { return icons_; }

    // What the "Size" and "Age" texts depend on.
    void SetDecimalSeparator(char separator) { decimalSeparator_ = separator; }
    char DecimalSeparator() const { return decimalSeparator_; }
    void SetServerSeconds(long long seconds) { serverSeconds_ = seconds; }
    long long ServerSeconds() const { return serverSeconds_; }

    // Sorts the rows now (the list's own sort): stable, so equal texts keep their order. False
    // when a newer change superseded it while events ran (the list may then be gone).
    bool Sort();

private:
    template <typename F> void Change(F&& change);
    std::string_view RecordTitle(std::uint32_t record) const; // edited or as received
    // The rows' new order, or nothing when superseded.
    std::optional<BigVector<std::uint32_t>> SortedOrder(class SortBreather& breathe) const;
    template <typename KeyOf, typename Finish>
    std::optional<BigVector<std::uint32_t>> SortByKey(
        const BigVector<std::uint32_t>& rowOf, SortBreather& breathe, Finish&& finish, KeyOf&& keyOf) const;

    FilledRows rows_;
    BigVector<std::uint32_t> order_; // row -> record
    std::unordered_map<std::uint32_t, std::string> editedTitles_;
    FilesColumn sortColumn_ = FilesColumn::Name;
    bool ascending_ = true;
    bool sorted_ = false;
    std::array<std::string, kFilesColumns> icons_ {};
    char decimalSeparator_ = '.';
    long long serverSeconds_ = 0;
    std::uint64_t fills_ = 0;
    // Counts the changes that supersede a running sort; shared, so a sort can still read it
    // after events it let run have destroyed the list.
    std::shared_ptr<std::uint64_t> changes_ = std::make_shared<std::uint64_t>(0);
};

} // namespace quillon
