// Owning, 64-byte aligned buffer of trivially copyable samples: the storage every filter state,
// spectrum and caller of the kit hands to its inner loops.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

namespace vtdsp {

// Every buffer of the kit starts on a 64-byte boundary (a cache line, and the widest vector).
constexpr std::size_t kAlignment = 64;

// One buffer holds at most this many bytes: the kit counts lengths in int32, so a request past it
// is refused rather than handed to the system's overcommitting allocator.
constexpr std::size_t kMaxAllocationBytes = std::numeric_limits<std::int32_t>::max();

// Aligned allocation of `bytes` bytes. Returns null when bytes is 0, above kMaxAllocationBytes,
// or when the system has no memory; the contents are not initialised.
void* alignedMalloc(std::size_t bytes);
// Frees what alignedMalloc returned; null is allowed.
void alignedFree(void* p);

// Storage of at least this many bytes is mapped from the system on its own (page aligned): fresh,
// it reads zero without having been written, and a page costs memory only once it is touched.
constexpr std::size_t kMappedAllocationBytes = std::size_t{16} << 20;
// Fresh zeroed storage of `bytes` bytes (at least kMappedAllocationBytes, at most
// kMaxAllocationBytes); null when the system has none.
void* mapZeroed(std::size_t bytes);
// Returns what mapZeroed gave for the same number of bytes; null is allowed.
void unmap(void* p, std::size_t bytes);

template <typename T> class AlignedBuffer
{
    static_assert(std::is_trivially_copyable_v<T>, "samples are moved as raw bytes");

public:
    AlignedBuffer() = default;
    // `count` zeroed elements; throws std::bad_alloc when they cannot be had (count 0: empty).
    explicit AlignedBuffer(std::size_t count) { resize(count); }
    ~AlignedBuffer() { alignedFree(data_); }

    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;
    AlignedBuffer(AlignedBuffer&& other) noexcept : data_(other.data_), size_(other.size_)
    {
        other.data_ = nullptr;
        other.size_ = 0;
    }
    AlignedBuffer& operator=(AlignedBuffer&& other) noexcept
    {
        if (this != &other) {
            alignedFree(data_);
            data_ = other.data_;
            size_ = other.size_;
            other.data_ = nullptr;
            other.size_ = 0;
        }
        return *this;
    }

    // Replaces the contents with `count` zeroed elements; throws std::bad_alloc on failure, after
    // which the buffer is empty.
    void resize(std::size_t count)
    {
        alignedFree(data_);
        data_ = nullptr;
        size_ = 0;
        if (count == 0)
            return;
        if (count > kMaxAllocationBytes / sizeof(T))
            throw std::bad_alloc();
        void* p = alignedMalloc(count * sizeof(T));
        if (!p)
            throw std::bad_alloc();
        data_ = static_cast<T*>(p);
        size_ = count;
        for (std::size_t i = 0; i < count; ++i)
            data_[i] = T{};
    }

    T* data() { return data_; }
    const T* data() const { return data_; }
    std::size_t size() const { return size_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }

private:
    T* data_ = nullptr;
    std::size_t size_ = 0;
};

// Allocator of 64-byte aligned storage for std::vector of samples. Growing a vector leaves the
// new elements uninitialised (default-initialised), so that storage a capture is about to
// overwrite is not cleared first. Storage of kMappedAllocationBytes or more is mapped afresh
// (readsZeroWhenFresh): a vector that takes new storage of that size reads zero until written.
template <typename T> class AlignedAllocator
{
public:
    using value_type = T;

    AlignedAllocator() = default;
    template <typename U> AlignedAllocator(const AlignedAllocator<U>&) noexcept {}

    static bool readsZeroWhenFresh(std::size_t count)
    {
        return count >= (kMappedAllocationBytes + sizeof(T) - 1) / sizeof(T);
    }

    T* allocate(std::size_t count)
    {
        if (count > kMaxAllocationBytes / sizeof(T))
            throw std::bad_alloc();
        void* p = readsZeroWhenFresh(count) ? mapZeroed(count * sizeof(T))
                                            : alignedMalloc(count * sizeof(T));
        if (!p)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t count) noexcept
    {
        if (readsZeroWhenFresh(count))
            unmap(p, count * sizeof(T));
        else
            alignedFree(p);
    }

    // std::complex zeroes itself when default-constructed: samples, which are trivially copied
    // and destroyed, are left as the storage holds them instead.
    template <typename U> void construct(U* p) noexcept
    {
        if constexpr (!(std::is_trivially_copyable_v<U> && std::is_trivially_destructible_v<U>))
            ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args> void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    template <typename U> bool operator==(const AlignedAllocator<U>&) const noexcept
    {
        return true;
    }
    template <typename U> bool operator!=(const AlignedAllocator<U>&) const noexcept
    {
        return false;
    }
};

} // namespace vtdsp
