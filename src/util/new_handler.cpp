// Exhausted memory aborts with the size of the request instead of throwing
// std::bad_alloc, which nothing in the program could handle better.
//
// These replacements live alone in this file so that no caller is compiled
// beside them: an inlined operator new would allocate with malloc directly
// and pair wrongly with a delete that a memory checker interposes.

#include <cstdlib>
#include <new>

#include "util/diagnostic.h"

void* operator new(std::size_t size) {
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  flagcheck::out_of_memory(size);
}

void* operator new(std::size_t size, std::align_val_t align) {
  std::size_t alignment = static_cast<std::size_t>(align);
  std::size_t rounded = (size + alignment - 1) / alignment * alignment;
  if (void* p = std::aligned_alloc(alignment, rounded == 0 ? alignment : rounded)) return p;
  flagcheck::out_of_memory(size);
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
