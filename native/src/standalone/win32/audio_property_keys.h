#pragma once

// The endpoint property keys the backend reads or watches. Their definitions live in one
// translation unit (audio_property_keys.cpp); everything else sees declarations only.

#include <windows.h>
#include <mmdeviceapi.h>
#include <functiondiscoverykeys_devpkey.h>

namespace korvane::standalone::win32 {

inline bool samePropertyKey(const PROPERTYKEY& a, const PROPERTYKEY& b) {
    return a.pid == b.pid && IsEqualGUID(a.fmtid, b.fmtid);
}

}  // namespace korvane::standalone::win32
