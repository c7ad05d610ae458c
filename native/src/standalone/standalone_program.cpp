/*
 * Takes the program from COM set-up to its exit status around one process-wide record of platform,
 * host, plug-in and entry. runStandalone installs the platform first, because making the host
 * dereferences it, then either lists the audio devices or creates the plug-in and runs the main
 * window. createPluginFromEntry reads the settings before the plug-in exists and prepares the
 * state files once the host has adopted it. shutdownStandalone saves the session state and lets
 * everything go, with the entry last.
 */
#include "standalone/standalone_program.h"

#include <clap/factory/plugin-factory.h>

#include "standalone/device_listing.h"
#include "standalone/settings_location.h"
#include "standalone/state_files.h"

namespace korvane::standalone {
namespace {

struct Process {
    StandalonePlatform* platform = nullptr;
    std::unique_ptr<StandaloneHost> host;
    std::shared_ptr<Plugin> plugin;
    // Set from creation until shutdown; non-null means deinit is still owed.
    const clap_plugin_entry_t* entry = nullptr;
    // "settings.rigwell" was there at start but the plug-in could not read it: it is not
    // overwritten at exit, so a state this version cannot load survives for one that can.
    bool sessionStateUnread = false;
};

Process& process() {
    static Process state;
    return state;
}

// Writes "defaults.rigwell" from the fresh plug-in, then loads the last session's state when
// it is kept. A file-system error ends this where it happened; the program runs on without.
void prepareStateFiles(StandaloneHost& host, FileSystem& fileSystem) {
    const std::optional<std::string>& folder = host.settingsFolder();
    if (!folder) return;
    // With no session file yet, as on a first run, this is false, so the exit may write one.
    const bool sessionKept =
        host.effectiveStatePersistence() == StatePersistence::Session &&
        fileSystem.pathKind(fileSystem.joinPath(*folder, kSessionStateFileName)) == PathKind::File;
    // Unread until the plug-in has taken it, whatever stops that.
    process().sessionStateUnread = sessionKept;
    try {
        fileSystem.createDirectories(*folder);
        // Saved before the session is loaded, or the defaults would hold the last session's
        // values. If this throws, the load is skipped and sessionStateUnread stays true.
        host.saveStateFile(*folder, kDefaultsStateFileName);
        if (sessionKept)
            process().sessionStateUnread = !host.loadStateFile(*folder, kSessionStateFileName);
    } catch (const FileSystemError&) {
    }
}

}  // namespace

void installStandalonePlatform(StandalonePlatform& platform) { process().platform = &platform; }

StandaloneHost& getStandaloneHost() {
    Process& p = process();
    // Needs installStandalonePlatform to have run, since the platform pointer is dereferenced
    // unchecked.
    if (!p.host) p.host = std::make_unique<StandaloneHost>(*p.platform);
    return *p.host;
}

bool standaloneHostExists() { return process().host != nullptr; }

std::shared_ptr<Plugin> hostedPlugin() { return process().plugin; }

std::shared_ptr<Plugin> createPluginFromEntry(const clap_plugin_entry_t& entry,
                                              const std::string& pluginId,
                                              std::uint32_t pluginIndex,
                                              const std::vector<std::string>& arguments) {
    Process& p = process();
    // Recorded ahead of the early returns below, so shutdownStandalone finds the entry even when
    // no plug-in was made.
    p.entry = &entry;
    if (entry.init != nullptr) entry.init(arguments.empty() ? "" : arguments.front().c_str());  // its answer is not used
    const auto* factory = entry.get_factory == nullptr ? nullptr
                          : static_cast<const clap_plugin_factory_t*>(entry.get_factory(CLAP_PLUGIN_FACTORY_ID));
    if (factory == nullptr || factory->create_plugin == nullptr) return nullptr;
    StandaloneHost& host = getStandaloneHost();

    std::string id = pluginId;
    // The index counts only without an id: with one plug-in in the factory, index 0 takes its id,
    // while index 1 leaves the id empty and ends in null.
    if (id.empty() && factory->get_plugin_count != nullptr &&
        pluginIndex < factory->get_plugin_count(factory)) {
        const clap_plugin_descriptor_t* descriptor = factory->get_plugin_descriptor(factory, pluginIndex);
        if (descriptor != nullptr && descriptor->id != nullptr) id = descriptor->id;
    }
    // Without an id there is nothing to create by.
    if (id.empty()) return nullptr;

    FileSystem& fileSystem = p.platform->fileSystem;
    // Comes before Plugin::create so that the saved appearance is already set when the plug-in
    // starts calling the host.
    host.setSettingsLocation(findSettingsLocation(entry, factory, fileSystem, id));
    if (host.readSettingsFile() && !host.appearanceChosenByPlugin())
        host.setAppearance(host.settings().screenAppearance, false);

    std::shared_ptr<Plugin> plugin = Plugin::create(*factory, id.c_str(), host, p.platform->debugOutput);
    if (!plugin) return nullptr;
    // The host's save and load work on the adopted plug-in, so this precedes prepareStateFiles.
    host.adoptPlugin(plugin);
    prepareStateFiles(host, fileSystem);
    return plugin;
}

void shutdownStandalone() {
    Process& p = process();
    // Without an adopted plug-in there is no state to save, and only the releases below run.
    if (p.host && p.host->plugin() != nullptr) {
        StandaloneHost& host = *p.host;
        // The audio callback runs the plug-in, so the stream stops before the state is saved and
        // the plug-in deactivated.
        host.stopAudioStream();
        host.stopMidi();
        const std::optional<std::string>& folder = host.settingsFolder();
        if (host.effectiveStatePersistence() == StatePersistence::Session && folder &&
            !p.sessionStateUnread) {
            try {
                p.platform->fileSystem.createDirectories(*folder);
                host.saveStateFile(*folder, kSessionStateFileName);
            } catch (const FileSystemError&) {
            }
        }
        host.deactivatePlugin();
    }
    // The host shares ownership of the plug-in, so both references are dropped before deinit,
    // after which CLAP allows no use of the entry's plug-ins.
    p.plugin.reset();
    p.host.reset();
    if (p.entry != nullptr && p.entry->deinit != nullptr) p.entry->deinit();
    p.entry = nullptr;
    p.sessionStateUnread = false;
}

int runStandalone(ProgramShell& shell, StandalonePlatform& platform,
                  const clap_plugin_entry_t& entry, int showMode) {
    if (!shell.initializeCom()) return kExitComFailed;
    installStandalonePlatform(platform);
    int status = kExitNormal;
    const std::vector<std::string> arguments = shell.arguments();
    if (hasListAudioDevicesOption(arguments)) shell.prepareListingOutput();
    // A true answer ends the run with kExitNormal, without making a host or window.
    if (!listAudioDevices(arguments, platform, shell.listingOutput())) {
        // The handler keeps a reference to the shell, which must therefore outlive the host.
        getStandaloneHost().setOpenSettingsHandler([&shell] { return shell.showSettingsWindow(); });
        process().plugin = createPluginFromEntry(entry, kHostedPluginId, 0, arguments);
        if (!process().plugin) {
            shell.showError(kNoPluginText);
            // Nothing was started and nothing is written; the host and the entry still go.
            shutdownStandalone();
            status = kExitNoPlugin;
        } else {
            shell.createMainWindow(process().plugin, showMode);
            // On this path the main window's destruction calls shutdownStandalone, so it isn't
            // called here.
            status = shell.runMessageLoop();
            shell.destroyMainWindow();
        }
    }
    shell.uninitializeCom();
    return status;
}

}  // namespace korvane::standalone
