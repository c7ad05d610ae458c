// StandaloneHost: construction and teardown, the plug-in's layouts and lifecycle, the
// main-thread service tick, the handlers, and the settings and state files.

#include "standalone/standalone_host.h"

#include <algorithm>

#include "standalone/settings_file.h"
#include "standalone/state_files.h"

namespace korvane::standalone {

using namespace std::chrono_literals;

// The buffers are allocated once here. Only the channel buffers are zeroed, by the trailing
// parentheses. Both event lists store this host's address, so the object must stay where it was
// built.
StandaloneHost::StandaloneHost(StandalonePlatform& platform)
    : platform_(platform),
      eventSlots_(new EventSlot[kInputEventSlots]),
      sysExBytes_(new std::uint8_t[kSysExBufferBytes]),
      channelBuffers_(new float[std::size_t(kMaxPortChannels) * kChannelBufferFrames]()),
      inputEvents_{this, &inputEventsSize, &inputEventsGet},
      outputEvents_{this, &outputEventsTryPush},
      midiInput_(std::make_unique<MidiRing>()),
      midiOutput_(std::make_unique<MidiRing>()) {}

// The order matters. The plug-in is deactivated while the backend still exists, because
// haltProcessing waits for a running stream to acknowledge. The handlers are emptied before the
// plug-in goes, so a late call from it finds none and gets a refusal.
StandaloneHost::~StandaloneHost() {
    deactivatePlugin();
    stopMidi();
    if (backend_) backend_->stopStream();
    backend_.reset();
    midiBackend_.reset();
    editorResizeHandler_ = {};
    openSettingsHandler_ = {};
    appearanceChangedHandler_ = {};
    audioErrorHandler_ = {};
    devicesChangedHandler_ = {};
    // Last, while everything the plug-in may still call back into exists.
    plugin_.reset();
}

void StandaloneHost::adoptPlugin(std::shared_ptr<Plugin> plugin) { plugin_ = std::move(plugin); }

void StandaloneHost::setupAudioPorts(Plugin& plugin, const clap_plugin_audio_ports_t& ports) {
    audioPorts_ = {};
    if (ports.count == nullptr || ports.get == nullptr) return;
    const clap_plugin_t* clap = &plugin.clapPlugin();
    std::uint32_t inputPorts = ports.count(clap, true);
    std::uint32_t outputPorts = ports.count(clap, false);
    // Summed in 64 bits so that huge counts cannot wrap. If the limit is 64, then 50 inputs and 30
    // outputs become 50 and 14.
    if (std::uint64_t(inputPorts) + outputPorts > kMaxPortChannels) {
        inputPorts = std::min(inputPorts, kMaxPortChannels);
        outputPorts = kMaxPortChannels - inputPorts;
    }
    // Every port gets its channels from one budget of 64 channel buffers, inputs first.
    std::uint32_t budget = kMaxPortChannels;
    auto readPorts = [&](bool isInput, std::uint32_t count) {
        auto& channels = isInput ? audioPorts_.inputChannels : audioPorts_.outputChannels;
        auto& total = isInput ? audioPorts_.inputChannelTotal : audioPorts_.outputChannelTotal;
        auto& mainPort = isInput ? audioPorts_.mainInputPort : audioPorts_.mainOutputPort;
        for (std::uint32_t index = 0; index < count; ++index) {
            clap_audio_port_info_t info{};
            const bool known = ports.get(clap, index, isInput, &info);
            const std::uint32_t taken = known ? std::min(budget, info.channel_count) : 0;
            // A port that could not be read still gets an entry, with 0 channels, so positions in
            // the list stay equal to port indices. With a budget of 64, an input of 40 channels
            // leaves 24 for an output that wants 40.
            channels.push_back(taken);
            total += taken;
            budget -= taken;
            if (known && (info.flags & CLAP_AUDIO_PORT_IS_MAIN) != 0) mainPort = index;
        }
    };
    readPorts(true, inputPorts);
    readPorts(false, outputPorts);
}

// Only the first input port decides what note input is accepted, while one output port with a
// usable dialect is enough for note output.
void StandaloneHost::setupNotePorts(Plugin& plugin, const clap_plugin_note_ports_t& ports) {
    notePorts_ = {};
    if (ports.count == nullptr || ports.get == nullptr) return;
    const clap_plugin_t* clap = &plugin.clapPlugin();
    clap_note_port_info_t info{};
    if (ports.count(clap, true) != 0 && ports.get(clap, 0, true, &info)) {
        notePorts_.inputAcceptsMidi = (info.supported_dialects & CLAP_NOTE_DIALECT_MIDI) != 0;
        notePorts_.inputAcceptsClap = (info.supported_dialects & CLAP_NOTE_DIALECT_CLAP) != 0;
    }
    const std::uint32_t outputs = ports.count(clap, false);
    for (std::uint32_t index = 0; index < outputs; ++index) {
        info = {};
        if (ports.get(clap, index, false, &info) &&
            (info.supported_dialects & (CLAP_NOTE_DIALECT_MIDI | CLAP_NOTE_DIALECT_CLAP)) != 0)
            notePorts_.hasNoteOutput = true;
    }
}

// Activates the plug-in and starts processing, or leaves it inactive. An active plug-in is first
// taken down completely, since the new rate and frame limits can only be given on activation. The
// negated comparison also rejects a NaN rate.
bool StandaloneHost::activatePlugin(double sampleRate, std::uint32_t minFrames,
                                    std::uint32_t maxFrames) {
    if (!plugin_ || !(sampleRate > 0.0) || minFrames == 0 || maxFrames < minFrames) return false;
    if (active_) {
        haltProcessing();
        if (processing_) plugin_->stopProcessing();
        processing_ = false;
        plugin_->deactivate();
        active_ = false;
    }
    if (!plugin_->activate(sampleRate, minFrames, maxFrames)) return false;
    active_ = true;
    if (plugin_->startProcessing()) {
        processing_ = true;
        // The old acknowledgement is cleared together with raising running_, so that the next
        // haltProcessing waits for a fresh one.
        const SpinLock lock(processingLock_);
        idleAcknowledged_.store(false);
        running_.store(true);
        return true;
    }
    haltProcessing();
    plugin_->deactivate();
    active_ = false;
    return false;
}

void StandaloneHost::deactivatePlugin() {
    if (!active_) return;
    haltProcessing();
    if (processing_) plugin_->stopProcessing();
    processing_ = false;
    plugin_->deactivate();
    active_ = false;
}

// Clears running_ and waits for the audio side to acknowledge that it is idle; false means the
// wait ran out. Callers do this before stopping or deactivating the plug-in.
bool StandaloneHost::haltProcessing() {
    {
        const SpinLock lock(processingLock_);
        running_.store(false);
    }
    // With no stream running nothing would acknowledge, and the wait would last its full time.
    if (!backend_ || !backend_->isStreamRunning()) return true;
    Clock& clock = platform_.clock;
    const Clock::TimePoint start = clock.now();
    // The count of rounds ends the wait even when the clock does not advance.
    for (int round = 0; round < 2000 && !idleAcknowledged_.load(); ++round) {
        if (clock.now() - start >= 2s) break;
        clock.sleepFor(1ms);
    }
    return idleAcknowledged_.load();
}

// Halts processing but leaves the plug-in active.
void StandaloneHost::stopAudioStream() {
    if (!backend_) return;
    if (backend_->isStreamRunning()) haltProcessing();
    backend_->stopStream();
}

// One pass over the requests raised since the last tick. Each flag is cleared as it is read,
// before it is acted on, so a request made during the handling is kept for the next tick.
StandaloneHost::ServiceTick StandaloneHost::serviceMainThread() {
    ServiceTick tick;
    if (callbackRequest_.exchange(false) && plugin_)
        plugin_->clapPlugin().on_main_thread(&plugin_->clapPlugin());
    // Twice the buffer size is the largest block allowed: 512 gives 1 to 1024 frames. A size of 0
    // gives a maximum of 0, which activatePlugin refuses.
    if (restartRequest_.exchange(false) && active_)
        activatePlugin(selection_.sampleRate, 1, 2 * std::uint32_t(std::max(selection_.bufferSize, 0)));

    recoverAudio();

    // The first running tick only notes the time. clearShownError is then set in a single tick
    // once 3 seconds have passed, and a stop rearms it.
    const bool running = audioRunning();
    if (!running) {
        runningSince_.reset();
        runningLongEnough_ = false;
    } else if (!runningSince_) {
        runningSince_ = platform_.clock.now();
    } else if (!runningLongEnough_ && platform_.clock.now() - *runningSince_ >= 3s) {
        runningLongEnough_ = tick.clearShownError = true;
    }
    tick.runningChanged = running != wasRunning_;
    wasRunning_ = running;
    // The event is consumed first, so it is dropped when the stream is open again by now.
    tick.streamStopped = streamStoppedEvent_.exchange(false) && backend_ && !backend_->isStreamOpen();

    if (processRequest_.exchange(false) && !active_ && selection_.sampleRate > 0)
        activatePlugin(selection_.sampleRate, 1, 2 * std::uint32_t(std::max(selection_.bufferSize, 0)));
    return tick;
}

void StandaloneHost::setEditorResizeHandler(std::function<bool(std::uint32_t, std::uint32_t)> handler) {
    editorResizeHandler_ = std::move(handler);
}
void StandaloneHost::setOpenSettingsHandler(std::function<bool()> handler) {
    openSettingsHandler_ = std::move(handler);
}
void StandaloneHost::setAppearanceChangedHandler(std::function<void()> handler) {
    appearanceChangedHandler_ = std::move(handler);
}
void StandaloneHost::setAudioErrorHandler(std::function<void(const std::string&)> handler) {
    audioErrorHandler_ = std::move(handler);
}
void StandaloneHost::setDevicesChangedHandler(std::function<void()> handler) {
    devicesChangedHandler_ = std::move(handler);
}

bool StandaloneHost::editorCanResize() {
    if (!plugin_) return false;
    const clap_plugin_gui_t* gui = plugin_->extensions().gui;
    return gui != nullptr && gui->can_resize != nullptr && gui->can_resize(&plugin_->clapPlugin());
}

bool StandaloneHost::editorResizeRequested(std::uint32_t width, std::uint32_t height) {
    return editorResizeHandler_ ? editorResizeHandler_(width, height) : false;
}

bool StandaloneHost::readSettingsFile() {
    // The qualifier is needed: the member function hides the free function of the same name.
    return location_.folder && standalone::readSettingsFile(platform_.fileSystem, *location_.folder, settings_);
}

bool StandaloneHost::writeSettingsFile() {
    return location_.folder && standalone::writeSettingsFile(platform_.fileSystem, *location_.folder, settings_);
}

bool StandaloneHost::saveStateFile(const std::string& folder, const std::string& fileName) {
    return plugin_ && standalone::saveStateFile(platform_.fileSystem, *plugin_, folder, fileName);
}

bool StandaloneHost::loadStateFile(const std::string& folder, const std::string& fileName) {
    return plugin_ && standalone::loadStateFile(platform_.fileSystem, *plugin_, folder, fileName);
}

// Stores the current API and buffer size along with the window. A window with zero width or height
// is marked as not known.
bool StandaloneHost::storeWindowSettings(const WindowRect& window) {
    settings_.audioApiName = selection_.apiId;
    settings_.bufferSize = selection_.bufferSize;
    settings_.window = window;
    settings_.windowKnown = window.width != 0 && window.height != 0;
    return writeSettingsFile();
}

StatePersistence StandaloneHost::effectiveStatePersistence() const {
    return settings_.statePersistenceSet ? settings_.pluginStatePersistence
                                         : location_.defaultPersistence;
}

// True means the choice is in effect for this run; the result of the write is not passed on.
bool StandaloneHost::setStatePersistence(StatePersistence persistence) {
    if (!location_.folder) return false;
    settings_.pluginStatePersistence = persistence;
    settings_.statePersistenceSet = true;
    writeSettingsFile();
    return true;
}

// A choice by the plug-in is final for other callers: their later calls return false and change
// nothing. The handler runs after the value is stored, so it can read the new one, and also when
// the value is the same as before.
bool StandaloneHost::setAppearance(Appearance appearance, bool chosenByPlugin) {
    if (!chosenByPlugin && appearanceChosenByPlugin_) return false;
    appearance_ = appearance;
    appearanceChosenByPlugin_ = appearanceChosenByPlugin_ || chosenByPlugin;
    if (appearanceChangedHandler_) appearanceChangedHandler_();
    return true;
}

}  // namespace korvane::standalone
