// The params extension: the 97 parameters of the table as the host sees them, by CLAP id.
// Values live in the instance's value slots; they reach the engine through the next process
// call, which sends every slot that differs from what it last sent.

#include <cstring>

#include "engine/param_table.h"
#include "plugin/copy_text.h"
#include "plugin/extensions.h"
#include "plugin/plugin_instance.h"

namespace korvane {
namespace {

clap_param_info_flags flagsFor(ParamKind kind) {
    switch (kind) {
        case ParamKind::Continuous:
            return CLAP_PARAM_IS_AUTOMATABLE;
        case ParamKind::Integer:
            return CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_STEPPED;
        case ParamKind::Toggle:
        case ParamKind::Choice:
            return CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_ENUM;
    }
    return CLAP_PARAM_IS_AUTOMATABLE;
}

std::uint32_t CLAP_ABI paramsCount(const clap_plugin_t*) { return kParamCount; }

bool CLAP_ABI paramsGetInfo(const clap_plugin_t*, std::uint32_t index, clap_param_info_t* info) {
    if (index >= std::uint32_t(kParamCount) || info == nullptr) return false;
    const ParamInfo& p = kParams[index];
    std::memset(info, 0, sizeof *info);
    info->id = p.clapId;
    info->flags = flagsFor(p.kind);
    info->cookie = nullptr;
    copyTruncated(info->name, p.name);
    copyTruncated(info->module, p.module);
    info->min_value = p.minValue;
    info->max_value = p.maxValue;
    info->default_value = p.defaultValue;
    return true;
}

bool CLAP_ABI paramsGetValue(const clap_plugin_t* plugin, clap_id id, double* value) {
    const int index = paramIndexByClapId(id);
    if (index < 0 || value == nullptr) return false;
    // As stored: a value the host sent outside the range is reported back unclamped.
    *value = PluginInstance::from(plugin).value(index);
    return true;
}

bool CLAP_ABI paramsValueToText(const clap_plugin_t*, clap_id id, double value, char* text,
                                std::uint32_t capacity) {
    const int index = paramIndexByClapId(id);
    if (index < 0 || text == nullptr) return false;
    return formatParamValue(index, value, text, capacity);
}

bool CLAP_ABI paramsTextToValue(const clap_plugin_t*, clap_id id, const char* text,
                                double* value) {
    const int index = paramIndexByClapId(id);
    if (index < 0) return false;
    return parseParamText(index, text, value);
}

// Stores the host's values without clamping; the engine gets them (clamped and rounded)
// from the next process call, after the next activation if the instance is inactive.
void storeHostValues(PluginInstance& instance, const clap_input_events_t& in) {
    if (in.size == nullptr || in.get == nullptr) return;
    const std::uint32_t count = in.size(&in);
    for (std::uint32_t i = 0; i < count; ++i) {
        const clap_event_header_t* header = in.get(&in, i);
        if (header == nullptr || header->space_id != CLAP_CORE_EVENT_SPACE_ID ||
            header->type != CLAP_EVENT_PARAM_VALUE ||
            header->size < sizeof(clap_event_param_value_t))
            continue;
        const auto& event = *reinterpret_cast<const clap_event_param_value_t*>(header);
        const int index = paramIndexByClapId(event.param_id);
        if (index < 0) continue;
        instance.storeValue(index, float(event.value));
        instance.requestFaceplateRefresh();
    }
}

void CLAP_ABI paramsFlush(const clap_plugin_t* plugin, const clap_input_events_t* in,
                          const clap_output_events_t* out) {
    PluginInstance& instance = PluginInstance::from(plugin);
    if (in != nullptr) storeHostValues(instance, *in);
    if (out != nullptr) instance.emptyParamQueue(*out);
}

}  // namespace

const clap_plugin_params_t kParamsExtension = {
    paramsCount, paramsGetInfo, paramsGetValue, paramsValueToText, paramsTextToValue, paramsFlush,
};

}  // namespace korvane
