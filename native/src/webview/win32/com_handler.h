#pragma once

// The callback objects we hand to WebView2: a reference-counted COM object implementing one
// handler interface by forwarding Invoke to a function. The runtime may keep a handler, and
// call it, after the view that made it is gone (an environment or controller arriving late),
// so the view detaches its handlers before it dies and a detached handler does nothing.

#include <windows.h>

#include <unknwn.h>

#include <atomic>
#include <functional>

namespace korvane::webview {

template <typename Interface, const IID& kInterfaceId, typename... Args>
class ComHandler final : public Interface {
public:
    using Function = std::function<HRESULT(Args...)>;

    // The new handler's one reference belongs to the caller.
    static ComHandler* create(Function function) { return new ComHandler(std::move(function)); }

    void detach() { function_ = nullptr; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, kInterfaceId)) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }

    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    // No exception crosses into the runtime. The function is copied first so that a call
    // that detaches this handler does not destroy the function while it runs.
    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override {
        if (!function_) return S_OK;
        try {
            const Function function = function_;
            return function(args...);
        } catch (...) {
            return E_FAIL;
        }
    }

private:
    explicit ComHandler(Function function) : function_(std::move(function)) {}
    ~ComHandler() = default;

    std::atomic<ULONG> references_{1};
    Function function_;
};

}  // namespace korvane::webview
