/*
 * Holds the constant record by which a host knows the plug-in; the factory hands it out, and each
 * instance's own record points to it.
 */
#include "plugin/plugin_descriptor.h"

#include "plugin/version.h"

namespace korvane {
namespace {

constexpr const char* kProductPage = "https://tessaline.co/korvane";

// CLAP passes no length, so the closing null ends the list.
constexpr const char* kFeatures[] = {
    CLAP_PLUGIN_FEATURE_INSTRUMENT,
    CLAP_PLUGIN_FEATURE_SYNTHESIZER,
    CLAP_PLUGIN_FEATURE_STEREO,
    nullptr,
};

}  // namespace

const clap_plugin_descriptor_t kPluginDescriptor = {
    CLAP_VERSION_INIT,
    kPluginId,
    "Korvane",
    "Tessaline",
    kProductPage,
    kProductPage,
    kProductPage,
    kKorvaneVersion,
    "A free 90s rave synth: supersaw, hoover, acid, an arpeggiator that breathes, a sample "
    "layer and effects.",
    kFeatures,
};

}  // namespace korvane
