/*
 * Builds and colours the category list from the service's bar-separated reply. A full load adds
 * every row and marks blue those missing from the saved snapshot; an update changes counts on
 * existing rows and adds unknown ones. Colour, selection and focus calls move rows between black,
 * blue and red, with bold following any colour. The snapshot is written at shutdown and read back,
 * then deleted, on the next start.
 */
#include "index/CategoryList.h"

#include "base/FileStore.h"
#include "base/LocalStore.h"
#include "base/Numbers.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace quillon {
namespace {

// Empty fields are kept: "a||b" gives "a", "", "b".
std::vector<std::string_view> SplitBar(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = line.find('|', start);
        if (bar == std::string_view::npos) {
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, bar - start));
        start = bar + 1;
    }
}

} // namespace

void CategoryList::Mark(CategoryRow& row, RowColour colour)
{
    row.colour = colour;
    // Any colour other than black makes the row bold.
    row.bold = colour != RowColour::Black;
}

void CategoryList::AddRow(std::string_view remoteName, std::string_view total, std::string_view id, bool blue)
{
    CategoryRow row;
    row.record = std::make_unique<clsCats>(MakeCategory(remoteName, total, id));
    row.text = row.record->LocalName;
    row.totalText = row.record->Total;
    if (blue)
        Mark(row, RowColour::Blue);
    rows_.push_back(std::move(row));
}

void CategoryList::Parse(std::string_view reply, bool updateMode, std::string_view snapshot)
{
    double grandTotal = 0;
    ForEachCrLfPiece(reply, [&](std::string_view line) {
        // Lines without '|' or with fewer than six fields are skipped. Field 0 is the name, field
        // 1 the total and field 5 the id.
        if (line.find('|') == std::string_view::npos)
            return;
        const std::vector<std::string_view> fields = SplitBar(line);
        if (fields.size() < 6)
            return;
        const std::string_view name = fields[0];
        const std::string_view total = fields[1];
        const std::string_view id = fields[5];
        if (!updateMode) {
            std::string proper(name);
            const std::string localName = LocalNameOf(CleanCategoryName(proper));
            // On a full load, a row turns blue when a snapshot exists without its "LocalName TAB
            // Total". With the snapshot "Books\t12", a total of 13 marks Books blue.
            const bool changed = !snapshot.empty() && !Contains(snapshot, localName + "\t" + std::string(total));
            AddRow(name, total, id, changed);
            grandTotal += CountValue(total);
            return;
        }
        std::string proper(name);
        const std::optional<std::size_t> found = FindByText(LocalNameOf(CleanCategoryName(proper)));
        // A category the list does not know yet is added blue.
        if (!found) {
            AddRow(name, total, id, true);
            grandTotal += CountValue(total);
            return;
        }
        CategoryRow& row = rows_[*found];
        if (CountValue(total) != CountValue(row.record->Total)) {
            // Only black rows turn blue on a count change; red and blue rows keep their colour
            // while their count is updated.
            if (row.colour == RowColour::Black)
                Mark(row, RowColour::Blue);
            row.record->Total = NumberText(CountValue(total));
            row.totalText = row.record->Total;
        }
        // The grand total adds the row's stored total, which now equals the reply's value.
        grandTotal += CountValue(row.record->Total);
    });
    // With no usable line, the tag becomes NumberText(0).
    tag_ = NumberText(grandTotal);
}

std::optional<std::size_t> CategoryList::FindByText(std::string_view text) const
{
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (EqualsIgnoreCase(rows_[i].text, text))
            return i;
    return std::nullopt;
}

void CategoryList::Select(std::optional<std::size_t> index)
{
    selected_ = (index && *index < rows_.size()) ? index : std::nullopt;
}

clsCats* CategoryList::SelectedRecord()
{
    return selected_ ? rows_[*selected_].record.get() : nullptr;
}

void CategoryList::MousePress(std::optional<std::size_t> index)
{
    // The pressed row loses its blue mark. Every other non-blue row goes black, so the other rows'
    // blue marks survive the press.
    if (index && *index < rows_.size() && rows_[*index].colour == RowColour::Blue)
        Mark(rows_[*index], RowColour::Black);
    for (CategoryRow& row : rows_)
        if (row.colour != RowColour::Blue)
            Mark(row, RowColour::Black);
}

void CategoryList::LostFocus()
{
    // When the list loses focus, the selected row shows red.
    if (selected_ && rows_[*selected_].colour != RowColour::Red)
        Mark(rows_[*selected_], RowColour::Red);
}

void CategoryList::ClearChoice()
{
    for (CategoryRow& row : rows_)
        Mark(row, RowColour::Black);
    selected_.reset();
}

std::string CategoryList::SnapshotText() const
{
    std::string text;
    for (const CategoryRow& row : rows_)
        text += row.text + "\t" + row.totalText + "\r\n";
    return text;
}

std::string ReadCategorySnapshot(const LocalStore& store)
{
    const std::filesystem::path path = FindNoCase(store.TmpDir(), "LastIndex");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::error_code ignored;
    // The snapshot is read once: after reading, the file is removed, so a second read gives ""
    // until it is saved again.
    std::filesystem::remove(path, ignored);
    return content;
}

void SaveCategorySnapshot(const LocalStore& store, const CategoryList& list)
{
    // A failure here is not reported: the next start-up simply marks nothing.
    WriteFileAtomic(FindNoCase(store.TmpDir(), "LastIndex"), list.SnapshotText());
}

} // namespace quillon
