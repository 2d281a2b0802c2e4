#pragma once
// The main list's rows as the title pass ("Apply" on the word bar) walks them. A changed title
// may move its row (the list keeps itself sorted), so rows are followed by their line, not by
// their place; a refill while events run ends the pass (no rows are left to it).
#include "filter/TitlePattern.h"
#include "index/MainList.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillon {

class ListTitleRows final : public TitleRows {
public:
    explicit ListTitleRows(MainList& files);

    std::size_t Count() const override { return Unchanged() ? lineOf_.size() : 0; }
    std::string Title(std::size_t row) const override;
    void SetTitle(std::size_t row, std::string_view title) override;
    std::string RemoteId(std::size_t row) const override;
    std::string RemoteGroupName(std::size_t row) const override;
    std::string RemotePostId(std::size_t row) const override;

private:
    bool Unchanged() const;
    std::size_t Current(std::size_t row) const { return currentRow_.at(row); }
    void FollowRows();

    MainList& files_;
    const char* text_; // the list's text when the pass began; another one means a refill
    std::vector<std::uint64_t> lineOf_; // original row -> its line
    std::unordered_map<std::uint64_t, std::size_t> originalRow_;
    std::vector<std::size_t> currentRow_; // original row -> where it is now
};

} // namespace quillon
