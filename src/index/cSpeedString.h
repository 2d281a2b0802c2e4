#pragma once
// Append-only byte buffer that keeps each post once. A text's key is what follows its first
// ":|" (the attributes of an index line), or the text without its first character when it holds
// no ":|"; a text whose key already occurs anywhere in the buffer is not added. The buffer
// grows in steps of 4096 bytes.
//
// The "occurs anywhere" test is answered from an index of the stored lines when every stored
// text is one line ending in its only CR LF (how index lines are gathered), so gathering n lines
// costs O(n); any other use falls back to searching the buffer, with the same result.
#include "index/SuffixIndex.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace quillon {

class cSpeedString {
public:
    static constexpr std::size_t kStep = 4096;

    // Adds the first `count` characters of `text` (all of it when count < 1) unless its key
    // already occurs in Data(). A count beyond the text's length copies the text only.
    void Append(std::string_view text, long count = 0);
    std::string_view Data() const { return std::string_view(buffer_.data(), length_); }
    // Makes room for `bytes` of content in about `lines` lines at once (the steps Capacity()
    // counts are unchanged).
    void Reserve(std::size_t bytes, std::size_t lines)
    {
        buffer_.reserve(bytes);
        lines_.Reserve(lines);
    }
    // Hands the content over without copying it; the buffer is empty afterwards.
    std::string TakeData();
    void Reset();

    std::size_t Capacity() const { return capacity_; }
    std::size_t Length() const { return length_; }

private:
    bool KeyOccurs(std::string_view key) const;
    // KeyOccurs for a one-line key; `probe` keeps what the look-up worked out.
    bool KeyIsAStoredTail(std::string_view oneLineKey, SuffixIndex::Probe& probe) const;

    std::string buffer_;
    std::size_t length_ = 0;
    std::size_t capacity_ = kStep;
    bool linesOnly_ = true; // every stored text is one line ending in its only CR LF
    SuffixIndex lines_ { '|' };
};

} // namespace quillon
