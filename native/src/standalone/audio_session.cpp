// StandaloneHost's audio session: which API, devices, channels, rate and buffer size are used,
// the guarded open of the stream with the plug-in's activation, restarts after device
// trouble, and requests from the plug-in.

#include <algorithm>
#include <exception>

#include "standalone/named_lookup.h"
#include "standalone/standalone_host.h"

namespace korvane::standalone {
namespace {

using namespace std::chrono_literals;

constexpr std::int32_t kDefaultBufferSize = 256;
constexpr std::int32_t kLargestBufferSize = 512;
constexpr std::int32_t kFallbackSampleRate = 48000;
constexpr std::int32_t kCountedRetries = 5;

// Devices without channels in the wanted direction are dropped here, so whatever findDevice
// returns has at least one channel. The channel choices of such a device are therefore not empty,
// which the callers that dereference chooseChannels' result rely on.
std::vector<AudioDeviceInfo> devicesOf(AudioBackend& backend, AudioDirection direction) {
    std::vector<AudioDeviceInfo> devices = backend.devices();
    std::erase_if(devices, [&](const AudioDeviceInfo& d) { return channelCount(d, direction) == 0; });
    return devices;
}

}  // namespace

void StandaloneHost::selectAudioApi(const std::string& apiId) {
    const AudioApiEntry* entry = chooseAudioApi(platform_.audioApis, apiId);
    // Selecting the API already in use returns before anything is stopped, so a running stream
    // keeps playing.
    if (backend_ && entry != nullptr && entry->id == selection_.apiId) return;
    // startStream was given this host, so the stream has to stop before the plug-in is
    // deactivated, and both happen before the backend object is destroyed.
    stopAudioStream();
    deactivatePlugin();
    backend_.reset();
    backend_ = createAudioBackend(platform_.audioApis, apiId);
    // Without a backend the id and name are emptied too, so the selection does not go on naming
    // the API that was just closed.
    if (!backend_) {
        selection_.apiId.clear();
        selection_.apiName.clear();
        return;
    }
    selection_.apiId = backend_->apiId();
    selection_.apiName = backend_->apiName();
    // The handler belongs to one backend object and captures this host, so it is set again for
    // each backend created.
    backend_->setEventHandler([this](AudioBackendEvent event, const std::string& message) {
        onBackendEvent(event, message);
    });
}

void StandaloneHost::ensureBackend() {
    if (!backend_ && !platform_.audioApis.empty()) selectAudioApi(platform_.audioApis.front().id);
}

std::optional<AudioDeviceInfo> StandaloneHost::findDevice(const std::string& id,
                                                          AudioDirection direction) {
    if (!backend_ || id.empty()) return std::nullopt;
    // The loop works on a fresh list that lives until the loop ends, so the match can be moved out
    // and the caller owns its copy.
    for (AudioDeviceInfo& device : devicesOf(*backend_, direction))
        if (device.id == id) return std::move(device);
    return std::nullopt;
}

// Works down from the surest match to the weakest. The device found for the saved id is taken at
// once only if the saved name is empty or agrees with its name or legacyName. If they disagree, as
// when the id now leads to "Headset" but "Speakers" was saved, the device found by name wins, and
// the id match is used only when the name finds nothing. The backend's default comes last.
std::string StandaloneHost::resolveDevice(const std::string& savedId, const std::string& savedName,
                                          AudioDirection direction) {
    if (!backend_) return {};
    if (!savedId.empty() || !savedName.empty()) {
        const std::vector<AudioDeviceInfo> devices = devicesOf(*backend_, direction);
        const int byId = savedId.empty() ? -1 : findByIdOrName(devices, savedId);
        if (byId >= 0 && (savedName.empty() || savedName == devices[byId].legacyName ||
                          savedName == devices[byId].name))
            return devices[byId].id;
        const int byName = savedName.empty() ? -1 : findByIdOrName(devices, savedName);
        if (byName >= 0) return devices[byName].id;
        if (byId >= 0) return devices[byId].id;
    }
    return direction == AudioDirection::Input ? backend_->defaultInputId()
                                              : backend_->defaultOutputId();
}

std::vector<ChannelChoice> StandaloneHost::channelChoicesFor(const AudioDeviceInfo& device,
                                                             AudioDirection direction) const {
    // The port index is checked against the channel list before it is used. Only a main input port
    // with exactly one channel gets single entries; outputs are offered in pairs.
    const bool monoInput = direction == AudioDirection::Input && hasInputPorts() &&
                           audioPorts_.mainInputPort < audioPorts_.inputChannels.size() &&
                           audioPorts_.inputChannels[audioPorts_.mainInputPort] == 1;
    return channelChoices(device, direction, monoInput);
}

void StandaloneHost::applySavedAudioSettings() {
    const StandaloneSettings& saved = settings_;
    // The API comes first because every device lookup below goes through the backend it creates.
    selectAudioApi(saved.audioApiName);
    AudioSelection& s = selection_;
    s.inputDeviceId = resolveDevice(saved.inputDeviceId, saved.inputDeviceName, AudioDirection::Input);
    s.outputDeviceId =
        resolveDevice(saved.outputDeviceId, saved.outputDeviceName, AudioDirection::Output);
    const std::optional<AudioDeviceInfo> input = findDevice(s.inputDeviceId, AudioDirection::Input);
    const std::optional<AudioDeviceInfo> output = findDevice(s.outputDeviceId, AudioDirection::Output);
    if (output) {
        const std::vector<ChannelChoice> choices = channelChoicesFor(*output, AudioDirection::Output);
        // This can't be null: findDevice returned the device, so it has a channel and at least one
        // entry.
        const ChannelChoice* chosen = chooseChannels(choices, saved.outputFirstChannel);
        s.outputFirstChannel = std::int32_t(chosen->firstChannel);
        s.outputChannelCount = std::int32_t(chosen->count);
    }
    if (input) {
        const std::vector<ChannelChoice> choices = channelChoicesFor(*input, AudioDirection::Input);
        const ChannelChoice* chosen = chooseChannels(choices, saved.inputFirstChannel);
        s.inputFirstChannel = std::int32_t(chosen->firstChannel);
        s.inputChannelCount = std::int32_t(chosen->count);
    }
    s.useOutput = saved.audioOutputUsed && output.has_value();
    // A microphone is opened only when the user chose it: opening the default one unasked
    // would, for a Bluetooth headset, drop its output to telephone quality.
    const bool chosenExplicitly = input && (saved.inputDeviceId == input->id ||
                                            saved.inputDeviceName == input->legacyName ||
                                            saved.inputDeviceName == input->name);
    s.useInput = saved.audioInputUsed && input && !(input->isMicrophone && !chosenExplicitly);
    s.sampleRate = saved.sampleRate;
    // A saved 1024 becomes 512. Zero passes through and is replaced by the default when the stream
    // is opened.
    s.bufferSize = std::min(saved.bufferSize, kLargestBufferSize);
}

void StandaloneHost::prepareDefaultAudioSelection() {
    selectAudioApi(platform_.audioApis.empty() ? std::string() : platform_.audioApis.front().id);
    AudioSelection& s = selection_;
    // Empty saved values make resolveDevice go straight to the backend's default device.
    s.inputDeviceId = resolveDevice({}, {}, AudioDirection::Input);
    s.outputDeviceId = resolveDevice({}, {}, AudioDirection::Output);
    const std::optional<AudioDeviceInfo> input = findDevice(s.inputDeviceId, AudioDirection::Input);
    const std::optional<AudioDeviceInfo> output = findDevice(s.outputDeviceId, AudioDirection::Output);
    s.useOutput = output.has_value();
    s.useInput = input && !input->isMicrophone;
    // With no wanted rate this is the device's current rate if it reports one. Without an output
    // it stays 0, and the open then picks a rate from the input device.
    s.sampleRate = output ? std::int32_t(chooseSampleRate(*output, 0)) : 0;
    s.bufferSize = kDefaultBufferSize;
    s.outputFirstChannel = s.inputFirstChannel = 0;
    if (output) {
        const std::vector<ChannelChoice> choices = channelChoicesFor(*output, AudioDirection::Output);
        if (!choices.empty()) s.outputChannelCount = std::int32_t(choices.front().count);
    }
    if (input) {
        const std::vector<ChannelChoice> choices = channelChoicesFor(*input, AudioDirection::Input);
        if (!choices.empty()) s.inputChannelCount = std::int32_t(choices.front().count);
    }
}

// Turns each failure, returned or thrown, into a text in lastError_ and a false result. Callers
// get no exception from the open itself, and after a thrown one the stream is stopped and the
// plug-in deactivated.
bool StandaloneHost::openAudio(const std::string& inputId, std::int32_t inputChannelCount,
                               bool useInput, const std::string& outputId,
                               std::int32_t outputChannelCount, bool useOutput,
                               std::int32_t sampleRate) {
    lastError_.clear();
    std::string error;
    try {
        error = openAudioUnguarded(inputId, inputChannelCount, useInput, outputId,
                                   outputChannelCount, useOutput, sampleRate);
    } catch (...) {
        // Rethrowing inside the catch-all sorts the exception by kind while the cleanup below
        // stays shared by both.
        try {
            throw;
        } catch (const std::exception& exception) {
            error = exception.what();
            // An empty text means success further down, so an exception without a message needs
            // one of its own.
            if (error.empty()) error = "Unknown error while starting audio";
        } catch (...) {
            error = "Unknown error while starting audio";
        }
        stopAudioStream();
        deactivatePlugin();
    }
    if (error.empty()) return true;
    lastError_ = error;
    // During restartAudio the error is only kept in lastError_; otherwise each retry would bother
    // the user again.
    if (restartsInProgress_ == 0) reportAudioError(error);
    return false;
}

bool StandaloneHost::openSelectedAudio() {
    // A copy, because the ids are passed on by reference while the open writes to selection_.
    const AudioSelection s = selection_;
    return openAudio(s.inputDeviceId, s.inputChannelCount, s.useInput && hasInputPorts(),
                     s.outputDeviceId, s.outputChannelCount, s.useOutput && hasOutputPorts(),
                     s.sampleRate);
}

// Opens the stream, activates the plug-in with the values the stream really got, then starts it.
// An empty result means success. On the way, selection_ is updated to what is in use, so it may
// differ from what was asked for.
std::string StandaloneHost::openAudioUnguarded(const std::string& inputId,
                                               std::int32_t inputChannelCount, bool useInput,
                                               const std::string& outputId,
                                               std::int32_t outputChannelCount, bool useOutput,
                                               std::int32_t sampleRate) {
    ensureBackend();
    if (!backend_) return "This standalone has no audio api";
    stopAudioStream();
    // The old stream is gone at this point, so its pending restart and events are dropped; left
    // set, they would make recoverAudio tear down the new stream.
    restartPending_ = false;
    streamErrorEvent_.store(false);
    formatChangedEvent_.store(false);
    streamResult_.reset();
    openedInputChannels_ = openedOutputChannels_ = 0;

    AudioSelection& s = selection_;
    s.inputDeviceId = inputId;
    s.outputDeviceId = outputId;
    s.inputChannelCount = std::max(inputChannelCount, 1);
    s.outputChannelCount = std::max(outputChannelCount, 1);
    const std::optional<AudioDeviceInfo> input =
        useInput ? findDevice(inputId, AudioDirection::Input) : std::nullopt;
    const std::optional<AudioDeviceInfo> output =
        useOutput ? findDevice(outputId, AudioDirection::Output) : std::nullopt;
    // A device that can't be found switches its direction off, and the open goes on with the other
    // one if there is one.
    s.useInput = input.has_value();
    s.useOutput = output.has_value();
    if (!s.useInput && !s.useOutput) return "No audio input or output device is available";

    AudioStreamConfig config;
    auto configure = [](const AudioDeviceInfo& device, std::uint32_t deviceChannels,
                        std::int32_t wantedFirst, std::int32_t wantedCount, std::string& id,
                        std::uint32_t& first, std::uint32_t& count) {
        id = device.id;
        // A first channel out of range falls back to 0, and the count is cut to what is left: on a
        // 2-channel device, first 1 with a wanted count of 2 opens one channel. Since the device
        // has at least one channel, the count doesn't reach 0.
        first = wantedFirst >= 0 && std::uint32_t(wantedFirst) < deviceChannels ? std::uint32_t(wantedFirst) : 0;
        count = std::min(deviceChannels - first, std::uint32_t(wantedCount));
    };
    if (output)
        configure(*output, output->outputChannels, s.outputFirstChannel, s.outputChannelCount,
                  config.outputDeviceId, config.outputFirstChannel, config.outputChannelCount);
    if (input)
        configure(*input, input->inputChannels, s.inputFirstChannel, s.inputChannelCount,
                  config.inputDeviceId, config.inputFirstChannel, config.inputChannelCount);
    // With both devices in use the output decides the rate. Reading the input otherwise is valid
    // because one of the two exists here.
    const std::uint32_t rate = chooseSampleRate(output ? *output : *input, sampleRate);
    config.sampleRate = rate != 0 ? rate : kFallbackSampleRate;
    config.bufferFrames = std::uint32_t(s.bufferSize > 0 ? s.bufferSize : kDefaultBufferSize);

    AudioStreamResult result;
    std::string error;
    if (!backend_->openStream(config, result, error))
        return error.empty() ? "Unable to open the audio stream" : error;
    // The backend may grant other values than requested, and the plug-in has to be activated with
    // the granted ones.
    if (result.bufferFrames != 0) s.bufferSize = std::int32_t(result.bufferFrames);
    s.sampleRate = std::int32_t(result.sampleRate != 0 ? result.sampleRate : config.sampleRate);
    // Leaves room for blocks larger than the nominal size: 256 frames give 512, unless the backend
    // reports a larger maximum, such as 1024.
    const std::uint32_t maxFrames =
        std::max(2 * std::uint32_t(std::max(s.bufferSize, 1)), result.maxBufferFrames);
    // Activation sits between opening and starting: it needs the opened stream's rate and size,
    // and has to be finished before startStream hands this host to the backend.
    if (!activatePlugin(s.sampleRate, 1, maxFrames)) {
        backend_->stopStream();
        return "The plugin failed to activate";
    }
    // Set before the start, so that they are in place when the backend begins to use this host.
    streamResult_ = result;
    openedOutputChannels_ = s.useOutput ? result.outputChannels : 0;
    openedInputChannels_ = s.useInput ? result.inputChannels : 0;
    if (!backend_->startStream(*this, error)) {
        openedInputChannels_ = openedOutputChannels_ = 0;
        backend_->stopStream();
        deactivatePlugin();
        return error.empty() ? "Unable to start the audio stream" : error;
    }
    return {};
}

void StandaloneHost::reportAudioError(const std::string& text) {
    if (audioErrorHandler_ && !text.empty()) audioErrorHandler_(text);
}

bool StandaloneHost::restartAudio(std::int32_t sampleRate) {
    if (!backend_) return false;
    const AudioSelection s = selection_;
    const bool useInput = s.useInput && hasInputPorts();
    const bool useOutput = s.useOutput && hasOutputPorts();
    // A missing device ends the restart before openAudio is reached. The open would switch that
    // direction off in selection_, and later attempts would then leave the device out even after
    // it came back.
    if ((useInput && !findDevice(s.inputDeviceId, AudioDirection::Input)) ||
        (useOutput && !findDevice(s.outputDeviceId, AudioDirection::Output)))
        return false;
    // While this is above 0, openAudio doesn't report its error, so a failed attempt stays silent.
    ++restartsInProgress_;
    openAudio(s.inputDeviceId, s.inputChannelCount, useInput, s.outputDeviceId,
              s.outputChannelCount, useOutput, sampleRate);
    --restartsInProgress_;
    return audioRunning();
}

// Only records what happened. Stopping and reopening is left to recoverAudio, so a stream isn't
// torn down from within its backend's own call.
void StandaloneHost::onBackendEvent(AudioBackendEvent event, const std::string& message) {
    switch (event) {
        case AudioBackendEvent::StreamError:
        case AudioBackendEvent::DeviceFormatChanged: {
            {
                // The message is stored before its flag is raised, so whoever sees the flag finds
                // the text.
                const std::lock_guard lock(eventMessageLock_);
                eventMessage_ = message;
            }
            (event == AudioBackendEvent::StreamError ? streamErrorEvent_ : formatChangedEvent_)
                .exchange(true);
            break;
        }
        case AudioBackendEvent::StreamStopped: streamStoppedEvent_.exchange(true); break;
        case AudioBackendEvent::DevicesChanged: devicesChangedEvent_.exchange(true); break;
    }
}

// After a stream failure: one error for the user, then new attempts 1, 2, 4, 8 and 16
// seconds apart, and at once whenever the device list changes.
void StandaloneHost::recoverAudio() {
    Clock& clock = platform_.clock;
    // Reading and clearing in one step handles an event once. Both flags are taken before the
    // test, so neither is left behind when both are set.
    const bool streamError = streamErrorEvent_.exchange(false);
    const bool formatChanged = formatChangedEvent_.exchange(false);
    if (streamError || formatChanged) {
        std::string message;
        {
            const std::lock_guard lock(eventMessageLock_);
            message = std::move(eventMessage_);
            eventMessage_.clear();
        }
        // Has to be read before deactivatePlugin below. If the plug-in wasn't active, nothing is
        // restarted and no error is reported.
        const bool wasActive = active_;
        stopAudioStream();
        deactivatePlugin();
        streamResult_.reset();
        openedInputChannels_ = openedOutputChannels_ = 0;
        lastError_ = message;
        retryCount_ = 0;
        nextRetry_ = clock.now() + 1s;
        restartPending_ = wasActive;
        if (formatChanged && wasActive && backend_) {
            backend_->rescanDevices();
            // The device now runs at another rate: follow it at once.
            std::int32_t rate = selection_.sampleRate;
            // Looks for a device whose current rate is no longer the selected one: with 48000
            // selected and the output now at 44100, the restart uses 44100. The output is checked
            // last, so it wins when both differ.
            for (const auto& [id, direction] :
                 {std::pair{selection_.inputDeviceId, AudioDirection::Input},
                  std::pair{selection_.outputDeviceId, AudioDirection::Output}}) {
                const std::optional<AudioDeviceInfo> device = findDevice(id, direction);
                if (device && device->currentRate != 0 &&
                    std::int32_t(device->currentRate) != selection_.sampleRate)
                    rate = std::int32_t(device->currentRate);
            }
            // The open clears restartPending_ itself, so the outcome is written afterwards; a
            // failed restart leaves it set for the retries below.
            restartPending_ = !restartAudio(rate);
        }
        // A format change that was followed successfully is not reported. For a stream error the
        // report comes here, before the first retry.
        if (restartPending_ && !message.empty()) reportAudioError(message);
    }

    const bool devicesChanged = devicesChangedEvent_.exchange(false);
    if (devicesChanged && backend_) backend_->rescanDevices();

    if (restartPending_ && backend_ && !backend_->isStreamRunning()) {
        bool attempt = true;
        // A change in the device list skips the waiting time and doesn't use up a counted retry,
        // so it can still bring audio back after all five are spent.
        if (!devicesChanged) {
            if (retryCount_ >= kCountedRetries || clock.now() < nextRetry_)
                attempt = false;
            else
                ++retryCount_;
        }
        if (attempt) {
            // The first wait of 1 second is set when the failure is handled. The attempts then
            // raise the count to 1, 2, 3 and 4, giving waits of 2, 4, 8 and 16 seconds. The limit
            // of 4 keeps the wait at 16 once the count is 5.
            nextRetry_ = clock.now() + std::chrono::seconds(1 << std::min(retryCount_, 4));
            restartPending_ = !restartAudio(selection_.sampleRate);
        }
    }

    // Called after any restart, so the handler sees the state that resulted from it.
    if (devicesChanged && devicesChangedHandler_) devicesChangedHandler_();
    applyPendingAudioRequest();
}

void StandaloneHost::applyPendingAudioRequest() {
    std::optional<AudioRequest> request;
    {
        // The lock covers just the swap, since applying may reopen the stream. A request stored in
        // the meantime is kept for the next call.
        const std::lock_guard lock(requestLock_);
        request.swap(pendingRequest_);
    }
    if (request) applyAudioRequest(*request);
}

// Tries the request as a whole: if the stream runs afterwards the selection is saved, otherwise
// the previous API is selected again and, if audio was running before, the previous stream is
// reopened.
void StandaloneHost::applyAudioRequest(const AudioRequest& request) {
    const AudioSelection previous = selection_;
    const bool wasRunning = backend_ && backend_->isStreamRunning();
    if (!request.keepApi) selectAudioApi(request.apiId);
    const bool apiChanged = selection_.apiId != previous.apiId;

    AudioSelection& s = selection_;
    const bool useOutput = request.useOutput && hasOutputPorts();
    const bool useInput = request.useInput && hasInputPorts();
    // An unused direction gets an empty id, for which findDevice returns nothing, so its channel
    // selection below stays as it was.
    const std::string outputId =
        useOutput ? resolveDevice(request.outputDeviceId, {}, AudioDirection::Output) : std::string();
    const std::string inputId =
        useInput ? resolveDevice(request.inputDeviceId, {}, AudioDirection::Input) : std::string();
    // The request's first channels are 0-based, the saved ones 1-based.
    if (const std::optional<AudioDeviceInfo> output = findDevice(outputId, AudioDirection::Output)) {
        const std::vector<ChannelChoice> choices = channelChoicesFor(*output, AudioDirection::Output);
        // A requested first channel of 2 becomes 3 and finds the entry starting at 2. One that
        // starts no entry, such as 1 among pairs, gets the first entry.
        const ChannelChoice* chosen = chooseChannels(choices, request.outputFirstChannel + 1);
        s.outputFirstChannel = std::int32_t(chosen->firstChannel);
        s.outputChannelCount = std::int32_t(chosen->count);
    }
    if (const std::optional<AudioDeviceInfo> input = findDevice(inputId, AudioDirection::Input)) {
        const std::vector<ChannelChoice> choices = channelChoicesFor(*input, AudioDirection::Input);
        const ChannelChoice* chosen = chooseChannels(choices, request.inputFirstChannel + 1);
        s.inputFirstChannel = std::int32_t(chosen->firstChannel);
        s.inputChannelCount = std::int32_t(chosen->count);
    }
    if (request.bufferSize > 0) s.bufferSize = request.bufferSize;

    openAudio(inputId, s.inputChannelCount, useInput, outputId, s.outputChannelCount, useOutput,
              request.sampleRate);
    // Settings are written only once the stream runs, so a request that fails doesn't replace the
    // saved ones. By now the selection holds the granted rate and buffer size.
    if (backend_ && backend_->isStreamRunning()) {
        storeRunningSelection();
        writeSettingsFile();
        return;
    }
    if (apiChanged) selectAudioApi(previous.apiId);
    if (wasRunning) {
        // The first channels and buffer size are not arguments of openAudio, which reads them from
        // selection_, so they have to be put back before the call.
        s.inputFirstChannel = previous.inputFirstChannel;
        s.outputFirstChannel = previous.outputFirstChannel;
        s.sampleRate = previous.sampleRate;
        s.bufferSize = previous.bufferSize;
        openAudio(previous.inputDeviceId, previous.inputChannelCount, previous.useInput,
                  previous.outputDeviceId, previous.outputChannelCount, previous.useOutput,
                  previous.sampleRate);
    }
}

void StandaloneHost::storeRunningSelection() {
    const AudioSelection& s = selection_;
    StandaloneSettings& saved = settings_;
    auto store = [&](bool used, const std::string& id, AudioDirection direction, std::int32_t first,
                     std::string& savedId, std::string& savedName, std::int32_t& savedFirst) {
        // An unused direction, or a device that has disappeared, is saved as empty id and name
        // with first channel 0, which stands for none. A used first channel of 2 is saved as 3.
        const std::optional<AudioDeviceInfo> device = used ? findDevice(id, direction) : std::nullopt;
        savedId = device ? device->id : std::string();
        savedName = device ? device->name : std::string();
        savedFirst = device ? first + 1 : 0;
    };
    store(s.useOutput, s.outputDeviceId, AudioDirection::Output, s.outputFirstChannel,
          saved.outputDeviceId, saved.outputDeviceName, saved.outputFirstChannel);
    store(s.useInput, s.inputDeviceId, AudioDirection::Input, s.inputFirstChannel,
          saved.inputDeviceId, saved.inputDeviceName, saved.inputFirstChannel);
    saved.audioOutputUsed = s.useOutput;
    saved.audioInputUsed = s.useInput;
    saved.sampleRate = s.sampleRate;
    // Holds the API's id, which applySavedAudioSettings passes back to selectAudioApi.
    saved.audioApiName = s.apiId;
    saved.bufferSize = s.bufferSize;
}

}  // namespace korvane::standalone
