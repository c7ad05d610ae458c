/*
 * Opens a CLAP library step by step, throwing at the first step that fails, and keeps its entry
 * and factory for use until destruction.
 */
#include "host/plugin_module.h"

#include "host/host_error.h"

namespace korvane::host {
namespace {

std::string versionText(const clap_version& version) {
    return std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
           std::to_string(version.revision);
}

}  // namespace

PluginModule::PluginModule(const std::string& path) : path_(path), library_(path) {
    entry_ = static_cast<const clap_plugin_entry*>(library_.symbol("clap_entry"));
    if (entry_ == nullptr) throw HostError(path + ": not a CLAP plug-in (it exports no clap_entry)");
    if (!clap_version_is_compatible(entry_->clap_version))
        throw HostError(path + ": CLAP version " + versionText(entry_->clap_version) +
                        " is not supported");
    if (!entry_->init(path.c_str())) throw HostError(path + ": the plug-in's init failed");
    factory_ = static_cast<const clap_plugin_factory*>(entry_->get_factory(CLAP_PLUGIN_FACTORY_ID));
    if (factory_ == nullptr) {
        // init has succeeded, but a throwing constructor never reaches the destructor, so deinit
        // has to be called here; library_ still closes through its own destructor.
        entry_->deinit();
        throw HostError(path + ": the module offers no plug-in factory");
    }
}

// The body runs before library_ is destroyed, so the code of deinit is still loaded.
PluginModule::~PluginModule() { entry_->deinit(); }

}  // namespace korvane::host
