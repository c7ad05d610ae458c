/*
 * Takes the factory from the linked clap_entry and lets the HostedPlugin base create Korvane
 * before init runs, so a fully built object is an initialised plug-in.
 */
#include "in_process_plugin.h"

#include <optional>
#include <stdexcept>

#include "clap/entry.h"
#include "engine/param_table.h"
#include "host/host_error.h"

namespace korvane::testing {
namespace {

const clap_plugin_factory& linkedFactory() {
    return *static_cast<const clap_plugin_factory*>(
        clap_entry.get_factory(CLAP_PLUGIN_FACTORY_ID));
}

}  // namespace

InProcessPlugin::InProcessPlugin(const host::Host& host)
    : HostedPlugin(linkedFactory(), host, "co.tessaline.korvane") {
    if (!init()) throw host::HostError("the plug-in's init failed");
}

double InProcessPlugin::valueOf(const char* key) const {
    const int index = paramIndexByKey(key);
    // An unknown key leaves kParams untouched and read empty, so both failures share one throw.
    const auto read = index < 0 ? std::nullopt : value(kParams[index].clapId);
    if (!read) throw std::invalid_argument(key);
    return *read;
}

}  // namespace korvane::testing
