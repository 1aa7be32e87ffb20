#include "util/diagnostic.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

namespace flagcheck {

void print_diagnostic(std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

void fatal(std::string_view what, std::source_location where) {
  std::string line = "flagcheck: fatal: ";
  line += where.file_name();
  line += ':';
  line += std::to_string(where.line());
  line += ':';
  line += std::to_string(where.column());
  line += ": ";
  line += what;
  line += '\n';
  print_diagnostic(line);
  std::exit(101);
}

}  // namespace flagcheck

// Exhausted memory aborts with the size of the request instead of throwing
// std::bad_alloc, which nothing in the program could handle better; nothrow
// forms still return null, as their callers asked. The whole family is
// replaced, so that no block crosses between this allocator and another one
// (a sanitizer's, say) on its way from new to delete. It lives beside fatal()
// so that every binary that can fail fatally has it, and noinline keeps
// fatal() calling the symbols, which a memory checker interposes.

namespace {

// Reports a failed allocation of `size` bytes and aborts. No allocation here:
// the heap is what just failed.
[[noreturn]] void out_of_memory(std::size_t size) {
  char line[96];
  int n = std::snprintf(line, sizeof line, "flagcheck: out of memory allocating %zu bytes\n", size);
  if (n > 0) flagcheck::print_diagnostic({line, static_cast<std::size_t>(n)});
  std::abort();
}

void* allocate_or_null(std::size_t size) { return std::malloc(size == 0 ? 1 : size); }

void* allocate_or_null(std::size_t size, std::align_val_t align) {
  std::size_t alignment = static_cast<std::size_t>(align);
  std::size_t rounded = (size + alignment - 1) / alignment * alignment;
  return std::aligned_alloc(alignment, rounded == 0 ? alignment : rounded);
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
[[gnu::noinline]] void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
