// The standalone-features extension: the audio and MIDI configuration, the appearance and the
// state persistence, offered to the plug-in. Each function recovers the host from the host
// record; only StandaloneHost hands this table out.

#include <algorithm>
#include <cstring>

#include "standalone/standalone_host.h"

namespace korvane::standalone {

namespace {

// Cuts the text to N - 1 bytes so that the terminating zero fits. N comes from the array type, so
// this works only on the fixed-size fields of the info structs and not on a plain pointer.
template <std::size_t N>
void copyText(char (&field)[N], const std::string& text) {
    const std::size_t length = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
}

// Lets the optional C strings of the interface go into std::string, which must not be built from a
// null pointer.
std::string textOrEmpty(const char* text) { return text != nullptr ? text : ""; }

std::uint32_t flagIf(bool condition, std::uint32_t flag) { return condition ? flag : 0; }

}  // namespace

// The functions hold no state of their own: what has to survive between two calls, such as the
// device, rate and buffer-size lists, lives in the host. The count functions fill those lists and
// the matching index functions read them, so a caller asks for the count first and again whenever
// it wants fresh data.
struct StandaloneFeatures {
    // The downcast is unchecked. It holds only because the table is given out by StandaloneHost,
    // so the host behind the record is one.
    static StandaloneHost& hostOf(const clap_host_t* host) {
        return static_cast<StandaloneHost&>(Plugin::from(host).host());
    }

    static bool CLAP_ABI canOpenSettings(const clap_host_t* host) {
        return bool(hostOf(host).openSettingsHandler_);
    }

    static bool CLAP_ABI openSettings(const clap_host_t* host) {
        StandaloneHost& h = hostOf(host);
        // Calling an empty std::function throws, and an exception must not cross this C interface,
        // so a missing handler answers false.
        return h.openSettingsHandler_ ? h.openSettingsHandler_() : false;
    }

    static std::uint32_t CLAP_ABI audioApiCount(const clap_host_t* host) {
        return std::uint32_t(hostOf(host).platform_.audioApis.size());
    }

    static bool CLAP_ABI audioApiInfo(const clap_host_t* host, std::uint32_t index,
                                      rigwell_audio_api_info_t* info) {
        StandaloneHost& h = hostOf(host);
        // The list is built anew for each call and the index refers to its order, not to the order
        // of platform_.audioApis. The first entry of that list gets the "first" flag, and the
        // "current" flag goes by id.
        const std::vector<const AudioApiEntry*> apis = listAudioApis(h.platform_.audioApis);
        if (info == nullptr || index >= apis.size()) return false;
        copyText(info->id, apis[index]->id);
        copyText(info->name, apis[index]->name);
        info->flags = flagIf(index == 0, RIGWELL_AUDIO_API_IS_FIRST) |
                      flagIf(apis[index]->id == h.selection_.apiId, RIGWELL_AUDIO_API_IS_CURRENT);
        return true;
    }

    // The bound matches the four lists in featureDevices_, which are indexed by kind. The table
    // uses this function for two of its entries.
    static bool CLAP_ABI isDeviceKind(const clap_host_t*, std::uint32_t kind) { return kind < 4; }

    // Takes a snapshot of the devices of one kind and returns its size; deviceInfo then reads that
    // snapshot, so indices stay stable until the next count of the same kind. The other kinds keep
    // their lists.
    static std::uint32_t CLAP_ABI deviceCount(const clap_host_t* host, std::uint32_t kind) {
        StandaloneHost& h = hostOf(host);
        if (kind >= 4) return 0;
        std::vector<StandaloneHost::FeatureDevice>& list = h.featureDevices_[kind];
        // Cleared before the backend is asked, so that a failure leaves an empty list and
        // deviceInfo refuses all indices instead of serving old entries.
        list.clear();
        if (kind == RIGWELL_DEVICE_AUDIO_INPUT || kind == RIGWELL_DEVICE_AUDIO_OUTPUT) {
            h.ensureBackend();
            if (!h.backend_) return 0;
            const bool input = kind == RIGWELL_DEVICE_AUDIO_INPUT;
            const AudioSelection& s = h.selection_;
            for (const AudioDeviceInfo& device : h.backend_->devices()) {
                const std::uint32_t channels =
                    channelCount(device, input ? AudioDirection::Input : AudioDirection::Output);
                // A device without channels in the wanted direction is left out, so an output-only
                // device takes no index among the inputs. A device with both directions appears in
                // both lists.
                if (channels == 0) continue;
                const bool isDefault = input ? device.isDefaultInput : device.isDefaultOutput;
                // The id alone is not enough: the selection may still name a device while that
                // direction is switched off.
                const bool inUse = input ? s.useInput && s.inputDeviceId == device.id
                                         : s.useOutput && s.outputDeviceId == device.id;
                list.push_back({device.id, device.name, channels,
                                flagIf(isDefault, RIGWELL_DEVICE_IS_DEFAULT) |
                                    flagIf(inUse, RIGWELL_DEVICE_IS_IN_USE)});
            }
        } else if (MidiBackend* midi = h.midiBackend()) {
            // Ports count as in use when their id is among the host's open ones. They carry no
            // channel count and no default flag.
            const bool input = kind == RIGWELL_DEVICE_MIDI_INPUT;
            const std::vector<std::string>& open = input ? h.openInputs_ : h.openOutputs_;
            for (const MidiPortInfo& port : input ? midi->inputPorts() : midi->outputPorts()) {
                const bool inUse = std::find(open.begin(), open.end(), port.id) != open.end();
                list.push_back({port.id, port.name, 0, flagIf(inUse, RIGWELL_DEVICE_IS_IN_USE)});
            }
        }
        return std::uint32_t(list.size());
    }

    static bool CLAP_ABI deviceInfo(const clap_host_t* host, std::uint32_t kind,
                                    std::uint32_t index, rigwell_device_info_t* info) {
        StandaloneHost& h = hostOf(host);
        // Before the first deviceCount of a kind its list is empty, so this also turns away a
        // caller that skipped the count. The kind is tested first because it indexes the array.
        if (kind >= 4 || info == nullptr || index >= h.featureDevices_[kind].size()) return false;
        const StandaloneHost::FeatureDevice& device = h.featureDevices_[kind][index];
        copyText(info->id, device.id);
        copyText(info->name, device.name);
        info->channel_count = device.channels;
        info->flags = device.flags;
        return true;
    }

    // The devices of a pair of ids; the input only matters when the plug-in takes audio in.
    static std::pair<std::optional<AudioDeviceInfo>, std::optional<AudioDeviceInfo>> devicePair(
        StandaloneHost& h, const char* outputId, const char* inputId) {
        h.ensureBackend();
        // Without audio input ports the input stays empty whatever id was passed, so it cannot
        // narrow the rates or buffer sizes offered.
        return {h.findDevice(textOrEmpty(outputId), AudioDirection::Output),
                h.hasInputPorts() ? h.findDevice(textOrEmpty(inputId), AudioDirection::Input)
                                  : std::nullopt};
    }

    static std::uint32_t CLAP_ABI sampleRateCount(const clap_host_t* host, const char* outputId,
                                                  const char* inputId) {
        StandaloneHost& h = hostOf(host);
        // The bindings keep the pair alive to the end of the function, which the pointers handed
        // to sampleRateChoices on the next line depend on. A device that was not found is passed
        // as null.
        const auto [output, input] = devicePair(h, outputId, inputId);
        h.featureRates_ = sampleRateChoices(output ? &*output : nullptr, input ? &*input : nullptr);
        return std::uint32_t(h.featureRates_.size());
    }

    static std::uint32_t CLAP_ABI sampleRateAt(const clap_host_t* host, std::uint32_t index) {
        const StandaloneHost& h = hostOf(host);
        // Reads what the last sampleRateCount stored, for whichever pair of devices that was. An
        // index past the end gives 0, as does a call before any count.
        return index < h.featureRates_.size() ? h.featureRates_[index] : 0;
    }

    static std::uint32_t CLAP_ABI bufferSizeCount(const clap_host_t* host, const char* outputId,
                                                  const char* inputId) {
        StandaloneHost& h = hostOf(host);
        const auto [output, input] = devicePair(h, outputId, inputId);
        // Kept apart from the sample rates, so the two enumerations can be interleaved without
        // disturbing each other.
        h.featureBufferSizes_ =
            bufferSizeChoices({output ? &*output : nullptr, input ? &*input : nullptr});
        return std::uint32_t(h.featureBufferSizes_.size());
    }

    static std::uint32_t CLAP_ABI bufferSizeAt(const clap_host_t* host, std::uint32_t index) {
        const StandaloneHost& h = hostOf(host);
        return index < h.featureBufferSizes_.size() ? h.featureBufferSizes_[index] : 0;
    }

    // Reports the selection and the opened stream. While audio is not running the stream fields
    // stay at the zeros set at the start; the API id, the mute state and the last error are filled
    // in either way.
    static bool CLAP_ABI currentAudioConfig(const clap_host_t* host, rigwell_audio_config_t* config) {
        StandaloneHost& h = hostOf(host);
        if (config == nullptr) return false;
        *config = {};
        {
            // The lock covers only the look at the pending request, which requestAudioConfig
            // replaces under the same lock.
            const std::lock_guard lock(h.requestLock_);
            config->request_pending = h.pendingRequest_.has_value();
        }
        config->running = h.audioRunning();
        config->input_muted = h.inputMuted_.load();
        copyText(config->api_id, h.selection_.apiId);
        if (config->running) {
            const AudioSelection& s = h.selection_;
            const AudioStreamResult result = h.streamResult_.value_or(AudioStreamResult{});
            // Negative values become 0 before the cast; -1 would otherwise read as 4294967295.
            config->sample_rate = std::uint32_t(std::max(s.sampleRate, 0));
            config->buffer_size = std::uint32_t(std::max(s.bufferSize, 0));
            config->input_channels = h.openedInputChannels_;
            config->output_channels = h.openedOutputChannels_;
            // With no channel opened in a direction its first channel is reported as 0, although
            // the selection may hold another number.
            config->input_first_channel =
                h.openedInputChannels_ > 0 ? std::uint32_t(s.inputFirstChannel) : 0;
            config->output_first_channel =
                h.openedOutputChannels_ > 0 ? std::uint32_t(s.outputFirstChannel) : 0;
            config->input_latency = result.inputLatencyFrames;
            config->output_latency = result.outputLatencyFrames;
        }
        copyText(config->last_error, h.lastError_);
        return true;
    }

    // Constant answers shared by table entries that need no look at the host.
    static bool CLAP_ABI yes(const clap_host_t*) { return true; }
    static bool CLAP_ABI no(const clap_host_t*) { return false; }
    static std::uint32_t CLAP_ABI none(const clap_host_t*) { return 0; }

    static bool CLAP_ABI setInputMuted(const clap_host_t* host, bool muted) {
        hostOf(host).inputMuted_.store(muted);
        return true;
    }

    // Only stores the request; true means it was taken, not that the stream has changed. A second
    // request replaces one still pending. A null API id keeps the current API, and a null device
    // id switches that direction off.
    static bool CLAP_ABI requestAudioConfig(const clap_host_t* host,
                                            const rigwell_audio_request_t* request) {
        if (request == nullptr) return false;
        // The strings are copied because the caller's pointers need not outlive the call. The copy
        // is complete before the lock is taken, so the lock is held just for the move.
        AudioRequest copy;
        copy.keepApi = request->api_id == nullptr;
        copy.apiId = textOrEmpty(request->api_id);
        copy.useInput = request->input_device_id != nullptr;
        copy.useOutput = request->output_device_id != nullptr;
        copy.inputDeviceId = textOrEmpty(request->input_device_id);
        copy.outputDeviceId = textOrEmpty(request->output_device_id);
        copy.sampleRate = request->sample_rate;
        copy.bufferSize = request->buffer_size;
        copy.inputFirstChannel = request->input_first_channel;
        copy.outputFirstChannel = request->output_first_channel;
        StandaloneHost& h = hostOf(host);
        const std::lock_guard lock(h.requestLock_);
        h.pendingRequest_ = std::move(copy);
        return true;
    }

    static bool CLAP_ABI setMidiPorts(const clap_host_t* host, std::uint32_t kind,
                                      const char* const* names, std::uint32_t count, bool bindAll) {
        if (kind != RIGWELL_DEVICE_MIDI_INPUT && kind != RIGWELL_DEVICE_MIDI_OUTPUT) return false;
        std::vector<std::string> list;
        // A null array counts as an empty list, and null entries are skipped: "A", null, "B" with
        // a count of 3 passes on two names.
        for (std::uint32_t i = 0; names != nullptr && i < count; ++i)
            if (names[i] != nullptr) list.emplace_back(names[i]);
        return hostOf(host).setMidiPorts(kind == RIGWELL_DEVICE_MIDI_OUTPUT, list, bindAll);
    }

    // Looks at the backend's current devices rather than the snapshot of deviceCount, but numbers
    // them by the same rule.
    static bool CLAP_ABI channelName(const clap_host_t* host, std::uint32_t direction,
                                     std::uint32_t deviceIndex, std::uint32_t channel,
                                     char name[256]) {
        StandaloneHost& h = hostOf(host);
        if (direction > 1 || name == nullptr) return false;
        h.ensureBackend();
        if (!h.backend_) return false;
        const AudioDirection which = direction == 0 ? AudioDirection::Input : AudioDirection::Output;
        std::uint32_t index = 0;
        for (const AudioDeviceInfo& device : h.backend_->devices()) {
            const std::uint32_t channels = channelCount(device, which);
            // The index advances only for devices with channels in this direction, because the
            // first test short-circuits. If the first device has outputs only and the second has
            // inputs, input index 0 is the second.
            if (channels == 0 || index++ != deviceIndex) continue;
            if (channel >= channels) return false;
            const std::string label = channelLabel(device, which, channel);
            // An array parameter is really a pointer, so copyText cannot deduce its size; the 256
            // bytes are bounded by hand.
            const std::size_t length = std::min<std::size_t>(label.size(), 255);
            std::memcpy(name, label.data(), length);
            name[length] = '\0';
            return true;
        }
        return false;
    }

    static std::uint32_t CLAP_ABI supportedAppearances(const clap_host_t*) { return 7; }

    static bool CLAP_ABI setAppearance(const clap_host_t* host, std::int32_t appearance) {
        // Checked before the cast, so no number outside the enumeration reaches the host. Passing
        // true marks the choice as the plug-in's, after which the host refuses changes from
        // elsewhere.
        if (appearance < 0 || appearance > 2) return false;
        return hostOf(host).setAppearance(Appearance(appearance), true);
    }

    static std::int32_t CLAP_ABI appearance(const clap_host_t* host) {
        return std::int32_t(hostOf(host).appearance());
    }

    static std::uint32_t CLAP_ABI statePersistenceOptions(const clap_host_t* host) {
        // Answers 0 without a settings folder, in line with setStatePersistence, which fails when
        // there is nowhere to keep the choice.
        return hostOf(host).settingsFolder() ? 3 : 0;
    }

    static bool CLAP_ABI setStatePersistence(const clap_host_t* host, std::int32_t persistence) {
        if (persistence != 0 && persistence != 1) return false;
        return hostOf(host).setStatePersistence(StatePersistence(persistence));
    }

    static std::int32_t CLAP_ABI statePersistence(const clap_host_t* host) {
        return std::int32_t(hostOf(host).effectiveStatePersistence());
    }

    // The initialiser is positional, so the order must follow the fields of the struct. Several
    // functions share a signature, and swapping two of those would still compile. Being constant
    // and free of host data, one table serves all hosts.
    static constexpr rigwell_host_standalone_features_t kTable = {
        canOpenSettings, openSettings,    audioApiCount,      audioApiInfo,
        isDeviceKind,    deviceCount,     deviceInfo,         sampleRateCount,
        sampleRateAt,    bufferSizeCount, bufferSizeAt,       currentAudioConfig,
        yes,             setInputMuted,   isDeviceKind,       requestAudioConfig,
        setMidiPorts,    none,            no,                 yes,
        channelName,     supportedAppearances, setAppearance, appearance,
        statePersistenceOptions, setStatePersistence, statePersistence,
    };
};

const rigwell_host_standalone_features_t* StandaloneHost::standaloneFeatures() const {
    return &StandaloneFeatures::kTable;
}

}  // namespace korvane::standalone
