#pragma once
// Finds a fixed text inside a larger one without regard to the letter case of A-Z, fast enough
// to run over a whole index file at once (a JIT-compiled literal pattern; other bytes compare
// exactly).
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace quillon {

class CaselessFinder {
public:
    explicit CaselessFinder(std::string_view needle);
    ~CaselessFinder();
    CaselessFinder(const CaselessFinder&) = delete;
    CaselessFinder& operator=(const CaselessFinder&) = delete;

    // Offset of the first occurrence at or after `from`, or npos. An empty needle is found at
    // `from` itself (while from <= haystack.size()).
    std::size_t Find(std::string_view haystack, std::size_t from = 0) const;
    std::size_t Size() const { return needle_.size(); }

private:
    struct Engine;
    std::size_t FindPlain(std::string_view haystack, std::size_t from) const;

    std::string needle_; // A-Z folded to a-z
    std::unique_ptr<Engine> engine_;
};

} // namespace quillon
