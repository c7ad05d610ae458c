/*
 * Loads factory presets by name into the built plug-in and checks the parameter values, the saved
 * state and the error for a name that is not there. Each test gets a fresh module, host and
 * plug-in from the fixture, so values start at their defaults.
 */
#include "render/presets.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/param_table.h"
#include "host/host_error.h"

namespace korvane::render {
namespace {

class PresetsTest : public ::testing::Test {
protected:
    PresetsTest() : module(KORVANE_PLUGIN_PATH), host("presets test"), plugin(module, host, "co.tessaline.korvane") {
        EXPECT_TRUE(plugin.init());
    }
    double valueOf(const char* id) const { return plugin.value(kParams[paramIndexByKey(id)].clapId).value(); }

    // The order matters: members are constructed from top to bottom, and plugin is built from
    // module and host. Destruction runs the other way, so plugin goes first.
    host::PluginModule module;
    host::Host host;
    host::HostedPlugin plugin;
};

TEST_F(PresetsTest, LoadsTheNamedPresetWhateverTheLetterCase) {
    loadFactoryPreset(module, host, plugin, "supersaw LEAD");
    EXPECT_EQ(valueOf("cutoff"), 5000.0);
    EXPECT_EQ(valueOf("arp_on"), 0.0);
    // The state holds the preset's listed spelling, not the one asked for.
    EXPECT_NE(plugin.save().value_or("").find("\npreset Supersaw Lead\nedited 0\n"), std::string::npos);
    EXPECT_EQ(host.presetsLoaded().size(), 1u);
}

TEST_F(PresetsTest, AnUnknownNameFailsWithTheListOfPresets) {
    try {
        loadFactoryPreset(module, host, plugin, "Supersaw Leed");
        ADD_FAILURE() << "found a preset that does not exist";
    } catch (const host::HostError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("unknown preset 'Supersaw Leed'"), std::string::npos) << message;
        EXPECT_NE(message.find("Init, Supersaw Lead, Rave Stab"), std::string::npos) << message;
    }
    // The failed load must leave cutoff at its default.
    EXPECT_EQ(valueOf("cutoff"), 1800.0);
}

}  // namespace
}  // namespace korvane::render
