/*
 * Builds the bucket tables of the anchor prefilter. The constructor orders anchors by wildcard
 * count and greedily places each one in the bucket whose estimated pass rate grows least. That
 * estimate multiplies, over the four positions, the weighted share of bytes a bucket admits, using
 * Commonness weights. The finished half-byte tables are then copied twice into the 32-byte form
 * that the vector scan loads.
 */
#include "filter/AnchorScan.h"

#include <algorithm>
#include <cstring>

namespace quillon {
namespace {

// Sets the bucket bit under the byte's low and high half-byte. For 'a' (0x61) these are low[1] and
// high[6]. Admitting 0x61 and 0x72 in one bucket also lets 0x62 and 0x71 pass.
void AdmitByte(std::array<std::uint8_t, 16>& low, std::array<std::uint8_t, 16>& high, unsigned byte, std::uint8_t bit)
{
    low[byte & 15] |= bit;
    high[byte >> 4] |= bit;
}

} // namespace

// Small letters come from the table. Blank and dot give 150, digits 30, and every other byte 10,
// capitals included.
int AnchorScan::Commonness(unsigned char c)
{
    static constexpr int kLetters[26]
        = { 82, 15, 28, 43, 127, 22, 20, 61, 70, 2, 8, 40, 24, 67, 75, 19, 1, 60, 63, 91, 28, 10, 24, 2, 20, 1 };
    if (c >= 'a' && c <= 'z')
        return kLetters[c - 'a'];
    if (c == ' ' || c == '.')
        return 150;
    if (c >= '0' && c <= '9')
        return 30;
    return 10;
}

namespace {

// A title byte's rough share, capitals counted at a quarter of their small letters.
double ByteWeight(unsigned byte)
{
    if (byte >= 'A' && byte <= 'Z')
        return AnchorScan::Commonness(static_cast<unsigned char>(byte - 'A' + 'a')) / 4.0;
    // Control bytes and bytes of 128 or more count for almost nothing.
    if (byte >= 128 || byte < 32)
        return 1.0;
    return AnchorScan::Commonness(static_cast<unsigned char>(byte));
}

// How often a title position passes the given tables, roughly.
double PassRate(const std::array<std::array<std::uint8_t, 16>, AnchorScan::kBytes>& low,
    const std::array<std::array<std::uint8_t, 16>, AnchorScan::kBytes>& high, std::uint8_t bit)
{
    // The weight of all 256 bytes, computed once and used as the denominator for every position.
    static const double total = [] {
        double sum = 0;
        for (unsigned b = 0; b < 256; ++b)
            sum += ByteWeight(b);
        return sum;
    }();
    double rate = 1.0;
    // The per-position shares are multiplied, which treats the four positions as independent. A
    // bucket with no anchors admits nothing and so rates 0.
    for (int k = 0; k < AnchorScan::kBytes; ++k) {
        double admitted = 0;
        for (unsigned b = 0; b < 256; ++b)
            if (low[k][b & 15] & high[k][b >> 4] & bit)
                admitted += ByteWeight(b);
        rate *= admitted / total;
    }
    return rate;
}

} // namespace

AnchorScan::AnchorScan(const std::vector<Anchor>& anchors)
{
    // The most selective anchors are dealt first; each goes where it adds the least passing.
    std::vector<std::size_t> order(anchors.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    auto wildcards = [&](std::size_t i) { return std::count(anchors[i].begin(), anchors[i].end(), -1); };
    std::stable_sort(
        order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return wildcards(a) < wildcards(b); });
    for (const std::size_t i : order) {
        int best = 0;
        double bestGrowth = 0;
        for (int bucket = 0; bucket < kBuckets; ++bucket) {
            const auto bit = static_cast<std::uint8_t>(1u << bucket);
            // The copy leaves this object's tables untouched while each bucket is tried.
            AnchorScan trial = *this;
            trial.Add(bucket, anchors[i]);
            // Only this bucket's bit changes, so only its own rate is compared. For an empty
            // bucket the growth is the anchor's own rate; joining a used bucket can cost more or
            // less, depending on half-byte mixing.
            const double growth = PassRate(trial.low_, trial.high_, bit) - PassRate(low_, high_, bit);
            // Bucket 0 seeds the search, and the strict comparison keeps the lower bucket on ties.
            if (bucket == 0 || growth < bestGrowth) {
                best = bucket;
                bestGrowth = growth;
            }
        }
        Add(best, anchors[i]);
    }
    // The vector shuffle looks up within each 16-byte lane separately, so both lanes need the same
    // table.
    for (int k = 0; k < kBytes; ++k)
        for (int lane = 0; lane < 2; ++lane) {
            std::memcpy(wide_.low[k] + 16 * lane, low_[k].data(), 16);
            std::memcpy(wide_.high[k] + 16 * lane, high_[k].data(), 16);
        }
}

// The bucket is taken modulo kBuckets.
void AnchorScan::Add(int bucket, const Anchor& bytes)
{
    const auto bit = static_cast<std::uint8_t>(1u << (bucket % kBuckets));
    for (int k = 0; k < kBytes; ++k) {
        // A wildcard sets the bit under every half-byte, so any byte passes that position.
        if (bytes[k] < 0) {
            for (auto& entry : low_[k])
                entry |= bit;
            for (auto& entry : high_[k])
                entry |= bit;
            continue;
        }
        const auto byte = static_cast<unsigned>(bytes[k]);
        AdmitByte(low_[k], high_[k], byte, bit);
        // Anchor letters are stored in lower case, so the capital form is admitted as well.
        if (byte >= 'a' && byte <= 'z')
            AdmitByte(low_[k], high_[k], byte - 'a' + 'A', bit);
    }
}

// The check runs once and is kept. Builds for other processors always answer false.
bool AnchorScan::Available()
{
#if defined(__x86_64__)
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
#else
    return false;
#endif
}

} // namespace quillon
