// Vectors of doubles that grow without writing zeros first: the transform and the laws' windows
// write every value before they read it, and zeros would cost a pass over tens of megabytes.
#pragma once

#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace engine {

template <class T> struct UninitializedAllocator : std::allocator<T> {
    template <class U> struct rebind { using other = UninitializedAllocator<U>; };
    UninitializedAllocator() = default;
    template <class U> UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
    // Made without a value: left as the memory holds it.
    template <class U> void construct(U* at) noexcept { ::new (static_cast<void*>(at)) U; }
    template <class U, class... Arguments> void construct(U* at, Arguments&&... arguments) {
        ::new (static_cast<void*>(at)) U(std::forward<Arguments>(arguments)...);
    }
};

using Doubles = std::vector<double, UninitializedAllocator<double>>;

} // namespace engine
