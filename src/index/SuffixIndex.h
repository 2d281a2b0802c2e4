#pragma once
// Answers "is this text a suffix of one of the stored pieces?" in time proportional to the
// text, for pieces kept in one growing byte buffer. A text that holds the separator is looked up
// by the part after its first separator, which must be a piece's tail after one of its own
// separators; a text without the separator falls back to a scan of the pieces.
#include <cstdint>
#include <string_view>
#include <vector>

namespace quillon {

class SuffixIndex {
public:
    explicit SuffixIndex(char separator)
        : separator_(separator)
    {
    }

    // Records the piece [start, end) of `content`; `content` must keep the piece's bytes in
    // place for as long as the index is used (appending behind them is fine).
    void Add(std::string_view content, std::size_t start, std::size_t end);
    bool IsSuffixOfAPiece(std::string_view content, std::string_view text) const;
    void Clear();
    std::size_t Pieces() const { return pieces_.size(); }

private:
    struct Entry {
        std::uint64_t hash = 0;
        std::uint64_t tailStart = 0; // just after a separator of the piece
        std::uint32_t piece = 0;
        std::uint32_t next = 0; // older entry of the same hash, + 1 (0: none)
    };
    struct Piece {
        std::uint64_t start, end;
    };
    void Insert(const Entry& entry);
    void Grow();

    char separator_;
    std::vector<Piece> pieces_;
    // Entries of one hash are chained, so tails that many pieces share (the last fields of index
    // lines) make one slot, not a cluster that every insert and look-up has to walk past.
    std::vector<Entry> entries_;
    std::vector<std::uint32_t> table_; // open addressing, power-of-two size: newest entry + 1
    std::size_t used_ = 0;
};

} // namespace quillon
