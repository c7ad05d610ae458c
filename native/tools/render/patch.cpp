/*
 * Applies a saved state and textual settings to a hosted plug-in. A setting's id is looked up as a
 * key in the parameter table first and read as a number only when no key matches; its text is
 * converted by the plug-in itself. Refusals surface as host::HostError.
 */
#include "render/patch.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "engine/param_table.h"
#include "host/event_list.h"
#include "host/host_error.h"

namespace korvane::render {
namespace {

std::optional<clap_id> numericId(std::string_view text) {
    int base = 10;
    // from_chars takes no 0x prefix even in base 16, so it is cut off here: 0x1F leaves 1F, which
    // reads as 31.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    clap_id id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id, base);
    // The number must fill the whole text: 12ab stops at the a and is refused, as is a value too
    // large for clap_id.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return id;
}

const clap_plugin_params& paramsOf(const host::HostedPlugin& plugin) {
    if (plugin.params() == nullptr) throw host::HostError("the plug-in offers no params extension");
    return *plugin.params();
}

}  // namespace

clap_id resolveParamId(const host::HostedPlugin& plugin, std::string_view id) {
    std::optional<clap_id> clapId;
    if (const int index = paramIndexByKey(id); index >= 0) clapId = kParams[index].clapId;
    else clapId = numericId(id);
    if (!clapId || !plugin.value(*clapId))
        throw host::HostError("unknown parameter id '" + std::string(id) + "'");
    return *clapId;
}

void applySettings(const host::HostedPlugin& plugin, std::span<const ParamSetting> settings) {
    const clap_plugin_params& params = paramsOf(plugin);
    host::EventList in(settings.size() + 1);
    // No value is handed over inside this loop, so a bad last setting still leaves the earlier
    // ones unapplied.
    for (const ParamSetting& setting : settings) {
        const clap_id id = resolveParamId(plugin, setting.id);
        double value = 0.0;
        if (!params.text_to_value(&plugin.plugin(), id, setting.value.c_str(), &value))
            throw host::HostError("bad value '" + setting.value + "' for " + setting.id);
        in.push(host::paramValueEvent(0, id, value));
    }
    host::EventList out;
    plugin.flush(in, out);
}

void loadStateFile(const host::HostedPlugin& plugin, const std::string& path) {
    std::error_code error;
    // With an error_code a filesystem failure gives false instead of throwing its own exception
    // type, and so ends as a HostError too.
    if (!std::filesystem::is_regular_file(path, error)) throw host::HostError(path + ": cannot read the state file");
    std::ifstream file(path, std::ios::binary);
    if (!file) throw host::HostError(path + ": cannot read the state file");
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad()) throw host::HostError(path + ": cannot read the state file");
    if (!plugin.load(text)) throw host::HostError(path + ": the plug-in refused this state");
}

}  // namespace korvane::render
