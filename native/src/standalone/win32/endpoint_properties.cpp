/*
 * Asks a Core Audio endpoint or client for single facts and turns them into plain values. A failed
 * call or an absent property gives an empty string, false or null instead of an error, so callers
 * cannot tell a refusal from a missing value. Names and form factors go through readProperty,
 * while formats go through asExtensible, which decides whether the longer structure may be read.
 */
#include "standalone/win32/endpoint_properties.h"

#include <devicetopology.h>
#include <mmreg.h>

#include <algorithm>
#include <cwctype>

#include "standalone/win32/audio_property_keys.h"
#include "win32/co_task_memory.h"
#include "win32/com_ptr.h"
#include "win32/utf16.h"

namespace korvane::standalone::win32 {

using korvane::win32::ComPtr;
using korvane::win32::CoTaskMemory;
using korvane::win32::toUtf8;

namespace {

// The tag alone is not enough: cbSize must also announce the extra bytes, 40 - 18 = 22, before the
// longer structure may be read.
const WAVEFORMATEXTENSIBLE* asExtensible(const WAVEFORMATEX& format) {
    const bool extensible =
        format.wFormatTag == WAVE_FORMAT_EXTENSIBLE &&
        format.cbSize >= sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX);
    return extensible ? reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(&format) : nullptr;
}

// Runs `read` on the value of `key`, which it receives only when the property is there.
template <typename Read>
void readProperty(IMMDevice& device, const PROPERTYKEY& key, Read read) {
    ComPtr<IPropertyStore> store;
    if (FAILED(device.OpenPropertyStore(STGM_READ, store.put())) || !store) return;
    PROPVARIANT value;
    PropVariantInit(&value);
    if (SUCCEEDED(store->GetValue(key, &value))) read(value);
    // Frees the string a property may hold, so read must copy whatever it wants to keep.
    PropVariantClear(&value);
}

}  // namespace

std::string endpointId(IMMDevice& device) {
    LPWSTR raw = nullptr;
    if (FAILED(device.GetId(&raw)) || raw == nullptr) return {};
    // Takes over the block at once, so it is freed even if the conversion throws.
    const CoTaskMemory<wchar_t> id(raw);
    return toUtf8(id.get());
}

std::string endpointFriendlyName(IMMDevice& device) {
    std::string name;
    readProperty(device, PKEY_Device_FriendlyName, [&name](const PROPVARIANT& value) {
        if (value.vt == VT_LPWSTR && value.pwszVal != nullptr) name = toUtf8(value.pwszVal);
    });
    return name;
}

bool isMicrophoneEndpoint(IMMDevice& device) {
    bool microphone = false;
    readProperty(device, PKEY_AudioEndpoint_FormFactor, [&microphone](const PROPVARIANT& value) {
        // Any other value type leaves the answer false.
        if (value.vt == VT_UI4)
            microphone = value.ulVal == Microphone || value.ulVal == Headset ||
                         value.ulVal == Handset;
    });
    return microphone;
}

bool isBluetoothEndpoint(IMMDevice& device) {
    ComPtr<IDeviceTopology> topology;
    if (FAILED(device.Activate(__uuidof(IDeviceTopology), CLSCTX_ALL, nullptr,
                               topology.putVoid())) ||
        !topology)
        return false;
    ComPtr<IConnector> connector;
    if (FAILED(topology->GetConnector(0, connector.put())) || !connector) return false;
    LPWSTR raw = nullptr;
    if (FAILED(connector->GetDeviceIdConnectedTo(&raw)) || raw == nullptr) return false;
    const CoTaskMemory<wchar_t> owned(raw);
    std::wstring id(owned.get());
    // The search below is case-sensitive, so the id is lowered first: an id containing BTHENUM
    // then matches bthenum.
    std::transform(id.begin(), id.end(), id.begin(),
                   [](wchar_t c) { return wchar_t(std::towlower(c)); });
    for (const wchar_t* bus : {L"bthenum", L"bthhfenum", L"bthle"})
        if (id.find(bus) != std::wstring::npos) return true;
    return false;
}

CoTaskMemory<WAVEFORMATEX> mixFormat(IAudioClient& client) {
    WAVEFORMATEX* raw = nullptr;
    if (FAILED(client.GetMixFormat(&raw))) {
        // Freeing null does nothing, so this holds whether or not the failed call set raw.
        CoTaskMemFree(raw);
        return {};
    }
    return CoTaskMemory<WAVEFORMATEX>(raw);
}

SampleKind formatSampleKind(const WAVEFORMATEX& format) {
    bool isFloat = format.wFormatTag == WAVE_FORMAT_IEEE_FLOAT;
    bool isPcm = format.wFormatTag == WAVE_FORMAT_PCM;
    if (const WAVEFORMATEXTENSIBLE* extensible = asExtensible(format)) {
        // The tag of an extensible format says neither float nor PCM, so both flags are false
        // until the sub-format sets them.
        isFloat = IsEqualGUID(extensible->SubFormat, KSDATAFORMAT_SUBTYPE_IEEE_FLOAT);
        isPcm = IsEqualGUID(extensible->SubFormat, KSDATAFORMAT_SUBTYPE_PCM);
    }
    return sampleKindOf(isFloat, isPcm, format.wBitsPerSample);
}

DWORD formatChannelMask(const WAVEFORMATEX& format) {
    const WAVEFORMATEXTENSIBLE* extensible = asExtensible(format);
    return extensible ? extensible->dwChannelMask : 0;
}

}  // namespace korvane::standalone::win32
