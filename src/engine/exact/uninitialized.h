// Arrays that grow without writing zeros first: the transform and the laws' windows write every
// value before they read it, and zeros would cost a pass over tens of megabytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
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

// Doubles in memory of the C library's allocator, so that a window that shrinks gives the memory
// beyond it back in place (realloc), without a copy: the tails then computed reuse it.
class Doubles {
  public:
    Doubles() = default;
    explicit Doubles(std::size_t count) { resize(count); }
    Doubles(const double* first, const double* last) {
        resize(static_cast<std::size_t>(last - first));
        std::copy(first, last, data_);
    }
    Doubles(const Doubles& other) : Doubles(other.begin(), other.end()) {}
    Doubles(Doubles&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)) {}
    Doubles& operator=(Doubles other) noexcept {
        swap(other);
        return *this;
    }
    ~Doubles() { std::free(data_); }

    void swap(Doubles& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

    double* data() { return data_; }
    const double* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }
    double* begin() { return data_; }
    double* end() { return data_ + size_; }
    const double* begin() const { return data_; }
    const double* end() const { return data_ + size_; }
    double& operator[](std::size_t i) { return data_[i]; }
    double operator[](std::size_t i) const { return data_[i]; }

    void reserve(std::size_t count) {
        if (count > capacity_)
            reallocate(count);
    }
    // New values are left as the memory holds them.
    void resize(std::size_t count) {
        reserve(count);
        size_ = count;
    }
    void assign(std::size_t count, double value) {
        resize(count);
        std::fill(data_, data_ + count, value);
    }
    void push_back(double value) {
        if (size_ == capacity_)
            reallocate(std::max<std::size_t>(64, 2 * capacity_));
        data_[size_++] = value;
    }
    // Keeps the values from `from` on, moved to the front, and gives the memory beyond them back.
    void keepFrom(std::size_t from) {
        std::copy(data_ + from, data_ + size_, data_);
        size_ -= from;
        reallocate(size_);
    }

  private:
    void reallocate(std::size_t count) {
        void* moved = std::realloc(data_, std::max<std::size_t>(count, 1) * sizeof(double));
        if (moved == nullptr)
            throw std::bad_alloc();
        data_ = static_cast<double*>(moved);
        capacity_ = count;
    }

    double* data_ = nullptr;
    std::size_t size_ = 0, capacity_ = 0;
};

} // namespace engine
