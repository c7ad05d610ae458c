/*
 * Passes endpoint notifications on to one stored function, under a lock shared with the detaching
 * call that clears it.
 */
#include "standalone/win32/notification_client.h"

#include "standalone/win32/audio_property_keys.h"

namespace korvane::standalone::win32 {

NotificationClient::NotificationClient(std::function<void()> notify)
    : notify_(std::move(notify)) {}

void NotificationClient::detach() {
    const std::lock_guard guard(lock_);
    notify_ = nullptr;
}

void NotificationClient::notify() {
    // The lock stays held during the call, so detach() waits for a running one; notify_ must not
    // call detach(), as std::mutex is not recursive.
    const std::lock_guard guard(lock_);
    if (notify_) notify_();
}

HRESULT NotificationClient::OnDeviceStateChanged(LPCWSTR, DWORD) {
    notify();
    return S_OK;
}

HRESULT NotificationClient::OnDeviceAdded(LPCWSTR) {
    notify();
    return S_OK;
}

HRESULT NotificationClient::OnDeviceRemoved(LPCWSTR) {
    notify();
    return S_OK;
}

HRESULT NotificationClient::OnDefaultDeviceChanged(EDataFlow, ERole role, LPCWSTR) {
    // Windows reports a new default device once per role; one role is enough.
    if (role == eConsole) notify();
    return S_OK;
}

HRESULT NotificationClient::OnPropertyValueChanged(LPCWSTR, const PROPERTYKEY key) {
    if (samePropertyKey(key, PKEY_AudioEngine_DeviceFormat)) notify();
    return S_OK;
}

}  // namespace korvane::standalone::win32
