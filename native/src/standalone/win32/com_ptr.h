#pragma once

// Owning pointers for COM: ComPtr holds one reference to an interface, CoTaskMemory one
// block that a COM call handed over (freed with CoTaskMemFree).

#include <objbase.h>

#include <memory>
#include <utility>

namespace korvane::standalone::win32 {

template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    // Takes over the caller's reference.
    static ComPtr attach(T* pointer) {
        ComPtr owned;
        owned.pointer_ = pointer;
        return owned;
    }
    // Adds a reference of its own.
    static ComPtr share(T* pointer) {
        if (pointer != nullptr) pointer->AddRef();
        return attach(pointer);
    }

    ComPtr(const ComPtr& other) : pointer_(other.pointer_) {
        if (pointer_ != nullptr) pointer_->AddRef();
    }
    ComPtr(ComPtr&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(pointer_, other.pointer_);
        return *this;
    }
    ~ComPtr() { reset(); }

    void reset() {
        if (T* old = std::exchange(pointer_, nullptr)) old->Release();
    }
    // For the out parameter of a call that hands over a reference; drops the one held.
    T** put() {
        reset();
        return &pointer_;
    }
    void** putVoid() { return reinterpret_cast<void**>(put()); }

    T* get() const { return pointer_; }
    T* operator->() const { return pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }

    // Another interface of the same object, or null.
    template <typename U>
    ComPtr<U> as() const {
        ComPtr<U> other;
        if (pointer_ != nullptr) pointer_->QueryInterface(__uuidof(U), other.putVoid());
        return other;
    }

private:
    T* pointer_ = nullptr;
};

struct CoTaskMemFreeDeleter {
    void operator()(void* block) const { CoTaskMemFree(block); }
};
template <typename T>
using CoTaskMemory = std::unique_ptr<T, CoTaskMemFreeDeleter>;

}  // namespace korvane::standalone::win32
