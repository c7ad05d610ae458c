#pragma once

// Counts heap allocations made by the current thread, for tests that prove the audio path
// allocates nothing. Linking korvane_alloc_counter replaces the global operator new (every
// build) and malloc, calloc and realloc (glibc builds without a sanitizer).

#include <cstdint>

namespace korvane::testing {

// Allocations made by the calling thread since it started.
std::uint64_t allocationCount();

// Counts the allocations made by the calling thread during the scope's life.
class AllocationScope {
public:
    AllocationScope() : start_(allocationCount()) {}
    std::uint64_t count() const { return allocationCount() - start_; }

private:
    std::uint64_t start_;
};

}  // namespace korvane::testing
