#pragma once

// The CLAP host of the standalone program. It owns the hosted plug-in's proxy, the audio and
// MIDI backends and the settings record; activates the plug-in; runs its process call from
// the audio backend's callback, with MIDI from the MIDI backend as input events and the
// plug-in's notes and MIDI going back out; services the plug-in's requests on the main thread;
// chooses, opens and restarts the audio stream; and keeps the settings and state files.
//
// Threads: everything runs on the main thread except processAudio and the event lists it
// hands to the plug-in (the audio thread), onMidiInput (the MIDI backend's threads) and the
// MIDI output thread, which the host starts itself.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "standalone/audio_backend.h"
#include "standalone/audio_choices.h"
#include "standalone/ihost.h"
#include "standalone/midi_backend.h"
#include "standalone/midi_ring.h"
#include "standalone/platform.h"
#include "standalone/plugin_proxy.h"
#include "standalone/settings_location.h"
#include "standalone/standalone_settings.h"

namespace korvane::standalone {

inline constexpr std::uint32_t kMaxPortChannels = 64;
inline constexpr std::uint32_t kChannelBufferFrames = 65536;
inline constexpr std::uint32_t kMaxBlockFrames = kChannelBufferFrames - 1;
inline constexpr std::uint32_t kInputEventSlots = 256;
inline constexpr std::uint32_t kInputEventSlotBytes = 1024;
inline constexpr std::uint32_t kSysExBufferBytes = 65536;

// The plug-in's audio ports as the host maps them onto its 64 channel buffers.
struct AudioPortLayout {
    std::vector<std::uint32_t> inputChannels;  // per input port
    std::vector<std::uint32_t> outputChannels;  // per output port
    std::uint32_t inputChannelTotal = 0;
    std::uint32_t outputChannelTotal = 0;
    std::uint32_t mainInputPort = 0;  // 0 also when no port is flagged main
    std::uint32_t mainOutputPort = 0;
};

struct NotePortFlags {
    bool inputAcceptsMidi = false;
    bool inputAcceptsClap = false;
    bool hasNoteOutput = false;
};

// The audio API, devices and stream shape in use or about to be.
struct AudioSelection {
    std::string apiId;
    std::string apiName;
    std::string inputDeviceId;
    std::string outputDeviceId;
    bool useInput = false;
    bool useOutput = false;
    std::int32_t inputFirstChannel = 0;  // 0-based
    std::int32_t inputChannelCount = 2;  // at least 1
    std::int32_t outputFirstChannel = 0;
    std::int32_t outputChannelCount = 2;
    std::int32_t sampleRate = 0;  // Hz, 0 = none yet
    std::int32_t bufferSize = 0;  // frames, 0 = unset
};

// A change of the audio configuration asked for by the plug-in.
struct AudioRequest {
    bool keepApi = true;
    std::string apiId;
    bool useInput = false;
    bool useOutput = false;
    std::string inputDeviceId;
    std::string outputDeviceId;
    std::int32_t sampleRate = 0;
    std::int32_t bufferSize = 0;  // 0 keeps the current size
    std::int32_t inputFirstChannel = 0;  // 0-based
    std::int32_t outputFirstChannel = 0;
};

class StandaloneHost final : public IHost, public AudioStreamCallback {
public:
    explicit StandaloneHost(StandalonePlatform& platform);
    ~StandaloneHost() override;
    StandaloneHost(const StandaloneHost&) = delete;
    StandaloneHost& operator=(const StandaloneHost&) = delete;

    // ---- The plug-in (main thread)

    // Takes shared ownership of a plug-in made for this host (Plugin::create has already
    // told the host its layouts).
    void adoptPlugin(std::shared_ptr<Plugin> plugin);
    Plugin* plugin() const { return plugin_.get(); }
    const AudioPortLayout& audioPortLayout() const { return audioPorts_; }
    const NotePortFlags& notePortFlags() const { return notePorts_; }
    bool hasInputPorts() const { return !audioPorts_.inputChannels.empty(); }
    bool hasOutputPorts() const { return !audioPorts_.outputChannels.empty(); }

    // Refuses a rate that is not positive, minFrames 0 or maxFrames < minFrames. Reactivates
    // an active plug-in. On success the audio callback runs the plug-in.
    bool activatePlugin(double sampleRate, std::uint32_t minFrames, std::uint32_t maxFrames);
    void deactivatePlugin();
    bool isPluginActive() const { return active_; }
    // Stops the audio callback from calling the plug-in; true once the audio thread has
    // acknowledged (at once when no stream runs), false after about two seconds without.
    bool haltProcessing();
    // Halts (when a stream runs) and stops the backend's stream.
    void stopAudioStream();

    // One tick of the main window's 8 ms timer: the plug-in's requests, audio recovery and
    // requests made through the standalone-features extension. Tells the window what changed.
    struct ServiceTick {
        bool runningChanged = false;  // audio started or stopped running
        // Audio has now run for three seconds without a break: an error shown earlier is
        // over, and the same text may be shown again when it comes back.
        bool clearShownError = false;
        bool streamStopped = false;  // the backend reported its stream stopped
    };
    ServiceTick serviceMainThread();

    // ---- The audio and MIDI threads

    void processAudio(const float* const* inputs, std::uint32_t inputCount,
                      float* const* outputs, std::uint32_t outputCount,
                      std::uint32_t frames) override;
    // The MIDI backend's input handler; any of its threads.
    void onMidiInput(const std::uint8_t* bytes, std::size_t length);
    std::uint32_t droppedMidiInputMessages() const { return droppedMidiInput_.load(); }

    // ---- Handlers the windows install (main thread); an empty one removes it

    void setEditorResizeHandler(std::function<bool(std::uint32_t, std::uint32_t)> handler);
    void setOpenSettingsHandler(std::function<bool()> handler);
    void setAppearanceChangedHandler(std::function<void()> handler);
    // Called on the main thread with the text of a failure the user should see.
    void setAudioErrorHandler(std::function<void(const std::string&)> handler);
    void setDevicesChangedHandler(std::function<void()> handler);

    // ---- Settings and state files (main thread)

    void setSettingsLocation(SettingsLocation location) { location_ = std::move(location); }
    const std::optional<std::string>& settingsFolder() const { return location_.folder; }
    FileSystem& fileSystem() const { return platform_.fileSystem; }
    StandaloneSettings& settings() { return settings_; }
    // Without a settings folder both answer false.
    bool readSettingsFile();
    bool writeSettingsFile();
    // As saveStateFile and loadStateFile in state_files.h, for the hosted plug-in.
    bool saveStateFile(const std::string& folder, const std::string& fileName);
    bool loadStateFile(const std::string& folder, const std::string& fileName);
    // What the main window keeps when it stops moving and when it goes: the audio API, the
    // buffer size and its rectangle (known when it has a size) into the record, then the file.
    bool storeWindowSettings(const WindowRect& window);
    StatePersistence effectiveStatePersistence() const;
    // Needs the settings folder; stores the choice and writes the settings file.
    bool setStatePersistence(StatePersistence persistence);

    Appearance appearance() const { return appearance_; }
    bool appearanceChosenByPlugin() const { return appearanceChosenByPlugin_; }
    // The user's choice is refused once the plug-in has made its own.
    bool setAppearance(Appearance appearance, bool chosenByPlugin);

    // ---- Audio session (main thread)

    const AudioApiRegistry& audioApis() const { return platform_.audioApis; }
    const AudioSelection& selection() const { return selection_; }
    AudioSelection& selection() { return selection_; }
    AudioBackend* audioBackend() const { return backend_.get(); }
    const std::optional<AudioStreamResult>& streamResult() const { return streamResult_; }
    std::uint32_t openedInputChannels() const { return openedInputChannels_; }
    std::uint32_t openedOutputChannels() const { return openedOutputChannels_; }
    const std::string& lastError() const { return lastError_; }
    bool audioRunning() const { return active_ && openedInputChannels_ + openedOutputChannels_ > 0; }

    // Switches to another API (stopping audio and deactivating the plug-in); an empty or
    // unknown id gives the first API.
    void selectAudioApi(const std::string& apiId);
    void ensureBackend();
    // The device a saved id and name stand for now, else the default device of that direction.
    std::string resolveDevice(const std::string& savedId, const std::string& savedName,
                              AudioDirection direction);
    // The current device of that id with channels in that direction, if listed.
    std::optional<AudioDeviceInfo> findDevice(const std::string& id, AudioDirection direction);
    // Channel entries for the plug-in's main port of that direction.
    std::vector<ChannelChoice> channelChoicesFor(const AudioDeviceInfo& device,
                                                 AudioDirection direction) const;

    // Prepares the selection from the settings record, without opening.
    void applySavedAudioSettings();
    // The first run's selection: the first API's default devices (no microphone as input).
    void prepareDefaultAudioSelection();
    // Opens and starts the stream and activates the plug-in for it. Failures go to the audio
    // error handler (not during automatic restarts) and into lastError.
    bool openAudio(const std::string& inputId, std::int32_t inputChannelCount, bool useInput,
                   const std::string& outputId, std::int32_t outputChannelCount, bool useOutput,
                   std::int32_t sampleRate);
    // openAudio with the current selection, each direction only when the plug-in has ports.
    bool openSelectedAudio();
    bool restartAudio(std::int32_t sampleRate);
    void applyAudioRequest(const AudioRequest& request);

    // ---- MIDI (main thread)

    // Created on first need; null when the platform has none.
    MidiBackend* midiBackend();
    const std::vector<std::string>& openMidiInputIds() const { return openInputs_; }
    const std::vector<std::string>& openMidiOutputIds() const { return openOutputs_; }
    bool virtualMidiInputOn() const { return virtualInputOn_; }
    bool virtualMidiOutputOn() const { return virtualOutputOn_; }
    void openMidiInputs(const std::vector<std::string>& wanted, bool bindAll);
    void openMidiOutputs(const std::vector<std::string>& wanted);
    void setVirtualMidiInput(bool on);
    void setVirtualMidiOutput(bool on);
    void applySavedMidiSettings();
    // Records an explicit choice of ports (names and ids) in the settings; for inputs this
    // turns bind-all off.
    void recordMidiSelection(bool outputs, const std::vector<std::string>& wanted);
    // What the standalone-features extension's set_midi_ports does.
    bool setMidiPorts(bool outputs, const std::vector<std::string>& names, bool bindAll);
    void stopMidi();
    // The plug-in's name (or "MIDI") followed by `suffix` (" Virtual In", " Virtual Out").
    std::string virtualPortName(const char* suffix) const;

    // ---- IHost

    void markDirty() override {}
    void restartRequested() override { restartRequest_.exchange(true); }
    void processRequested() override { processRequest_.exchange(true); }
    void callbackRequested() override { callbackRequest_.exchange(true); }
    void pluginCreated(Plugin&) override {}
    void setupAudioPorts(Plugin& plugin, const clap_plugin_audio_ports_t& ports) override;
    void setupNotePorts(Plugin& plugin, const clap_plugin_note_ports_t& ports) override;
    void setupParameters(Plugin&, const clap_plugin_params_t&) override {}
    void paramsRescan(clap_param_rescan_flags) override {}
    void paramsFlushRequested() override {}
    void latencyChanged() override {}
    void tailChanged() override {}
    bool editorCanResize() override;
    bool editorResizeRequested(std::uint32_t width, std::uint32_t height) override;
    bool editorShowRequested() override { return false; }
    bool registerTimer(std::uint32_t, clap_id*) override { return false; }
    bool unregisterTimer(clap_id) override { return false; }
    bool trackInfoRequested(clap_track_info_t*) override { return false; }
    const char* hostName() const override { return "Rigwell-As-Standalone"; }
    const char* hostKind() const override { return "standalone"; }
    const char* hostDescription() const override { return "Rigwell Windows Standalone"; }
    const rigwell_host_standalone_features_t* standaloneFeatures() const override;
    void presetLoaded(std::uint32_t, const char*, const char*) override {}
    void presetLoadError(std::uint32_t, const char*, const char*, std::int32_t,
                         const char*) override {}
    bool contextMenuCanPopup() override { return false; }
    bool contextMenuPopulate(const clap_context_menu_target_t*,
                             const clap_context_menu_builder_t*) override {
        return false;
    }
    bool contextMenuPerform(const clap_context_menu_target_t*, clap_id) override { return false; }
    bool contextMenuPopup(const clap_context_menu_target_t*, std::int32_t, std::int32_t,
                          std::int32_t) override {
        return false;
    }

private:
    friend struct StandaloneFeatures;

    // A byte lock taken by spinning on an atomic exchange; held by the audio thread for a
    // whole callback and by the main thread only to flip the running flag.
    class SpinLock {
    public:
        explicit SpinLock(std::atomic<bool>& flag) : flag_(flag) {
            while (flag_.exchange(true, std::memory_order_acquire)) {
            }
        }
        ~SpinLock() { flag_.store(false, std::memory_order_release); }
        SpinLock(const SpinLock&) = delete;
        SpinLock& operator=(const SpinLock&) = delete;

    private:
        std::atomic<bool>& flag_;
    };

    // Audio thread.
    void buildInputEvents();
    bool tryPushOutputEvent(const clap_event_header_t* event);
    static std::uint32_t CLAP_ABI inputEventsSize(const clap_input_events_t* list);
    static const clap_event_header_t* CLAP_ABI inputEventsGet(const clap_input_events_t* list,
                                                             std::uint32_t index);
    static bool CLAP_ABI outputEventsTryPush(const clap_output_events_t* list,
                                             const clap_event_header_t* event);
    float* channelBuffer(std::uint32_t channel) {
        return channelBuffers_.get() + std::size_t(channel) * kChannelBufferFrames;
    }

    // Audio session.
    std::string openAudioUnguarded(const std::string& inputId, std::int32_t inputChannelCount,
                                   bool useInput, const std::string& outputId,
                                   std::int32_t outputChannelCount, bool useOutput,
                                   std::int32_t sampleRate);
    void reportAudioError(const std::string& text);
    void onBackendEvent(AudioBackendEvent event, const std::string& message);
    void recoverAudio();
    void applyPendingAudioRequest();
    void storeRunningSelection();

    // MIDI.
    void startMidiOutputThread();
    void stopMidiOutputThread();
    void runMidiOutput();
    std::vector<std::string> resolvePorts(const std::vector<MidiPortInfo>& ports,
                                          const std::vector<std::string>& wanted) const;

    StandalonePlatform& platform_;
    std::shared_ptr<Plugin> plugin_;
    AudioPortLayout audioPorts_;
    NotePortFlags notePorts_;

    // Requests from the plug-in, any thread.
    std::atomic<bool> restartRequest_{false};
    std::atomic<bool> processRequest_{false};
    std::atomic<bool> callbackRequest_{false};

    // Processing hand-off between the main thread and the audio thread.
    std::atomic<bool> processingLock_{false};
    std::atomic<bool> running_{false};
    std::atomic<bool> idleAcknowledged_{false};
    std::atomic<bool> inputMuted_{false};
    bool active_ = false;
    bool processing_ = false;

    // Audio thread state, all made once with the host.
    std::int64_t steadyTime_ = 0;
    struct alignas(8) EventSlot {
        std::array<std::uint8_t, kInputEventSlotBytes> bytes;
    };
    std::unique_ptr<EventSlot[]> eventSlots_;
    std::int32_t eventCount_ = 0;
    std::unique_ptr<std::uint8_t[]> sysExBytes_;
    std::unique_ptr<float[]> channelBuffers_;
    clap_input_events_t inputEvents_;
    clap_output_events_t outputEvents_;

    // MIDI rings: the input ring has the MIDI threads as producers (one at a time, under
    // midiInputLock_) and the audio thread as consumer; the output ring the audio thread as
    // producer and the MIDI output thread as consumer.
    std::unique_ptr<MidiRing> midiInput_;
    std::unique_ptr<MidiRing> midiOutput_;
    std::atomic<bool> midiInputLock_{false};
    std::atomic<std::uint32_t> droppedMidiInput_{0};

    // Handlers.
    std::function<bool(std::uint32_t, std::uint32_t)> editorResizeHandler_;
    std::function<bool()> openSettingsHandler_;
    std::function<void()> appearanceChangedHandler_;
    std::function<void(const std::string&)> audioErrorHandler_;
    std::function<void()> devicesChangedHandler_;

    // Settings.
    SettingsLocation location_;
    StandaloneSettings settings_;
    Appearance appearance_ = Appearance::Auto;
    bool appearanceChosenByPlugin_ = false;

    // Audio session.
    std::unique_ptr<AudioBackend> backend_;
    AudioSelection selection_;
    std::optional<AudioStreamResult> streamResult_;
    std::uint32_t openedInputChannels_ = 0;
    std::uint32_t openedOutputChannels_ = 0;
    std::string lastError_;
    bool restartPending_ = false;
    std::int32_t retryCount_ = 0;
    Clock::TimePoint nextRetry_{};
    std::int32_t restartsInProgress_ = 0;
    std::optional<Clock::TimePoint> runningSince_;
    bool runningLongEnough_ = false;
    bool wasRunning_ = false;
    // Set by the backend's event handler on any thread.
    std::atomic<bool> streamErrorEvent_{false};
    std::atomic<bool> formatChangedEvent_{false};
    std::atomic<bool> streamStoppedEvent_{false};
    std::atomic<bool> devicesChangedEvent_{false};
    std::mutex eventMessageLock_;
    std::string eventMessage_;
    // Requested through the standalone-features extension, applied by the next tick.
    std::mutex requestLock_;
    std::optional<AudioRequest> pendingRequest_;

    // MIDI.
    std::unique_ptr<MidiBackend> midiBackend_;
    bool midiBackendTried_ = false;
    std::vector<std::string> openInputs_;
    std::vector<std::string> openOutputs_;
    bool virtualInputOn_ = false;
    bool virtualOutputOn_ = false;
    std::thread midiOutputThread_;
    std::atomic<bool> midiOutputRunning_{false};

    // Lists the standalone-features extension answers index queries from.
    struct FeatureDevice {
        std::string id;
        std::string name;
        std::uint32_t channels = 0;
        std::uint32_t flags = 0;
    };
    std::array<std::vector<FeatureDevice>, 4> featureDevices_;
    std::vector<std::uint32_t> featureRates_;
    std::vector<std::uint32_t> featureBufferSizes_;
};

}  // namespace korvane::standalone
