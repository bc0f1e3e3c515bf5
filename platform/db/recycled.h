#pragma once
// Memory of objects the data layer makes and destroys in numbers, kept for the
// next object of about the same size instead of going back to the heap: a
// query, its fields and its bookkeeping are made for one lookup and gone after
// it, and the heap's free lists overflow with them. Blocks are kept by size
// class (powers of two up to a few kilobytes), by each thread for itself
// (bounded; given back to the heap when the thread ends). Builds with the address sanitizer take
// every block from the heap, so that a use after free is still caught.
#include <cstddef>
#include <new>
#include <vector>

namespace db::detail {

// A block of `size` bytes (operator new's alignment).
void* takeRecycled(std::size_t size);
// Gives back a block takeRecycled gave, of the same size.
void giveRecycled(void* p, std::size_t size) noexcept;

// The same for the arrays of a dataset's bookkeeping (its fields, names,
// row being read): a vector whose memory is kept for the next one.
template <typename T>
struct RecycledAllocator {
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    using value_type = T;
    RecycledAllocator() = default;
    template <typename U>
    RecycledAllocator(const RecycledAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(takeRecycled(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { giveRecycled(p, n * sizeof(T)); }
    template <typename U>
    bool operator==(const RecycledAllocator<U>&) const noexcept {
        return true;
    }
};
template <typename T>
using RecycledVector = std::vector<T, RecycledAllocator<T>>;

} // namespace db::detail
