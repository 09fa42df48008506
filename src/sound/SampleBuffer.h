#pragma once

#include <memory>
#include <new>
#include <vector>

namespace tessivar {

// An allocator that leaves new floats uninitialised unless a value is given, so that a
// loader can size a buffer for a whole recording without first zeroing what it is about to
// overwrite. resize(n, 0.0f) still gives silence where silence is meant.
template <typename T>
struct DefaultInitAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = DefaultInitAllocator<U>;
    };
    DefaultInitAllocator() = default;
    template <typename U>
    DefaultInitAllocator(const DefaultInitAllocator<U> &) noexcept
    {
    }
    template <typename U>
    void construct(U *p) noexcept
    {
        ::new (static_cast<void *>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U *p, Args &&...args)
    {
        ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
    }
};

// Samples in memory: planar 32-bit floats.
using SampleBuffer = std::vector<float, DefaultInitAllocator<float>>;

} // namespace tessivar
