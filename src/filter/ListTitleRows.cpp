/*
 * Maps the title pass's row numbers to the list's current rows. The constructor records each row's
 * line start and builds the reverse map from line to original row. After a title change in a
 * sorted list, FollowRows rescans the list to find where each original row moved. Count reports 0
 * once the list's text or row count has changed.
 */
#include "filter/ListTitleRows.h"

namespace quillon {

ListTitleRows::ListTitleRows(MainList& files)
    : files_(files)
    , text_(files.Rows().text.view().data())
{
    const std::size_t count = files.RowCount();
    lineOf_.reserve(count);
    currentRow_.resize(count);
    for (std::size_t row = 0; row < count; ++row) {
        lineOf_.push_back(files.Record(row).lineStart);
        // For a repeated line start, emplace keeps the first row.
        originalRow_.emplace(lineOf_.back(), row);
        currentRow_[row] = row;
    }
}

std::string ListTitleRows::Title(std::size_t row) const
{
    // Out-of-range rows throw from at.
    return std::string(files_.Title(Current(row)));
}

void ListTitleRows::SetTitle(std::size_t row, std::string_view title)
{
    files_.SetTitle(Current(row), std::string(title));
    // Each title change in a sorted list costs a full rescan of the rows.
    if (files_.KeepsSorted())
        FollowRows();
}

std::string ListTitleRows::RemoteId(std::size_t row) const
{
    return files_.Item(Current(row)).RemoteId;
}

std::string ListTitleRows::RemoteGroupName(std::size_t row) const
{
    return files_.Item(Current(row)).RemoteGroupName;
}

std::string ListTitleRows::RemotePostId(std::size_t row) const
{
    return files_.Item(Current(row)).RemotePostId;
}

bool ListTitleRows::Unchanged() const
{
    return files_.Rows().text.view().data() == text_ && files_.RowCount() == lineOf_.size();
}

void ListTitleRows::FollowRows()
{
    // Rows whose line was not present at the start are skipped.
    for (std::size_t row = 0; row < files_.RowCount(); ++row) {
        const auto found = originalRow_.find(files_.Record(row).lineStart);
        if (found != originalRow_.end())
            currentRow_[found->second] = row;
    }
}

} // namespace quillon
