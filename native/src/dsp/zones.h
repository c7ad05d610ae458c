#pragma once

// Collects a block's label-to-zone bindings once, so the engine can look controls up by name.

#include <string>
#include <string_view>
#include <vector>

#include "dsp/dsp.h"

namespace korvane {

struct ZoneEntry {
    std::string label;
    float* zone;
};

class Zones : public UI {
public:
    std::vector<ZoneEntry> entries;

    void openGroup(const char*) override {}
    void closeGroup() override {}
    void addButton(const char* label, float* zone) override { addZone(label, zone); }
    void addToggle(const char* label, float* zone) override { addZone(label, zone); }
    void addSlider(const char* label, float* zone, float, float, float, float) override {
        addZone(label, zone);
    }
    virtual void addZone(const char* label, float* zone) { entries.push_back({label, zone}); }

    // The zone of the first entry whose label equals label exactly, or null: a block that lacks
    // a control is not an error, callers skip writes to it.
    float* findZone(std::string_view label) const;
};

}  // namespace korvane
