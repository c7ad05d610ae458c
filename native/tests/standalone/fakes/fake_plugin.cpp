/*
 * Offers a CLAP plugin that behaves as a test's config says and notes the host's calls in a
 * record. The entry hands out the plugin factory and, if configured, a settings factory;
 * createPlugin clears the record and returns the one static plugin, whose extensions answer from
 * the config. In its normal mode, process notes what each block brought, writes predictable
 * samples and pushes the notes the test queued. All of this is shared state without locks, so only
 * one instance can be used at a time, and a test must not touch the state while another thread is
 * calling the plugin.
 */
#include "fake_plugin.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "standalone/rigwell_extensions.h"

namespace korvane::testing {
namespace {

// Creating a plugin resets record but not config, outputNotes or pushResults, so what one test
// leaves in those can reach the next.
FakePluginConfig config;
FakePluginRecord record;
std::vector<clap_event_note_t> outputNotes;
std::vector<bool> pushResults;

bool CLAP_ABI init(const clap_plugin_t*) {
    // Logged before the answer, so a failed init shows up in the calls too.
    record.calls.push_back("init");
    return !config.initFails;
}
void CLAP_ABI destroy(const clap_plugin_t*) {
    record.calls.push_back("destroy");
    // The plugin is static, so nothing is freed; the record stays readable until the next
    // createPlugin.
    record.alive = false;
}
bool CLAP_ABI activate(const clap_plugin_t*, double rate, std::uint32_t minFrames, std::uint32_t maxFrames) {
    // A rate of 48000 with limits 32 and 512 reads "activate 48000 32 512"; a fraction of the rate
    // is cut off.
    record.calls.push_back("activate " + std::to_string(int(rate)) + " " + std::to_string(minFrames) +
                           " " + std::to_string(maxFrames));
    return !config.activateFails;
}
void CLAP_ABI deactivate(const clap_plugin_t*) { record.calls.push_back("deactivate"); }
bool CLAP_ABI startProcessing(const clap_plugin_t*) {
    record.calls.push_back("start");
    // The host judges the thread that asks, so asking from here shows which role it gives the
    // thread that starts processing. A host without this extension returns null, and the two
    // fields keep their values.
    if (const auto* check = static_cast<const clap_host_thread_check_t*>(
            record.host->get_extension(record.host, CLAP_EXT_THREAD_CHECK))) {
        record.mainThreadInStart = check->is_main_thread(record.host);
        record.audioThreadInStart = check->is_audio_thread(record.host);
    }
    return !config.startProcessingFails;
}
void CLAP_ABI stopProcessing(const clap_plugin_t*) { record.calls.push_back("stop"); }
void CLAP_ABI reset(const clap_plugin_t*) {}
void CLAP_ABI onMainThread(const clap_plugin_t*) { ++record.mainThreadCalls; }

clap_process_status CLAP_ABI process(const clap_plugin_t*, const clap_process_t* process) {
    // Quiet mode leaves the record and the queued notes alone and fills no vectors, so the fake
    // itself allocates no memory while processing.
    if (config.quiet) {
        const std::uint32_t count = process->in_events->size(process->in_events);
        // The events are fetched and dropped, so the host's event list is still exercised.
        for (std::uint32_t i = 0; i < count; ++i) process->in_events->get(process->in_events, i);
        // Each quiet block offers a note-on and a note-off for key 60, both at frame 0, and
        // ignores whether they were accepted.
        for (const std::uint16_t type : {CLAP_EVENT_NOTE_ON, CLAP_EVENT_NOTE_OFF}) {
            const clap_event_note_t note{{sizeof(clap_event_note_t), 0, CLAP_CORE_EVENT_SPACE_ID, type, 0},
                                         -1, 0, 0, 60, 0.8};
            process->out_events->try_push(process->out_events, &note.header);
        }
        for (std::uint32_t p = 0; p < process->audio_outputs_count; ++p)
            for (std::uint32_t c = 0; c < process->audio_outputs[p].channel_count; ++c)
                std::fill_n(process->audio_outputs[p].data32[c], process->frames_count, 0.5f);
        return CLAP_PROCESS_CONTINUE;
    }
    SeenBlock block;
    block.steadyTime = process->steady_time;
    block.frames = process->frames_count;
    // Only the presence is kept, since the transport data belongs to the host and need not outlast
    // the call.
    block.transport = process->transport != nullptr;
    const std::uint32_t count = process->in_events->size(process->in_events);
    for (std::uint32_t i = 0; i < count; ++i) {
        const clap_event_header_t* header = process->in_events->get(process->in_events, i);
        SeenEvent event{header->type, header->time, {}};
        if (header->type == CLAP_EVENT_MIDI) {
            const auto* midi = reinterpret_cast<const clap_event_midi_t*>(header);
            // The bytes are copied because the event is valid only during this call. Events that
            // are neither MIDI nor SysEx keep an empty list.
            event.bytes.assign(midi->data, midi->data + 3);
        } else if (header->type == CLAP_EVENT_MIDI_SYSEX) {
            const auto* sysEx = reinterpret_cast<const clap_event_midi_sysex_t*>(header);
            // A SysEx event only points to its data, so the buffer itself has to be copied.
            event.bytes.assign(sysEx->buffer, sysEx->buffer + sysEx->size);
        }
        block.events.push_back(std::move(event));
    }
    float firstInput = 0.0f;
    for (std::uint32_t p = 0; p < process->audio_inputs_count; ++p)
        for (std::uint32_t c = 0; c < process->audio_inputs[p].channel_count; ++c) {
            // Only the first sample of each channel is kept, which needs a block of at least one
            // frame and 32-bit buffers.
            block.firstInputSamples.push_back(process->audio_inputs[p].data32[c][0]);
            if (p == 0 && c == 0) firstInput = process->audio_inputs[p].data32[c][0];
        }
    // Each channel gets its own constant, so swapped channels or ports show up: port 0 gives 1 and
    // 2, port 1 gives 11 and 12. The first sample of the first input channel is added, so 0.25
    // there turns 12 into 12.25.
    for (std::uint32_t p = 0; p < process->audio_outputs_count; ++p)
        for (std::uint32_t c = 0; c < process->audio_outputs[p].channel_count; ++c)
            for (std::uint32_t i = 0; i < process->frames_count; ++i)
                process->audio_outputs[p].data32[c][i] = float(10 * p + c + 1) + firstInput;
    for (const clap_event_note_t& note : outputNotes)
        pushResults.push_back(process->out_events->try_push(process->out_events, &note.header));
    // Each note is offered in one block only, even when the host refuses it; the answers stay in
    // pushResults in the same order.
    outputNotes.clear();
    record.blocks.push_back(std::move(block));
    return CLAP_PROCESS_CONTINUE;
}

std::uint32_t CLAP_ABI audioPortCount(const clap_plugin_t*, bool isInput) {
    // The lists hold one channel count per port, so their length is the number of ports.
    return std::uint32_t(isInput ? config.inputPorts.size() : config.outputPorts.size());
}
bool CLAP_ABI audioPortGet(const clap_plugin_t*, std::uint32_t index, bool isInput,
                           clap_audio_port_info_t* info) {
    const auto& ports = isInput ? config.inputPorts : config.outputPorts;
    if (index >= ports.size()) return false;
    *info = {};
    info->id = index;
    info->channel_count = ports[index];
    const int main = isInput ? config.mainInputPort : config.mainOutputPort;
    // A main index that matches no port, such as -1, leaves every port without the flag.
    info->flags = int(index) == main ? CLAP_AUDIO_PORT_IS_MAIN : 0;
    // No port offers to share its buffer with one in the other direction.
    info->in_place_pair = CLAP_INVALID_ID;
    return true;
}
const clap_plugin_audio_ports_t kAudioPorts = {audioPortCount, audioPortGet};

std::uint32_t CLAP_ABI notePortCount(const clap_plugin_t*, bool isInput) {
    // A direction has one note port or none; a dialect mask of 0 means none.
    return (isInput ? config.noteInputDialects : config.noteOutputDialects) != 0 ? 1 : 0;
}
bool CLAP_ABI notePortGet(const clap_plugin_t*, std::uint32_t index, bool isInput,
                          clap_note_port_info_t* info) {
    const std::uint32_t dialects = isInput ? config.noteInputDialects : config.noteOutputDialects;
    if (index != 0 || dialects == 0) return false;
    *info = {};
    info->supported_dialects = dialects;
    // CLAP is preferred whenever its bit is set. A config without it should name a single dialect,
    // because the mask itself is then passed on as the preferred one.
    info->preferred_dialect = (dialects & CLAP_NOTE_DIALECT_CLAP) != 0 ? std::uint32_t(CLAP_NOTE_DIALECT_CLAP) : dialects;
    return true;
}
const clap_plugin_note_ports_t kNotePorts = {notePortCount, notePortGet};

bool CLAP_ABI stateSave(const clap_plugin_t*, const clap_ostream_t* stream) {
    const std::string& text = record.savedState;
    std::size_t done = 0;
    // In two writes, so that a failure can fall between them.
    while (done < text.size()) {
        // Half the text, rounded up: 5 bytes go out as 3 and then 2. A stream that takes less than
        // offered only causes more rounds.
        const std::size_t chunk = std::max<std::size_t>(1, (text.size() + 1) / 2);
        const std::int64_t written = stream->write(stream, text.data() + done, std::min(chunk, text.size() - done));
        // Zero counts as a failure too, since the loop would otherwise never end.
        if (written <= 0) return false;
        done += std::size_t(written);
    }
    // The configured failure comes after all bytes were written, so the host holds a full state
    // that it was told is not valid.
    return !config.stateSaveFails;
}
bool CLAP_ABI stateLoad(const clap_plugin_t*, const clap_istream_t* stream) {
    std::string text;
    // The small buffer forces several reads: 16 bytes can arrive as 7, 7 and 2, followed by a 0
    // for the end.
    char buffer[7];
    for (;;) {
        const std::int64_t count = stream->read(stream, buffer, sizeof buffer);
        if (count < 0) return false;
        if (count == 0) break;
        text.append(buffer, std::size_t(count));
    }
    // The stream has been read to its end by now, yet loadedState keeps its earlier value.
    if (config.stateLoadFails) return false;
    record.loadedState = text;
    return true;
}
const clap_plugin_state_t kState = {stateSave, stateLoad};

bool CLAP_ABI guiApiSupported(const clap_plugin_t*, const char* api, bool floating) {
    // Only a gui value of 2 gives a usable window. With 1 the extension is there but refuses every
    // API, and with 0 getExtension hides it.
    return config.gui == 2 && std::strcmp(api, CLAP_WINDOW_API_WIN32) == 0 && !floating;
}
bool CLAP_ABI guiCreate(const clap_plugin_t* p, const char* api, bool floating) {
    record.calls.push_back("gui create");
    return guiApiSupported(p, api, floating);
}
void CLAP_ABI guiDestroy(const clap_plugin_t*) { record.calls.push_back("gui destroy"); }
bool CLAP_ABI guiSetScale(const clap_plugin_t*, double scale) {
    // std::to_string writes six decimals, so a scale of 1.5 is logged as "gui scale 1.500000".
    record.calls.push_back("gui scale " + std::to_string(scale));
    return true;
}
bool CLAP_ABI guiGetSize(const clap_plugin_t*, std::uint32_t* width, std::uint32_t* height) {
    *width = config.guiWidth;
    *height = config.guiHeight;
    return true;
}
bool CLAP_ABI guiCanResize(const clap_plugin_t*) { return true; }
// Any size is accepted as proposed, so the two values stay as the host set them.
bool CLAP_ABI guiAdjustSize(const clap_plugin_t*, std::uint32_t*, std::uint32_t*) { return true; }
bool CLAP_ABI guiSetSize(const clap_plugin_t*, std::uint32_t width, std::uint32_t height) {
    record.guiSize = {width, height};
    return true;
}
bool CLAP_ABI guiSetParent(const clap_plugin_t*, const clap_window_t*) {
    record.calls.push_back("gui parent");
    return true;
}
bool CLAP_ABI guiShow(const clap_plugin_t*) { return true; }
// A GUI with everything a host calls; it draws nothing, so its window's area stays empty.
const clap_plugin_gui_t kGui = {guiApiSupported, nullptr,      guiCreate,     guiDestroy,    guiSetScale,
                                guiGetSize,      guiCanResize, nullptr,       guiAdjustSize, guiSetSize,
                                guiSetParent,    nullptr,      nullptr,       guiShow,       guiShow};

const void* CLAP_ABI getExtension(const clap_plugin_t*, const char* id) {
    // Noted before the lookup, so ids the plugin does not offer are recorded as well.
    record.extensionQueries.emplace_back(id);
    if (std::strcmp(id, CLAP_EXT_AUDIO_PORTS) == 0) return &kAudioPorts;
    if (std::strcmp(id, CLAP_EXT_NOTE_PORTS) == 0) return &kNotePorts;
    if (std::strcmp(id, CLAP_EXT_STATE) == 0 && config.hasState) return &kState;
    if (std::strcmp(id, CLAP_EXT_GUI) == 0 && config.gui != 0) return &kGui;
    return nullptr;
}

const char* const kFeatures[] = {CLAP_PLUGIN_FEATURE_INSTRUMENT, nullptr};
// Not const, because pluginDescriptor fills in the id and name from the config.
clap_plugin_descriptor_t descriptor = {CLAP_VERSION_INIT, "", "", "", "", "", "", "1.0", "", kFeatures};
clap_plugin_t plugin = {&descriptor, nullptr, init, destroy, activate, deactivate, startProcessing,
                        stopProcessing, reset, process, getExtension, onMainThread};

std::uint32_t CLAP_ABI pluginCount(const clap_plugin_factory_t*) { return 1; }
const clap_plugin_descriptor_t* CLAP_ABI pluginDescriptor(const clap_plugin_factory_t*, std::uint32_t index) {
    // These pointers lead into the config's strings, so changing a string can leave them stale
    // until the next call here.
    descriptor.id = config.id.c_str();
    descriptor.name = config.name.c_str();
    return index == 0 ? &descriptor : nullptr;
}
const clap_plugin_t* CLAP_ABI createPlugin(const clap_plugin_factory_t*, const clap_host_t* host,
                                           const char* id) {
    if (id == nullptr || config.id != id) return nullptr;
    // The earlier instance's calls are lost here, so a test has to read them before the host
    // creates another plugin.
    record = {};
    record.alive = true;
    record.host = host;
    // Called for its side effect: the plugin points to this descriptor, and the config may have
    // changed since the host last asked for it.
    pluginDescriptor(nullptr, 0);
    return &plugin;
}
const clap_plugin_factory_t kFactory = {pluginCount, pluginDescriptor, createPlugin};

bool CLAP_ABI settingsFolder(const rigwell_plugin_factory_standalone_settings_t*, char* path,
                             std::uint32_t capacity) {
    // The capacity has to cover the closing null as well: a folder of 10 characters needs at least
    // 11.
    if (config.settingsFolder.empty() || config.settingsFolder.size() >= capacity) return false;
    std::memcpy(path, config.settingsFolder.c_str(), config.settingsFolder.size() + 1);
    return true;
}
bool CLAP_ABI defaultPersistence(const rigwell_plugin_factory_standalone_settings_t*, std::int32_t* value) {
    // A negative setting means there is no default to report, and value is left untouched.
    if (config.defaultPersistence < 0) return false;
    *value = config.defaultPersistence;
    return true;
}
const rigwell_plugin_factory_standalone_settings_t kSettingsFactory = {settingsFolder, defaultPersistence};

bool CLAP_ABI entryInit(const char*) { return true; }
// Goes into the same record as the plugin's calls, so a test can check that it comes after
// "destroy".
void CLAP_ABI entryDeinit() { record.calls.push_back("deinit"); }
const void* CLAP_ABI entryFactory(const char* id) {
    if (std::strcmp(id, CLAP_PLUGIN_FACTORY_ID) == 0) return &kFactory;
    // Without the option this id is answered like an unknown one, as by a plugin that has no such
    // factory.
    if (std::strcmp(id, RIGWELL_PLUGIN_FACTORY_STANDALONE_SETTINGS) == 0 && config.offersSettingsFactory)
        return &kSettingsFactory;
    return nullptr;
}
const clap_plugin_entry_t kEntry = {CLAP_VERSION_INIT, entryInit, entryDeinit, entryFactory};

}  // namespace

// These return the shared objects themselves, so a config change made here counts from the next
// call that reads it, even for a plugin already created.
FakePluginConfig& fakePluginConfig() { return config; }
FakePluginRecord& fakePluginRecord() { return record; }
std::vector<clap_event_note_t>& fakePluginOutputNotes() { return outputNotes; }
std::vector<bool>& fakePluginPushResults() { return pushResults; }
const clap_plugin_entry_t& fakePluginEntry() { return kEntry; }

}  // namespace korvane::testing
