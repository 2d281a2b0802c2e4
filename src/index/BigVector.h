#pragma once
// Vectors of a million records: large blocks come straight from the system and are marked for
// huge pages, so filling them takes a few hundred page faults instead of tens of thousands.
#include <cstddef>
#include <new>
#include <vector>

namespace quillon {

void* AllocateBig(std::size_t bytes);
void ReleaseBig(void* block, std::size_t bytes);

template <typename T> struct BigAllocator {
    using value_type = T;
    BigAllocator() = default;
    template <typename U> BigAllocator(const BigAllocator<U>&) noexcept { }
    T* allocate(std::size_t n) { return static_cast<T*>(AllocateBig(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { ReleaseBig(p, n * sizeof(T)); }
    template <typename U> bool operator==(const BigAllocator<U>&) const noexcept { return true; }
};

template <typename T> using BigVector = std::vector<T, BigAllocator<T>>;

} // namespace quillon
