#include "index/cSpeedString.h"

#include <algorithm>
#include <utility>

namespace quillon {
namespace {

bool IsSingleLine(std::string_view text)
{
    return text.size() >= 2 && text.substr(text.size() - 2) == "\r\n" && text.find("\r\n") == text.size() - 2;
}

} // namespace

bool cSpeedString::KeyOccurs(std::string_view key) const
{
    const std::string_view data = Data();
    if (key.empty())
        return !data.empty(); // the empty key is found in any text but an empty one
    // A key ending in its only CR LF can occur only as the tail of one stored line.
    if (linesOnly_ && IsSingleLine(key))
        return lines_.IsSuffixOfAPiece(data, key);
    return data.find(key) != std::string_view::npos;
}

bool cSpeedString::KeyIsAStoredTail(std::string_view key, SuffixIndex::Probe& probe) const
{
    return lines_.IsSuffixOfAPiece(Data(), key, &probe);
}

void cSpeedString::Append(std::string_view text, long count)
{
    const std::size_t marker = text.find(":|");
    const std::string_view key
        = marker != std::string_view::npos ? text.substr(marker + 2) : (text.empty() ? text : text.substr(1));
    // A one-line text's key, ending in the text's CR LF, is one line too; only then is the index
    // asked, so the text is checked once for both.
    const bool oneLine = IsSingleLine(text);
    SuffixIndex::Probe probe;
    if (oneLine && linesOnly_ && key.size() >= 2 ? KeyIsAStoredTail(key, probe) : KeyOccurs(key))
        return;
    const std::size_t n = count < 1 ? text.size() : std::min(static_cast<std::size_t>(count), text.size());
    while (length_ + n > capacity_)
        capacity_ += kStep;
    buffer_.append(text.data(), n); // the string grows by itself; capacity_ is the step count
    const std::string_view stored(buffer_.data() + length_, n);
    if (linesOnly_ && (n == text.size() ? oneLine : IsSingleLine(stored)))
        lines_.Add(std::string_view(buffer_.data(), length_ + n), length_, length_ + n,
            n == text.size() ? &probe : nullptr); // the whole text is stored: it ends with its key
    else
        linesOnly_ = false;
    length_ += n;
}

std::string cSpeedString::TakeData()
{
    std::string data = std::move(buffer_);
    Reset();
    return data;
}

void cSpeedString::Reset()
{
    buffer_.clear();
    buffer_.shrink_to_fit();
    length_ = 0;
    capacity_ = kStep;
    linesOnly_ = true;
    lines_.Clear();
}

} // namespace quillon
