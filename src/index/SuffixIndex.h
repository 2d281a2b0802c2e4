#pragma once
// Answers "is this text a suffix of one of the stored pieces?" in time proportional to the
// text, for pieces kept in one growing byte buffer.
//
// A text holding m separators can only be the tail of a piece that starts inside the piece's
// field before its m-th separator from the end; so its part after its first separator must be
// the piece's tail after exactly that separator. Tails are indexed per separator count m, and
// only for the counts that look-ups ask about (index lines share one count): one entry per piece
// instead of one per separator. A text without the separator falls back to a scan of the pieces.
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

namespace quillon {

class SuffixIndex {
public:
    explicit SuffixIndex(char separator)
        : separator_(separator)
    {
    }

    // What a look-up worked out about its text, for adding a piece that ends with that text.
    struct Probe {
        std::size_t separators = 0; // 0: nothing to reuse
        std::uint64_t tailHash = 0;
        std::size_t tailSize = 0;
    };

    // Records the piece [start, end) of `content`; `content` must keep the piece's bytes in
    // place for as long as the index is used (appending behind them is fine). `endsWith`, when
    // given, is the probe of a look-up whose text the piece ends with: its work is reused.
    void Add(std::string_view content, std::size_t start, std::size_t end, const Probe* endsWith = nullptr);
    // `content` is the buffer the pieces were recorded from, as it stands now.
    bool IsSuffixOfAPiece(std::string_view content, std::string_view text, Probe* probe = nullptr) const;
    // Room for about this many pieces, so the tables are not regrown on the way.
    void Reserve(std::size_t pieces);
    void Clear();
    std::size_t Pieces() const { return pieces_.size(); }

private:
    struct Piece {
        std::uint64_t start, end;
    };
    struct Entry {
        std::uint64_t hash = 0;
        std::uint64_t tailStart = 0; // just after the piece's m-th separator from the end
        std::uint32_t piece = 0;
        std::uint32_t next = 0; // older entry of the same hash, + 1 (0: none)
    };
    // The tails after the m-th separator from the end, for the first `indexed` pieces.
    struct Layer {
        std::size_t indexed = 0;
        std::vector<Entry> entries;
        // Open addressing, power-of-two size: the hash's upper half, then its newest entry + 1
        // (0: free). Entries of one hash are chained, so a tail many pieces share makes one
        // slot; probing reads only the table until a slot's upper half matches.
        std::vector<std::uint64_t> table;
        std::size_t used = 0;
    };

    void CatchUp(std::string_view content, std::size_t separators, Layer& layer) const;
    static void Insert(Layer& layer, const Entry& entry);
    static void Grow(Layer& layer);
    // The slot holding `hash`'s chain, or the free slot where it would go.
    static std::size_t FindSlot(const Layer& layer, std::uint64_t hash);

    Layer& LayerFor(std::size_t separators) const;

    char separator_;
    std::size_t expectedPieces_ = 0;
    std::vector<Piece> pieces_;
    // Built lazily by look-ups, hence mutable; the index is used from one thread.
    mutable std::map<std::size_t, Layer> layers_;
};

} // namespace quillon
