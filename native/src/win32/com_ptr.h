#pragma once

// An owning pointer to a COM interface: it holds one reference and releases it with itself.

#include <windows.h>

#include <objbase.h>

#include <utility>

namespace korvane::win32 {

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
    // Adds a reference of its own to a borrowed pointer.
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

    // Another interface of the same object, or null. The id is a parameter because the
    // interfaces we declare ourselves have ids of ours rather than __uuidof.
    template <typename U, const IID& kInterfaceId = __uuidof(U)>
    ComPtr<U> as() const {
        ComPtr<U> other;
        if (pointer_ != nullptr) pointer_->QueryInterface(kInterfaceId, other.putVoid());
        return other;
    }

private:
    T* pointer_ = nullptr;
};

}  // namespace korvane::win32
