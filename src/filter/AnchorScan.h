#pragma once
// A vector prefilter for many short anchors at once: every anchor is four byte classes (a byte
// in either letter case, or any byte), placed in one of eight buckets; a position passes when
// its four bytes fit all four classes of some bucket. Each class is kept as two tables of
// bucket bits, by low and by high half-byte, so 32 positions are tested with a few shuffles.
// Passing is a hint: anchors sharing a bucket mix their half-bytes, and the caller confirms.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillon {

class AnchorScan {
public:
    static constexpr int kBuckets = 8;
    static constexpr int kBytes = 4;

    // An anchor's bytes, folded to lower case; -1 stands for any byte.
    using Anchor = std::array<int, kBytes>;

    AnchorScan() = default; // passes nothing
    // Deals the anchors into buckets so that, by rough byte frequencies of titles, as few
    // positions as possible pass without holding an anchor.
    explicit AnchorScan(const std::vector<Anchor>& anchors);

    // How often a byte turns up in titles, roughly (English letter frequencies; blanks and dots
    // most). Also what anchors are chosen by.
    static int Commonness(unsigned char folded);

    // True when the processor runs the vector scan; otherwise the caller scans by itself.
    static bool Available();

    // The half-byte tables twice over, as the 32-byte vector scan loads them. The scan itself
    // is AnyAvx2 in AnchorScanAvx2.h, so that each caller's confirmation is compiled into it.
    struct WideTables {
        alignas(32) std::uint8_t low[kBytes][32] = {};
        alignas(32) std::uint8_t high[kBytes][32] = {};
    };
    const WideTables& Tables() const { return wide_; }

private:
    void Add(int bucket, const Anchor& bytes);

    // [k][half-byte]: the buckets whose k-th class admits a byte with that low / high half.
    std::array<std::array<std::uint8_t, 16>, kBytes> low_ {};
    std::array<std::array<std::uint8_t, 16>, kBytes> high_ {};
    WideTables wide_;
};

} // namespace quillon
