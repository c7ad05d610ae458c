#pragma once

// One Korvane instance as a host sees it: the clap_plugin record and everything that outlives
// an audio block. The value slots are the single current value of every parameter; the host,
// the faceplate and the state text all read and write them, and the process call hands every
// change on to the engine. The engine exists only between activate and deactivate.

#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/plugin.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/engine_event.h"
#include "engine/param_table.h"
#include "plugin/host_main_loop.h"
#include "plugin/spsc_ring.h"
#include "plugin/state_text.h"
#include "webview/browser_view.h"

namespace korvane {

class Gui;
class SynthEngine;

inline constexpr int kVoiceCount = 16;
// Room in the per-block event list; the process call never lets the list grow past it.
inline constexpr std::size_t kEngineEventCapacity = 4096;
inline constexpr std::uint32_t kQueueSlots = 2048;

// A faceplate action on a parameter, on its way to the host as an output event.
enum class ParamRecordKind : std::uint8_t { GestureBegin = 0, Value = 1, GestureEnd = 2 };

struct ParamQueueRecord {
    ParamRecordKind kind = ParamRecordKind::Value;
    std::int32_t index = 0;  // into kParams
    float value = 0.0f;      // 0 for the gesture kinds
};

// A key of the faceplate's keyboard, on its way to the engine.
struct NoteQueueRecord {
    std::int32_t key = 0;
    bool on = false;  // pressed, or released
};

class PluginInstance {
public:
    explicit PluginInstance(const clap_host_t* host);
    ~PluginInstance();

    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    // The record handed to the host, and the way back from it.
    const clap_plugin_t* clapPlugin() const { return &plugin_; }
    static PluginInstance& from(const clap_plugin_t* plugin) {
        return *static_cast<PluginInstance*>(plugin->plugin_data);
    }

    // Main thread.
    bool init();
    bool activate(double sampleRate);
    void deactivate();
    const void* extension(const char* id) const;

    // Audio thread.
    void reset();
    clap_process_status process(const clap_process_t& process);

    // Value slots, any thread: plain atomic loads, sequentially consistent exchanges.
    float value(int index) const { return values_[index].load(); }
    void storeValue(int index, float value) { values_[index].exchange(value); }

    // Producer side of the two faceplate rings (main thread). A full ring refuses the record.
    bool tryPushParamRecord(const ParamQueueRecord& record) {
        return paramQueue_.tryPush(record);
    }
    bool tryPushNoteRecord(const NoteQueueRecord& record) { return noteQueue_.tryPush(record); }

    // Consumer side of the parameter ring: every pending record becomes a host event at
    // time 0. A push the host refuses is not retried. Run by process and by the params flush,
    // which the host never runs at the same time.
    void emptyParamQueue(const clap_output_events_t& out);

    // Preset name and edited flag, under the preset lock (main thread only).
    PresetInfo preset() const;
    void setPreset(PresetInfo preset);

    // Asks a host that offers the params extension to flush (any thread).
    void requestHostFlush() const;
    // Tells a host that offers the state extension that the state changed (main thread).
    void markHostStateDirty() const;

    // The one way a loaded state or a loaded factory preset becomes the instance's own (main
    // thread): every value slot, the preset name and the edited flag are replaced, then the
    // host is told to read the values again and an open faceplate shows them at once. A
    // concurrent process call may take a mix of old and new values for one block; the next
    // block has them all.
    void restoreSettings(StateSnapshot settings);

    // The faceplate, while the host has the GUI open (main thread). Opening keeps a faceplate
    // that is already open.
    void openGui();
    void closeGui();
    Gui* gui() const { return gui_.get(); }
    // The browser platform the next faceplate is made on: the system's unless a test hands
    // in its own. Not owned; it outlives the instance.
    void setBrowserPlatform(webview::BrowserPlatform* platform) { browserPlatform_ = platform; }
    // The host's main loop, which the faceplate runs on where it has no loop of its own.
    HostMainLoop& hostLoop() { return hostLoop_; }

    // Set when the host changed a value outside the faceplate (any thread, the audio thread
    // included); taken by the faceplate's timer on the main thread. It lives here rather
    // than in the faceplate so that a process call can always reach it, also while the
    // faceplate is being destroyed.
    // A release store: no fence on the audio thread, and a timer that sees the flag also sees
    // the value stored before it.
    void requestFaceplateRefresh() {
        faceplateRefreshPending_.store(true, std::memory_order_release);
    }
    bool takeFaceplateRefresh() { return faceplateRefreshPending_.exchange(false); }

    const clap_host_t* host() const { return host_; }
    const clap_host_params_t* hostParams() const { return hostParams_; }

    // Inspection: the engine while active (else null), and the event list the last process
    // call handed to it.
    const SynthEngine* engine() const { return engine_.get(); }
    const std::vector<EngineEvent>& engineEvents() const { return engineEvents_; }

private:
    bool roomForEvent() const { return engineEvents_.size() < kEngineEventCapacity; }
    void appendEvent(std::int32_t time, EngineEventType type, std::int32_t index, double value) {
        engineEvents_.push_back({time, type, index, value});
    }
    void appendTempoChange(const clap_event_transport_t* transport);
    void appendChangedValues();
    void appendHostEvents(const clap_input_events_t& in, std::uint32_t frameCount);
    void appendHostEvent(const clap_event_header_t& header, std::int32_t time);
    void appendMidi(const clap_event_midi_t& midi, std::int32_t time);
    void appendFaceplateNotes();

    clap_plugin_t plugin_;
    const clap_host_t* host_;
    const clap_host_params_t* hostParams_ = nullptr;
    const clap_host_state_t* hostState_ = nullptr;
    std::unique_ptr<SynthEngine> engine_;
    std::array<std::atomic<float>, kParamCount> values_;
    std::array<float, kParamCount> sentValues_;
    std::vector<EngineEvent> engineEvents_;
    SpscRing<ParamQueueRecord, kQueueSlots> paramQueue_;
    SpscRing<NoteQueueRecord, kQueueSlots> noteQueue_;
    double lastTempo_ = 0.0;  // beats per minute
    mutable std::mutex presetLock_;
    std::string presetName_;
    bool edited_ = false;
    std::atomic<bool> faceplateRefreshPending_{false};
    // The faceplate goes before the platform it was made on, and both before the loop.
    HostMainLoop hostLoop_;
    std::unique_ptr<webview::BrowserPlatform> systemBrowser_;
    webview::BrowserPlatform* browserPlatform_;
    std::unique_ptr<Gui> gui_;
};

}  // namespace korvane
