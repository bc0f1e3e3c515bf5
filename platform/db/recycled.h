#pragma once
// Memory of objects the data layer makes and destroys in numbers, kept for the
// next object of about the same size instead of going back to the heap: a
// query, its fields and its bookkeeping are made for one lookup and gone after
// it, and the heap's free lists overflow with them. Blocks are kept by size
// class (powers of two up to a few kilobytes), by each thread for itself
// (bounded; given back to the heap when the thread ends). Builds with the address sanitizer take
// every block from the heap, so that a use after free is still caught.
#include <bit>
#include <cstddef>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define VELTA_DB_RECYCLE 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELTA_DB_RECYCLE 0
#endif
#endif
#ifndef VELTA_DB_RECYCLE
#define VELTA_DB_RECYCLE 1
#endif

namespace db::detail {

// The blocks a thread keeps: a shelf a size class (16, 32, ... 4096 bytes).
struct Shelves {
    static constexpr std::size_t kSmallestClass = 4;   // log2 of 16
    static constexpr std::size_t kClasses = 9;         // up to 4096
    static constexpr std::size_t kShelfBlocks = 256;
    struct Shelf {
        std::size_t count = 0;
        void* blocks[kShelfBlocks];
    } shelf[kClasses];

    static constexpr std::size_t classBytes(std::size_t c) { return std::size_t{1} << (c + kSmallestClass); }
    // The class of `size` bytes, kClasses when it is too large for one.
    static std::size_t sizeClass(std::size_t size) {
        if (size <= classBytes(0)) return 0;
        const auto c = static_cast<std::size_t>(std::bit_width(size - 1)) - kSmallestClass;
        return c < kClasses ? c : kClasses;
    }
};
// The thread's shelves, made on its first use (trivially destroyed: read
// still while the thread's other objects go away, after they were emptied).
struct ThreadShelves {
    Shelves* shelves;
    bool closed;   // the thread is ending: blocks go straight to the heap
};
inline thread_local ThreadShelves threadShelves{nullptr, false};

void* takeRecycledElsewhere(std::size_t size);
void giveRecycledElsewhere(void* p, std::size_t size) noexcept;

// A block of `size` bytes (operator new's alignment).
inline void* takeRecycled(std::size_t size) {
#if VELTA_DB_RECYCLE
    const std::size_t c = Shelves::sizeClass(size);
    if (Shelves* s = threadShelves.shelves; s && c < Shelves::kClasses) {
        Shelves::Shelf& sh = s->shelf[c];
        if (sh.count > 0) return sh.blocks[--sh.count];
    }
#endif
    return takeRecycledElsewhere(size);
}

// Gives back a block takeRecycled gave, of the same size.
inline void giveRecycled(void* p, std::size_t size) noexcept {
#if VELTA_DB_RECYCLE
    const std::size_t c = Shelves::sizeClass(size);
    if (Shelves* s = threadShelves.shelves; p && s && c < Shelves::kClasses) {
        Shelves::Shelf& sh = s->shelf[c];
        if (sh.count < Shelves::kShelfBlocks) {
            sh.blocks[sh.count++] = p;
            return;
        }
    }
#endif
    giveRecycledElsewhere(p, size);
}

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
