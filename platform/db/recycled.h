#pragma once
// Memory of objects the data layer makes and destroys in numbers, kept for the
// next object of the same size instead of going back to the heap: a query and
// its fields are made for one lookup and gone after it, and objects of their
// size take the heap's slow path both ways. Shared by every thread (under a
// lock), bounded, never given back. Builds with the address sanitizer take
// every block from the heap, so that a use after free is still caught.
#include <cstddef>

namespace db::detail {

// A block of `size` bytes (operator new's alignment).
void* takeRecycled(std::size_t size);
// Gives back a block takeRecycled gave, of the same size.
void giveRecycled(void* p, std::size_t size) noexcept;

} // namespace db::detail
