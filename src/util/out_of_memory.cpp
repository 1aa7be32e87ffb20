#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "util/diagnostic.h"

// The global operator new and delete: exhausted memory aborts with the size
// of the request instead of throwing std::bad_alloc, which nothing in the
// program could handle better; nothrow forms still return null, as their
// callers asked. The whole family is replaced, so that no block crosses
// between this allocator and another one (a sanitizer's, say) on its way
// from new to delete. It is one object of the library, which the linker
// takes in whole for any program of ours whose own code allocates, before
// it reaches the C++ runtime's; a sanitizer's runtime, linked ahead of
// everything, keeps its own family instead. noinline keeps callers calling
// the symbols, which a memory checker interposes.

namespace {

// Reports a failed allocation of `size` bytes and aborts. Nothing is
// allocated here, the heap being what just failed; but writing to a console
// that takes UTF-16 allocates, so a failure while reporting aborts at once.
[[noreturn]] void out_of_memory(std::size_t size) {
  static bool reporting = false;
  if (!reporting) {
    reporting = true;
    char line[96];
    int n = std::snprintf(line, sizeof line, "flagcheck: out of memory allocating %zu bytes\n", size);
    if (n > 0) flagcheck::print_diagnostic({line, static_cast<std::size_t>(n)});
  }
  std::abort();
}

void* allocate_or_null(std::size_t size) { return std::malloc(size == 0 ? 1 : size); }

// Over-aligned blocks are carved out of a larger malloc block whose address
// is kept just before the aligned one, since Windows has no aligned_alloc
// that free() can release.
void* allocate_or_null(std::size_t size, std::align_val_t align) {
  const std::size_t alignment = static_cast<std::size_t>(align);
  const std::size_t extra = alignment + sizeof(void*);
  if (size > SIZE_MAX - extra) return nullptr;
  void* block = std::malloc(size + extra);
  if (block == nullptr) return nullptr;
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(block) + sizeof(void*);
  void* aligned = reinterpret_cast<void*>((start + alignment - 1) / alignment * alignment);
  static_cast<void**>(aligned)[-1] = block;
  return aligned;
}

void release_aligned(void* p) {
  if (p != nullptr) std::free(static_cast<void**>(p)[-1]);
}

void* allocate(std::size_t size) {
  if (void* p = allocate_or_null(size)) return p;
  out_of_memory(size);
}

void* allocate(std::size_t size, std::align_val_t align) {
  if (void* p = allocate_or_null(size, align)) return p;
  out_of_memory(size);
}

}  // namespace

[[gnu::noinline]] void* operator new(std::size_t n) { return allocate(n); }
[[gnu::noinline]] void* operator new[](std::size_t n) { return allocate(n); }
[[gnu::noinline]] void* operator new(std::size_t n, std::align_val_t a) { return allocate(n, a); }
[[gnu::noinline]] void* operator new[](std::size_t n, std::align_val_t a) { return allocate(n, a); }
[[gnu::noinline]] void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocate_or_null(n); }
[[gnu::noinline]] void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocate_or_null(n); }
[[gnu::noinline]] void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocate_or_null(n, a);
}
[[gnu::noinline]] void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocate_or_null(n, a);
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::align_val_t) noexcept { release_aligned(p); }
[[gnu::noinline]] void operator delete[](void* p, std::align_val_t) noexcept { release_aligned(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release_aligned(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release_aligned(p); }
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  release_aligned(p);
}
[[gnu::noinline]] void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  release_aligned(p);
}
