#pragma once
// Small byte-text helpers shared by the index code: replacing, counting and walking CR LF lines
// without copying, and a read-only text that several owners share without copying it.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace quillon {

// Every occurrence of `from`, left to right and without overlapping, replaced by `to`.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

inline bool Contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

std::size_t CountCrLf(std::string_view text);
std::size_t CountByte(std::string_view text, char byte);
// Where the `nth` occurrence of `byte` counted from the text's end lies (nth >= 1), or npos.
std::size_t FindNthLastByte(std::string_view text, char byte, std::size_t nth);

inline char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// The text without the blanks (spaces) at its start and end.
std::string_view TrimBlanks(std::string_view text);

// Lower-cases the text, then upper-cases every letter a-z that starts the text or follows a
// character outside a-z. "the 2nd PART" gives "The 2Nd Part".
std::string TitleCase(std::string_view text);

// The pieces of `text` split at every CR LF, in order, as views into it ("a\r\n" gives "a", "").
template <typename F> void ForEachCrLfPiece(std::string_view text, F&& visit)
{
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string_view::npos) {
            visit(text.substr(start));
            return;
        }
        visit(text.substr(start, end - start));
        start = end + 2;
    }
}

// A number as the programs write it: whole numbers without a fraction or separators.
std::string NumberText(double value);

// Immutable bytes shared between the category record, the main list and its records, so a
// million-line update text is held once.
class SharedText {
public:
    SharedText() = default;
    SharedText(std::string text)
        : bytes_(std::make_shared<const std::string>(std::move(text)))
    {
    }
    SharedText(const char* text)
        : SharedText(std::string(text))
    {
    }

    std::string_view view() const { return bytes_ ? std::string_view(*bytes_) : std::string_view(); }
    operator std::string_view() const { return view(); }
    bool empty() const { return view().empty(); }
    std::size_t size() const { return view().size(); }
    std::string str() const { return std::string(view()); }

private:
    std::shared_ptr<const std::string> bytes_;
};

} // namespace quillon
