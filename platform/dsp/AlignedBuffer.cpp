#include "AlignedBuffer.h"

#include <cstdlib>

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

} // namespace vtdsp
