// Defines the property keys and interface ids that the Core Audio headers only declare.
#include <windows.h>
#include <initguid.h>
#include <mmdeviceapi.h>
#include <functiondiscoverykeys_devpkey.h>
