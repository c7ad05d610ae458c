#pragma once

// The standalone program from start to end: the order of start-up, the one host of the
// process, creating the plug-in through a plug-in entry linked into the program, and the
// shutdown the main window calls when it is destroyed. The platform's part (COM, the command
// line, the console, message boxes, the windows and the message loop) comes in through
// ProgramShell, so that all of this runs the same in tests.

#include <clap/entry.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "standalone/platform.h"
#include "standalone/plugin_proxy.h"
#include "standalone/standalone_host.h"

namespace korvane::standalone {

inline constexpr int kExitNormal = 0;
inline constexpr int kExitMessageLoopFailed = 1;
inline constexpr int kExitComFailed = 3;
inline constexpr int kExitNoPlugin = 4;

inline constexpr const char* kHostedPluginId = "co.tessaline.korvane";
inline constexpr const char* kNoPluginText =
    "Unable to create the plugin. The CLAP was found but did not provide 'co.tessaline.korvane'.";

class ProgramShell {
public:
    virtual ~ProgramShell() = default;

    // COM on the main thread, apartment-threaded without OLE1 DDE.
    virtual bool initializeCom() = 0;
    virtual void uninitializeCom() = 0;
    // The command line split by the platform's rules, as UTF-8; the first is the program path.
    virtual std::vector<std::string> arguments() = 0;
    // Before the device listing: make standard output reach the console the program was
    // started from, unless it is already redirected.
    virtual void prepareListingOutput() = 0;
    virtual std::FILE* listingOutput() = 0;
    // A modal error box without owner.
    virtual void showError(const std::string& text) = 0;
    // Shows the Audio/MIDI settings window; false when there is no main window.
    virtual bool showSettingsWindow() = 0;
    // Creates and shows the main window, which opens audio and MIDI and embeds the editor.
    virtual void createMainWindow(std::shared_ptr<Plugin> plugin, int showMode) = 0;
    // Until the main window's destruction ends it; answers the exit status.
    virtual int runMessageLoop() = 0;
    // After the loop: the main window object goes (its native window is already gone).
    virtual void destroyMainWindow() = 0;
};

// The platform every host of this process is made with; set once before anything else.
void installStandalonePlatform(StandalonePlatform& platform);

// The process's one host, made on first use.
StandaloneHost& getStandaloneHost();
bool standaloneHostExists();
// The process's shared pointer to the hosted plug-in (empty before creation and after
// shutdown).
std::shared_ptr<Plugin> hostedPlugin();

// Creates the plug-in `pluginId` (or, when empty, the one at `pluginIndex`) through `entry`
// for the process's host, with the settings read and the state files prepared. Empty when
// the entry has no plug-in factory or the plug-in cannot be created.
std::shared_ptr<Plugin> createPluginFromEntry(const clap_plugin_entry_t& entry,
                                              const std::string& pluginId,
                                              std::uint32_t pluginIndex,
                                              const std::vector<std::string>& arguments);

// Stops audio and MIDI, keeps the session's state when that is wanted, and releases the
// plug-in, the host and the entry. Called once, while the main window is destroyed.
void shutdownStandalone();

// The whole run; answers the process exit status.
int runStandalone(ProgramShell& shell, StandalonePlatform& platform,
                  const clap_plugin_entry_t& entry, int showMode);

}  // namespace korvane::standalone
