/*
 * Replaces the global allocation functions so that requests made through them add one to a counter
 * owned by the calling thread, which tests read as a running total. Where malloc is interposed,
 * the malloc family does the counting and plain operator new passes through it; in other builds
 * operator new counts for itself. Aligned requests take a separate path that counts in both.
 * Releases are passed on and leave the counter alone.
 */
#include "alloc_counter.h"

#include <cstdlib>
#include <new>

namespace {
// One counter per thread, so the increments need no lock and other threads' allocations do not
// show up. Its constant initialiser means that the first use inside malloc runs no start-up code.
thread_local std::uint64_t threadAllocations = 0;
}

namespace korvane::testing {
std::uint64_t allocationCount() { return threadAllocations; }
}  // namespace korvane::testing

// glibc lets a program interpose malloc, which then counts for the whole process, loaded
// modules included. Not under a sanitizer: its runtime owns malloc and must see every call.
// (GCC names a sanitizer with a macro, Clang through __has_feature.)
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KORVANE_SANITIZED 1
#endif
#endif
#if defined(__GLIBC__) && !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__) && \
    !defined(KORVANE_SANITIZED)
#define KORVANE_COUNT_IN_MALLOC 1
#endif

#if defined(KORVANE_COUNT_IN_MALLOC)
// glibc's own entry points stay reachable under these names.
extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);
extern "C" void __libc_free(void*);

extern "C" void* malloc(std::size_t size) {
    ++threadAllocations;
    return __libc_malloc(size);
}
extern "C" void* calloc(std::size_t count, std::size_t size) {
    ++threadAllocations;
    return __libc_calloc(count, size);
}
// Counts one per call, even when the block keeps its address or shrinks.
extern "C" void* realloc(void* pointer, std::size_t size) {
    ++threadAllocations;
    return __libc_realloc(pointer, size);
}
extern "C" void free(void* pointer) { __libc_free(pointer); }
#endif

namespace {
void* countedAllocation(std::size_t size) {
#if !defined(KORVANE_COUNT_IN_MALLOC)
    ++threadAllocations;  // otherwise malloc itself counts
#endif
    // malloc(0) may return null, which would read as a failure here, so a zero size asks for one
    // byte.
    if (void* pointer = std::malloc(size == 0 ? 1 : size)) return pointer;
    throw std::bad_alloc();
}

void* countedAlignedAllocation(std::size_t size, std::align_val_t alignment) {
    // Counted in both kinds of build, because the aligned functions called below are not among
    // those replaced above.
    ++threadAllocations;
    const std::size_t align = static_cast<std::size_t>(alignment);
    // Rounds up to a multiple of the alignment: 20 bytes at 16 give 35 / 16 * 16 = 32. Zero stays
    // zero, so the calls below then ask for one whole alignment unit.
    const std::size_t rounded = (size + align - 1) / align * align;
#if defined(_WIN32)
    if (void* pointer = _aligned_malloc(rounded == 0 ? align : rounded, align)) return pointer;
#else
    if (void* pointer = std::aligned_alloc(align, rounded == 0 ? align : rounded)) return pointer;
#endif
    throw std::bad_alloc();
}

// Memory from _aligned_malloc must go back through _aligned_free, so on Windows the aligned
// deletes cannot share the plain path.
void alignedFree(void* pointer) {
#if defined(_WIN32)
    _aligned_free(pointer);
#else
    std::free(pointer);
#endif
}
}  // namespace

void* operator new(std::size_t size) { return countedAllocation(size); }
void* operator new[](std::size_t size) { return countedAllocation(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try { return countedAllocation(size); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try { return countedAllocation(size); } catch (...) { return nullptr; }
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return countedAlignedAllocation(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return countedAlignedAllocation(size, alignment);
}
void operator delete(void* pointer) noexcept { std::free(pointer); }
void operator delete[](void* pointer) noexcept { std::free(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { std::free(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { std::free(pointer); }
void operator delete(void* pointer, std::align_val_t) noexcept { alignedFree(pointer); }
void operator delete[](void* pointer, std::align_val_t) noexcept { alignedFree(pointer); }
void operator delete(void* pointer, std::size_t, std::align_val_t) noexcept {
    alignedFree(pointer);
}
void operator delete[](void* pointer, std::size_t, std::align_val_t) noexcept {
    alignedFree(pointer);
}
