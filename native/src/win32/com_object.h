#pragma once

// Reference counting and QueryInterface for a COM object we implement. The object hands
// itself out as `Interface` for IUnknown and for every id `answers` accepts: by default the
// interface's own; an object whose interface extends others, or that offers one only at
// times, overrides `answers`. The id is a parameter because the interfaces we declare
// ourselves (WebView2's) have ids of ours rather than __uuidof.
//
// The count is atomic: the system and the browser runtime add and drop references on threads
// of their own. The last Release deletes the object through the virtual destructor, so a
// derived class may keep its destructor private and count its objects there.

#include <windows.h>

#include <unknwn.h>

#include <atomic>

namespace korvane::win32 {

template <typename Interface, const IID& kInterfaceId = __uuidof(Interface)>
class ComObject : public Interface {
public:
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (IsEqualIID(id, __uuidof(IUnknown)) || answers(id)) {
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

protected:
    // The new object's one reference belongs to whoever made it.
    ComObject() = default;
    virtual ~ComObject() = default;

    virtual bool answers(REFIID id) const { return IsEqualIID(id, kInterfaceId); }

private:
    std::atomic<ULONG> references_{1};
};

}  // namespace korvane::win32
