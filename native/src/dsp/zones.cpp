/*
 * Finds a control's zone by a linear scan of the collected bindings.
 */
#include "dsp/zones.h"

namespace korvane {

float* Zones::findZone(std::string_view label) const {
    for (const ZoneEntry& entry : entries)
        if (entry.label == label) return entry.zone;
    return nullptr;
}

}  // namespace korvane
