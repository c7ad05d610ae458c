#include "render/presets.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/param_table.h"
#include "host/host_error.h"

namespace korvane::render {
namespace {

double valueOf(const std::vector<ParamValue>& values, const std::string& id) {
    for (const ParamValue& v : values)
        if (v.id == id) return v.value;
    ADD_FAILURE() << "no value for " << id;
    return 0.0;
}

TEST(Presets, APresetSetsItsValuesAndEveryOtherControlToItsDefault) {
    const std::vector<ParamValue> init = presetValues(KORVANE_PANEL_DOCUMENT, "Init");
    ASSERT_EQ(init.size(), std::size_t(kParamCount));
    for (int i = 0; i < kParamCount; ++i) {
        EXPECT_EQ(init[i].id, kParams[i].id);
        EXPECT_EQ(float(init[i].value), kParams[i].defaultValue) << init[i].id;
    }
    const std::vector<ParamValue> lead = presetValues(KORVANE_PANEL_DOCUMENT, "Supersaw Lead");
    ASSERT_EQ(lead.size(), std::size_t(kParamCount));
    EXPECT_EQ(valueOf(lead, "cutoff"), 5000.0);
    EXPECT_EQ(valueOf(lead, "supersaw"), 1.0);
    EXPECT_EQ(valueOf(lead, "arp_on"), valueOf(init, "arp_on"));
    EXPECT_EQ(valueOf(lead, "lfo1_s1_to"), valueOf(init, "lfo1_s1_to"));
    // Letter case does not matter to a musician typing a name.
    const std::vector<ParamValue> typed = presetValues(KORVANE_PANEL_DOCUMENT, "supersaw LEAD");
    EXPECT_EQ(valueOf(typed, "cutoff"), 5000.0);
}

TEST(Presets, UnknownNamesAndMissingDocumentsFailClearly) {
    try {
        presetValues(KORVANE_PANEL_DOCUMENT, "Supersaw Leed");
        ADD_FAILURE() << "found a preset that does not exist";
    } catch (const host::HostError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("unknown preset 'Supersaw Leed'"), std::string::npos) << message;
        EXPECT_NE(message.find("Init, Supersaw Lead, Rave Stab"), std::string::npos) << message;
    }
    EXPECT_THROW(presetValues("/nonexistent/parameters.json", "Init"), host::HostError);
}

}  // namespace
}  // namespace korvane::render
