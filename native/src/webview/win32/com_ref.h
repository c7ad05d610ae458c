#pragma once

// Small owners for what COM hands out: an interface pointer that is released with its owner,
// and a CoTaskMemAlloc'ed string that is freed with it.

#include <windows.h>

#include <objbase.h>

#include <utility>

namespace korvane::webview {

template <typename Interface>
class ComRef {
public:
    ComRef() = default;
    ~ComRef() { reset(); }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ComRef(ComRef&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
    ComRef& operator=(ComRef&& other) noexcept {
        if (this != &other) {
            reset();
            pointer_ = std::exchange(other.pointer_, nullptr);
        }
        return *this;
    }

    // Takes a reference of its own to a borrowed pointer.
    static ComRef share(Interface* borrowed) {
        ComRef ref;
        ref.pointer_ = borrowed;
        if (borrowed != nullptr) borrowed->AddRef();
        return ref;
    }

    Interface* get() const { return pointer_; }
    Interface* operator->() const { return pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }

    // For an out parameter that hands over a reference: releases what was held first.
    Interface** put() {
        reset();
        return &pointer_;
    }

    void reset() {
        if (pointer_ != nullptr) std::exchange(pointer_, nullptr)->Release();
    }

private:
    Interface* pointer_ = nullptr;
};

class TaskMemString {
public:
    TaskMemString() = default;
    ~TaskMemString() { CoTaskMemFree(text_); }
    TaskMemString(const TaskMemString&) = delete;
    TaskMemString& operator=(const TaskMemString&) = delete;

    LPWSTR* put() {
        CoTaskMemFree(text_);
        text_ = nullptr;
        return &text_;
    }
    const wchar_t* get() const { return text_ != nullptr ? text_ : L""; }

private:
    LPWSTR text_ = nullptr;
};

}  // namespace korvane::webview
