#pragma once

// Watches the system's audio endpoints. The system calls it on threads of its own whenever
// an endpoint comes, goes, changes state or format, or the default console device changes;
// each of those only calls the notify function (which records the change and returns).

#include <windows.h>
#include <mmdeviceapi.h>

#include <functional>
#include <mutex>

#include "win32/com_object.h"

namespace korvane::standalone::win32 {

class NotificationClient final : public korvane::win32::ComObject<IMMNotificationClient> {
public:
    explicit NotificationClient(std::function<void()> notify);

    // After this returns, notify is never called again, even by a notification that is
    // already on its way.
    void detach();

    // IMMNotificationClient
    HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR deviceId, DWORD newState) override;
    HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR deviceId) override;
    HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR deviceId) override;
    HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow flow, ERole role,
                                                     LPCWSTR deviceId) override;
    HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR deviceId,
                                                     const PROPERTYKEY key) override;

private:
    ~NotificationClient() override = default;  // through Release only
    void notify();

    std::mutex lock_;
    std::function<void()> notify_;
};

}  // namespace korvane::standalone::win32
