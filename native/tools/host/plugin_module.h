#pragma once

// A CLAP module opened as a workstation opens one: load the file, find the exported
// clap_entry, check its version, call init with the path, and take the plug-in factory.
// deinit runs and the file is closed when the object goes.

#include <string>

#include "clap/entry.h"
#include "clap/factory/plugin-factory.h"
#include "host/shared_library.h"

namespace korvane::host {

class PluginModule {
public:
    // Throws HostError with a message for a missing file, a file that is no loadable
    // library, one without clap_entry, an unsupported CLAP version, a failed init or a
    // module without a plug-in factory.
    explicit PluginModule(const std::string& path);
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    const clap_plugin_entry& entry() const { return *entry_; }
    const clap_plugin_factory& factory() const { return *factory_; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    SharedLibrary library_;
    const clap_plugin_entry* entry_ = nullptr;
    const clap_plugin_factory* factory_ = nullptr;
};

}  // namespace korvane::host
