#pragma once

// The callback objects we hand to WebView2: a reference-counted COM object implementing one
// handler interface by forwarding Invoke to a function. The runtime may keep a handler, and
// call it, after the view that made it is gone (an environment or controller arriving late),
// so the view detaches its handlers before it dies and a detached handler does nothing.

#include <functional>

#include "win32/com_object.h"

namespace korvane::webview {

template <typename Interface, const IID& kInterfaceId, typename... Args>
class ComHandler final : public win32::ComObject<Interface, kInterfaceId> {
public:
    using Function = std::function<HRESULT(Args...)>;

    // The new handler's one reference belongs to the caller.
    static ComHandler* create(Function function) { return new ComHandler(std::move(function)); }

    void detach() { function_ = nullptr; }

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
    ~ComHandler() override = default;

    Function function_;
};

}  // namespace korvane::webview
