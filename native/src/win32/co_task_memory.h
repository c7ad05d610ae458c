#pragma once

// Owns a block that a COM call handed over, and frees it with CoTaskMemFree.

#include <windows.h>

#include <objbase.h>

#include <type_traits>
#include <utility>

namespace korvane::win32 {

template <typename T>
class CoTaskMemory {
public:
    CoTaskMemory() = default;
    explicit CoTaskMemory(T* block) : block_(block) {}
    ~CoTaskMemory() { CoTaskMemFree(block_); }
    CoTaskMemory(const CoTaskMemory&) = delete;
    CoTaskMemory& operator=(const CoTaskMemory&) = delete;
    CoTaskMemory(CoTaskMemory&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
    CoTaskMemory& operator=(CoTaskMemory&& other) noexcept {
        if (this != &other) {
            CoTaskMemFree(block_);
            block_ = std::exchange(other.block_, nullptr);
        }
        return *this;
    }

    // For the out parameter of a call that hands over a block; frees the one held.
    T** put() {
        CoTaskMemFree(std::exchange(block_, nullptr));
        return &block_;
    }

    T* get() const { return block_; }
    T* operator->() const { return block_; }
    T& operator*() const { return *block_; }
    explicit operator bool() const { return block_ != nullptr; }

    // A string the call handed over, read as empty when it handed over none (a failed call
    // may leave the out parameter null).
    const wchar_t* text() const
        requires std::is_same_v<T, wchar_t>
    {
        return block_ != nullptr ? block_ : L"";
    }

private:
    T* block_ = nullptr;
};

}  // namespace korvane::win32
