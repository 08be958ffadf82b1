/*
 * Gets storage from the system for AlignedBuffer and AlignedAllocator: heap blocks aligned to
 * kAlignment, and anonymous private mappings for large zeroed blocks; each returns null for a size
 * outside its range.
 */
#include "AlignedBuffer.h"

#include <cstdlib>

#include <sys/mman.h>

namespace vtdsp {

void* alignedMalloc(std::size_t bytes)
{
    if (bytes == 0 || bytes > kMaxAllocationBytes)
        return nullptr;
    void* p = nullptr;
    if (posix_memalign(&p, kAlignment, bytes) != 0)
        return nullptr;
    return p;
}

void alignedFree(void* p)
{
    std::free(p);
}

void* mapZeroed(std::size_t bytes)
{
    if (bytes < kMappedAllocationBytes || bytes > kMaxAllocationBytes)
        return nullptr;
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

void unmap(void* p, std::size_t bytes)
{
    if (p != nullptr)
        munmap(p, bytes);
}

} // namespace vtdsp
