#pragma once

// Setting up the plug-in's sound before it plays, through the params and state extensions
// as a workstation does: a saved state text, then single values by the params flush.

#include <span>
#include <string>
#include <string_view>

#include "host/hosted_plugin.h"
#include "render/options.h"

namespace korvane::render {

// The CLAP id for a parameter id as in state files or for a CLAP id written as a number
// (0x6B62F120 or decimal), checked against what the plug-in reports. Throws host::HostError
// for an id the plug-in does not have.
clap_id resolveParamId(const host::HostedPlugin& plugin, std::string_view id);

// Reads each value through the plug-in's text_to_value and hands them all over in one flush.
// Throws host::HostError for an unknown id or a value the plug-in cannot read.
void applySettings(const host::HostedPlugin& plugin, std::span<const ParamSetting> settings);

// Throws host::HostError when the file cannot be read or the plug-in refuses its text.
void loadStateFile(const host::HostedPlugin& plugin, const std::string& path);

}  // namespace korvane::render
