/*
 * Implements BigAllocator's storage. Requests under 4 MiB go to operator new. Larger ones get a
 * private anonymous mmap rounded up to a multiple of 2 MiB, with a huge-page hint.
 */
#include "index/BigVector.h"

#include <sys/mman.h>

#include <cstdlib>

namespace quillon {
namespace {

constexpr std::size_t kBig = std::size_t { 4 } << 20; // below this, the ordinary heap
constexpr std::size_t kHuge = std::size_t { 2 } << 20; // huge page size

std::size_t Rounded(std::size_t bytes)
{
    // Sizes are rounded up to whole 2 MiB pages: 5 MiB maps 6 MiB.
    return (bytes + kHuge - 1) / kHuge * kHuge;
}

} // namespace

void* AllocateBig(std::size_t bytes)
{
    if (bytes < kBig)
        return ::operator new(bytes);
    void* block = ::mmap(nullptr, Rounded(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        throw std::bad_alloc();
    ::madvise(block, Rounded(bytes), MADV_HUGEPAGE); // a hint: ignored where unsupported
    return block;
}

void ReleaseBig(void* block, std::size_t bytes)
{
    if (!block)
        return;
    // The byte count picks the path, so it must equal the one passed to AllocateBig. BigAllocator
    // passes n * sizeof(T) both times.
    if (bytes < kBig)
        ::operator delete(block);
    else
        ::munmap(block, Rounded(bytes));
}

} // namespace quillon
