/*
 * Holds the state behind an audio and MIDI settings window: the lists on offer, the chosen index
 * in each, and a content snapshot that publish() builds from them. open() fills the lists from the
 * host's current selection. An audio choice refills the lists that depend on it, goes through
 * apply() to open the stream at once, and is then published. MIDI marks are only remembered until
 * accept(), which opens the ports and writes the settings. cancel() returns to the saved audio
 * settings if a stream was opened or the API switched.
 */
#include "standalone/settings_dialog.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "standalone/named_lookup.h"

namespace korvane::standalone {
namespace {

constexpr std::int32_t kResetBufferSize = 256;
constexpr const char* kAppearanceNames[] = {"Auto", "Light", "Dark"};
constexpr const char* kDefaultIsMicrophoneText =
    "The default input is a microphone, which is opened only when chosen here.";
constexpr const char* kBluetoothText =
    "A Bluetooth microphone switches its device to telephone quality, for every application, "
    "while it is open.";

template <typename T>
int indexOf(const std::vector<T>& values, const T& value) {
    const auto found = std::find(values.begin(), values.end(), value);
    return found == values.end() ? -1 : int(found - values.begin());
}

int deviceIndex(const std::vector<AudioDeviceInfo>& devices, const std::string& id) {
    for (std::size_t i = 0; i < devices.size(); ++i)
        if (devices[i].id == id) return int(i);
    return -1;
}

// The entry starting at `first` (0-based), else the first entry; -1 for none.
int channelIndex(const std::vector<ChannelChoice>& choices, std::int32_t first) {
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (std::int64_t(choices[i].firstChannel) == first) return int(i);
    // Callers pass -1 as `first` to end up here on purpose, so that a newly chosen device starts
    // with its first channel entry.
    return choices.empty() ? -1 : 0;
}

// An index outside the items, including the -1 of a failed lookup, becomes -1 for no selection.
// The range is checked before the items are moved away.
ChoiceList choiceList(std::vector<std::string> items, int selected) {
    const bool inRange = selected >= 0 && std::size_t(selected) < items.size();
    return {std::move(items), inRange ? selected : -1, true};
}

std::vector<std::string> channelLabels(const std::vector<ChannelChoice>& choices) {
    std::vector<std::string> labels;
    for (const ChannelChoice& choice : choices) labels.push_back(choice.label);
    return labels;
}

std::vector<std::string> deviceNames(const std::vector<AudioDeviceInfo>& devices) {
    std::vector<std::string> names;
    for (const AudioDeviceInfo& device : devices) names.push_back(device.name);
    return names;
}

// Rows for the ports present, checked when open (or all of them with bind-all), then, unless
// bind-all is on, a checked row for each saved port that is not connected now.
std::vector<MidiPortRow> portRows(const std::vector<MidiPortInfo>& ports,
                                  const std::vector<std::string>& open, bool bindAll,
                                  const std::vector<std::string>& savedNames,
                                  const std::vector<SavedMidiPort>& savedPairs) {
    std::vector<MidiPortRow> rows;
    for (const MidiPortInfo& port : ports)
        rows.push_back({port.name, bindAll || indexOf(open, port.id) >= 0, port.id, true});
    if (bindAll) return rows;
    std::vector<SavedMidiPort> saved = savedPairs;
    // Settings that hold only names still work: the name then stands in for the id as well.
    if (saved.empty())
        for (const std::string& name : savedNames) saved.push_back({name, name});
    for (const SavedMidiPort& port : saved) {
        // Either the saved id or the saved name is enough, so a port that came back under another
        // id but the same name gets no second row. A row for a missing port is keyed by its name,
        // a connected one by its id.
        const bool present = findByIdOrName(ports, port.id) >= 0 || findByIdOrName(ports, port.name) >= 0;
        if (!present) rows.push_back({port.name + " (not connected)", true, port.name, false});
    }
    return rows;
}

// The user's check marks of an earlier fill, for the rows still there.
void keepChecks(std::vector<MidiPortRow>& rows, const std::vector<MidiPortRow>& before) {
    // Comparing `connected` as well as the key means that a port plugged in or removed since the
    // last fill takes its fresh mark and not the old one.
    for (MidiPortRow& row : rows)
        for (const MidiPortRow& old : before)
            if (old.key == row.key && old.connected == row.connected) row.checked = old.checked;
}

std::vector<std::string> checkedKeys(const std::vector<MidiPortRow>& rows) {
    std::vector<std::string> keys;
    for (const MidiPortRow& row : rows)
        if (row.checked) keys.push_back(row.key);
    return keys;
}

// Whether the rows ask for something else than the ports open now: another set of connected
// ports, or a saved port that is not connected to be forgotten.
bool differsFromOpen(const std::vector<MidiPortRow>& rows, const std::vector<std::string>& open) {
    // A missing port that is still checked makes no difference, since it stays saved and cannot be
    // opened now. Sets make order irrelevant: checked A, B against open B, A counts as equal.
    std::set<std::string> checked;
    for (const MidiPortRow& row : rows) {
        if (!row.connected && !row.checked) return true;
        if (row.connected && row.checked) checked.insert(row.key);
    }
    return checked != std::set<std::string>(open.begin(), open.end());
}

}  // namespace

// 256 frames at 48000 Hz give "256 (5.3 ms)". A rate of 0 would divide by zero, so only the frames
// are shown then.
std::string bufferSizeText(std::uint32_t frames, std::uint32_t sampleRate) {
    if (sampleRate == 0) return fmt::format("{}", frames);
    return fmt::format("{} ({:.1f} ms)", frames, frames * 1000.0 / sampleRate);
}

// A direction with 0 frames is left out: 480 in and 960 out at 48000 Hz give "Latency: in 10.0 ms,
// out 20.0 ms", and 0 in with 960 out gives "Latency: out 20.0 ms".
std::string latencyText(std::uint32_t inputFrames, std::uint32_t outputFrames, std::uint32_t sampleRate) {
    if (sampleRate == 0 || (inputFrames == 0 && outputFrames == 0)) return {};
    const auto milliseconds = [&](std::uint32_t frames) {
        return fmt::format("{:.1f} ms", frames * 1000.0 / sampleRate);
    };
    std::string text = "Latency: ";
    if (inputFrames != 0) text += "in " + milliseconds(inputFrames);
    if (outputFrames != 0) text += (inputFrames != 0 ? ", out " : "out ") + milliseconds(outputFrames);
    return text;
}

// Keeps a reference to the host, which must therefore outlive the dialog. The lists stay empty
// until open() fills them.
SettingsDialog::SettingsDialog(StandaloneHost& host, DebugOutput debugOutput)
    : host_(host), debugOutput_(std::move(debugOutput)) {}

// The pointer leads into outputs_, so it must not be kept across readDevices(), which clears and
// refills that list. The same holds for selectedInput() and inputs_.
const AudioDeviceInfo* SettingsDialog::selectedOutput() const {
    return outputIndex_ >= 0 ? &outputs_[std::size_t(outputIndex_)] : nullptr;
}

const AudioDeviceInfo* SettingsDialog::selectedInput() const {
    return inputIndex_ >= 0 ? &inputs_[std::size_t(inputIndex_)] : nullptr;
}

// An instrument without audio inputs never opens an input device, whatever is chosen: a
// microphone opened for nothing would show the system's recording indicator and switch a
// Bluetooth headset to telephone quality.
const AudioDeviceInfo* SettingsDialog::usedInput() const {
    return host_.hasInputPorts() ? selectedInput() : nullptr;
}

std::uint32_t SettingsDialog::selectedRate() const {
    return rateIndex_ >= 0 ? rates_[std::size_t(rateIndex_)] : 0;
}

std::int32_t SettingsDialog::selectedBufferSize() const {
    return bufferSizeIndex_ >= 0 ? std::int32_t(bufferSizes_[std::size_t(bufferSizeIndex_)]) : 0;
}

// The device indices refer to the lists replaced here, so callers have to select devices again
// right afterwards. A device with both directions is copied into both lists; without a backend
// both stay empty.
void SettingsDialog::readDevices() {
    apis_ = listAudioApis(host_.audioApis());
    apiIndex_ = -1;
    for (std::size_t i = 0; i < apis_.size(); ++i)
        if (apis_[i]->id == host_.selection().apiId) apiIndex_ = int(i);
    host_.ensureBackend();
    outputs_.clear();
    inputs_.clear();
    if (AudioBackend* backend = host_.audioBackend()) {
        for (const AudioDeviceInfo& device : backend->devices()) {
            if (device.outputChannels > 0) outputs_.push_back(device);
            if (device.inputChannels > 0) inputs_.push_back(device);
        }
    }
}

// An id that is not in the list, such as that of an unplugged device, gives -1 and so reads as no
// device selected.
void SettingsDialog::selectDevices(const std::string& outputId, const std::string& inputId, bool useInput) {
    outputIndex_ = deviceIndex(outputs_, outputId);
    inputIndex_ = useInput ? deviceIndex(inputs_, inputId) : -1;
}

// Reads the selected devices, so it has to run after they are set. The input side follows
// selectedInput() and not usedInput(), because accept() saves the channel choice even for a
// plug-in without audio inputs.
void SettingsDialog::fillChannels(std::int32_t outputFirst, std::int32_t inputFirst) {
    const AudioDeviceInfo* output = selectedOutput();
    const AudioDeviceInfo* input = selectedInput();
    outputChannels_ = output ? host_.channelChoicesFor(*output, AudioDirection::Output) : std::vector<ChannelChoice>{};
    inputChannels_ = input ? host_.channelChoicesFor(*input, AudioDirection::Input) : std::vector<ChannelChoice>{};
    outputChannelIndex_ = channelIndex(outputChannels_, outputFirst);
    inputChannelIndex_ = channelIndex(inputChannels_, inputFirst);
}

// With both directions in use the output decides the rate, and the input does so only when it is
// alone. If the resulting rate is not among the choices, nothing is selected and selectedRate()
// returns 0.
void SettingsDialog::fillRates(std::uint32_t wanted) {
    const AudioDeviceInfo* output = selectedOutput();
    const AudioDeviceInfo* input = usedInput();
    rates_ = sampleRateChoices(output, input);
    const AudioDeviceInfo* primary = output ? output : input;
    // The wanted rate when offered, else the rate the device would be opened at.
    const std::uint32_t rate = primary ? standalone::chooseSampleRate(*primary, std::int32_t(wanted)) : wanted;
    rateIndex_ = indexOf(rates_, rate);
}

// A wanted size that is not offered leaves nothing selected, and apply() then keeps the buffer
// size the host already has.
void SettingsDialog::fillBufferSizes(std::int32_t wanted) {
    bufferSizes_ = bufferSizeChoices({selectedOutput(), usedInput()});
    bufferSizeIndex_ = wanted > 0 ? indexOf(bufferSizes_, std::uint32_t(wanted)) : -1;
}

// Leaves the buffer sizes to the caller, because the wanted size differs: chooseApi() asks for the
// earlier one, resetToSystemDefault() for 256.
void SettingsDialog::selectDefaults() {
    AudioBackend* backend = host_.audioBackend();
    const std::string outputId = backend ? backend->defaultOutputId() : std::string();
    const std::string inputId = backend ? backend->defaultInputId() : std::string();
    const int input = deviceIndex(inputs_, inputId);
    const bool microphone = input >= 0 && inputs_[std::size_t(input)].isMicrophone;
    // The input is left unselected when the default is a microphone, so neither a reset nor a
    // switch of API starts recording from one unasked.
    selectDevices(outputId, inputId, !microphone);
    fillChannels(-1, -1);
    const AudioDeviceInfo* output = selectedOutput();
    fillRates(output ? standalone::chooseSampleRate(*output, 0) : 0);
}

// The order matters: the selected indices are looked up in the lists readDevices() has just built,
// and the channels, rates and buffer sizes are worked out from the selected devices.
void SettingsDialog::fill(bool keepMidiChecks) {
    readDevices();
    const AudioSelection& s = host_.selection();
    selectDevices(s.outputDeviceId, s.inputDeviceId, s.useInput);
    fillChannels(s.outputFirstChannel, s.inputFirstChannel);
    // A negative rate is turned into 0 first, as the cast would otherwise make it a huge unsigned
    // number.
    fillRates(std::uint32_t(std::max(s.sampleRate, 0)));
    fillBufferSizes(s.bufferSize);
    appearances_.clear();
    // Appearance n is offered when bit n of the mask is set; a mask of 5 would give Auto and Dark.
    for (std::int32_t value = 0; value < 3; ++value)
        if ((kSupportedAppearances & (1u << value)) != 0) appearances_.push_back(Appearance(value));
    virtualInput_ = host_.virtualMidiInputOn();
    virtualOutput_ = host_.virtualMidiOutputOn();
    fillMidi(keepMidiChecks);
    publish();
}

void SettingsDialog::fillMidi(bool keepUserChecks) {
    MidiBackend* midi = host_.midiBackend();
    const StandaloneSettings& saved = host_.settings();
    std::vector<MidiPortRow> inputs =
        portRows(midi ? midi->inputPorts() : std::vector<MidiPortInfo>{}, host_.openMidiInputIds(),
                 saved.midiBindAllPorts, saved.midiPorts, saved.midiPortIds);
    std::vector<MidiPortRow> outputs =
        portRows(midi ? midi->outputPorts() : std::vector<MidiPortInfo>{}, host_.openMidiOutputIds(), false,
                 saved.midiOutputPorts, saved.midiOutputPortIds);
    // The old rows are read for their marks here, so the members may be replaced only after this
    // step.
    if (keepUserChecks) {
        keepChecks(inputs, midiInputs_);
        keepChecks(outputs, midiOutputs_);
    }
    midiInputs_ = std::move(inputs);
    midiOutputs_ = std::move(outputs);
}

void SettingsDialog::open() {
    accepted_ = applied_ = apiSwitched_ = busy_ = false;
    // chooseAppearance() takes effect at once, so the earlier value is needed for cancel() to put
    // back.
    appearanceAtOpen_ = host_.appearance();
    fill(false);
}

// Unlike open(), this leaves alone the flags and the remembered appearance that cancel() relies
// on, and keeps the marks set on MIDI ports.
void SettingsDialog::refill() { fill(true); }

// Spares apply() from reopening a stream that already runs as chosen, and lets publish() show a
// latency only when it belongs to the choices on screen. After a switch of API the answer stays
// false until an open has succeeded or the saved settings were reloaded.
bool SettingsDialog::runningAsSelected() const {
    const AudioSelection& s = host_.selection();
    if (apiSwitched_ || !host_.audioRunning()) return false;
    if (std::int32_t(selectedRate()) != s.sampleRate) return false;
    if (bufferSizeIndex_ >= 0 && selectedBufferSize() != s.bufferSize) return false;
    // A plug-in without output ports counts as using no output, in line with the hasOutputPorts()
    // that apply() passes to openAudio().
    const AudioDeviceInfo* output = host_.hasOutputPorts() ? selectedOutput() : nullptr;
    const AudioDeviceInfo* input = usedInput();
    if ((output != nullptr) != s.useOutput || (input != nullptr) != s.useInput) return false;
    // An index of -1 counts as the same, since apply() leaves the host's channels unchanged in
    // that case. Otherwise first channel and count must both match: one channel from 0 is not the
    // pair from 0.
    const auto sameChannels = [](const std::vector<ChannelChoice>& choices, int index, std::int32_t first,
                                 std::int32_t count) {
        return index < 0 || (std::int32_t(choices[std::size_t(index)].firstChannel) == first &&
                             std::int32_t(choices[std::size_t(index)].count) == count);
    };
    if (output && (output->id != s.outputDeviceId ||
                   !sameChannels(outputChannels_, outputChannelIndex_, s.outputFirstChannel, s.outputChannelCount)))
        return false;
    if (input && (input->id != s.inputDeviceId ||
                  !sameChannels(inputChannels_, inputChannelIndex_, s.inputFirstChannel, s.inputChannelCount)))
        return false;
    return true;
}

// Opens the stream as selected. True also covers the cases with nothing to do: no output chosen,
// the control panel showing, or the stream already running this way. False means that the open
// failed and the earlier audio was asked for again.
bool SettingsDialog::apply() {
    const AudioDeviceInfo* output = selectedOutput();
    if (output == nullptr || busy_) return true;
    if (runningAsSelected()) return true;
    const AudioDeviceInfo* input = usedInput();
    AudioSelection& s = host_.selection();
    // `s` refers to the host's own selection, so this copy must be taken before the fields below
    // change; a failed open is rolled back from it.
    const AudioSelection previous = s;
    const bool ranBefore = host_.audioRunning();
    // The buffer size and first channels are not arguments of openAudio(), so they are set on the
    // host's selection before the call and have to be put back by hand if it fails.
    if (bufferSizeIndex_ >= 0) s.bufferSize = selectedBufferSize();
    if (outputChannelIndex_ >= 0) {
        s.outputFirstChannel = std::int32_t(outputChannels_[std::size_t(outputChannelIndex_)].firstChannel);
        s.outputChannelCount = std::int32_t(outputChannels_[std::size_t(outputChannelIndex_)].count);
    }
    if (input != nullptr && inputChannelIndex_ >= 0) {
        s.inputFirstChannel = std::int32_t(inputChannels_[std::size_t(inputChannelIndex_)].firstChannel);
        s.inputChannelCount = std::int32_t(inputChannels_[std::size_t(inputChannelIndex_)].count);
    }
    if (host_.openAudio(input ? input->id : std::string(), s.inputChannelCount, input != nullptr, output->id,
                        s.outputChannelCount, host_.hasOutputPorts(), std::int32_t(selectedRate()))) {
        // From here on cancel() has a stream to undo, so it will reload the saved settings and
        // reopen audio.
        applied_ = true;
        apiSwitched_ = false;
        // The stream may run at another rate or block size than asked for; show what runs.
        fillRates(std::uint32_t(std::max(s.sampleRate, 0)));
        fillBufferSizes(s.bufferSize);
        return true;
    }
    s.bufferSize = previous.bufferSize;
    s.outputFirstChannel = previous.outputFirstChannel;
    s.outputChannelCount = previous.outputChannelCount;
    s.inputFirstChannel = previous.inputFirstChannel;
    s.inputChannelCount = previous.inputChannelCount;
    // `previous` was copied after selectAudioApi() had run, so it cannot lead back to the earlier
    // API. The saved settings are loaded and opened instead.
    if (apiSwitched_) {
        host_.applySavedAudioSettings();
        host_.openSelectedAudio();
        applied_ = apiSwitched_ = false;
    } else if (ranBefore) {
        host_.openAudio(previous.inputDeviceId, previous.inputChannelCount, previous.useInput,
                        previous.outputDeviceId, previous.outputChannelCount, previous.useOutput,
                        previous.sampleRate);
    }
    // Shows the restored selection while keeping the user's MIDI marks. `output` and `input` point
    // into lists that this call rebuilds and must not be used after it.
    fill(true);
    return false;
}

void SettingsDialog::chooseApi(int index) {
    if (index < 0 || std::size_t(index) >= apis_.size()) return;
    host_.selectAudioApi(apis_[std::size_t(index)]->id);
    // Has to be set before apply(), which would otherwise take a stream that still runs for the
    // wanted one, and would roll a failed open back to the wrong state.
    apiSwitched_ = true;
    const std::int32_t bufferSize = selectedBufferSize();
    readDevices();
    selectDefaults();
    fillBufferSizes(bufferSize);
    apply();
    publish();
}

void SettingsDialog::chooseOutput(int index) {
    if (index < 0 || std::size_t(index) >= outputs_.size()) return;
    // Rate and size are read as values because the lists behind their indices are about to be
    // rebuilt: 48000 may sit at index 1 for one device and at index 3 for the next.
    const std::uint32_t rate = selectedRate();
    const std::int32_t bufferSize = selectedBufferSize();
    outputIndex_ = index;
    fillChannels(-1, -1);
    fillRates(rate);
    fillBufferSizes(bufferSize);
    apply();
    publish();
}

// Item 0 is the no-input entry that publish() puts in front of the devices, so index 3 means
// inputs_[2] and index 0 gives -1. For the same reason an index equal to inputs_.size() is still
// valid.
void SettingsDialog::chooseInput(int index) {
    if (index < 0 || std::size_t(index) > inputs_.size()) return;
    const std::uint32_t rate = selectedRate();
    const std::int32_t bufferSize = selectedBufferSize();
    inputIndex_ = index - 1;
    fillChannels(-1, -1);
    fillRates(rate);
    fillBufferSizes(bufferSize);
    apply();
    publish();
}

void SettingsDialog::chooseOutputChannels(int index) {
    if (index < 0 || std::size_t(index) >= outputChannels_.size()) return;
    outputChannelIndex_ = index;
    // The result can be ignored here: after a failure apply() has already refilled the lists from
    // the host, so publish() shows the restored state and not the failed choice.
    apply();
    publish();
}

void SettingsDialog::chooseInputChannels(int index) {
    if (index < 0 || std::size_t(index) >= inputChannels_.size()) return;
    inputChannelIndex_ = index;
    apply();
    publish();
}

// The buffer size labels change along with the rate when publish() rebuilds them: 256 frames are
// 5.3 ms at 48000 Hz and 5.8 ms at 44100 Hz.
void SettingsDialog::chooseSampleRate(int index) {
    if (index < 0 || std::size_t(index) >= rates_.size()) return;
    rateIndex_ = index;
    apply();
    publish();
}

void SettingsDialog::chooseBufferSize(int index) {
    if (index < 0 || std::size_t(index) >= bufferSizes_.size()) return;
    bufferSizeIndex_ = index;
    apply();
    publish();
}

void SettingsDialog::resetToSystemDefault() {
    selectDefaults();
    fillBufferSizes(kResetBufferSize);
    apply();
    publish();
}

// The index counts the offered entries and is not the appearance value itself: if only Light and
// Dark were offered, item 0 would be Light.
void SettingsDialog::chooseAppearance(int index) {
    if (index < 0 || std::size_t(index) >= appearances_.size()) return;
    host_.setAppearance(appearances_[std::size_t(index)], false);
    publish();
}

// Only the mark changes. Ports are opened in accept(), so cancel() has no MIDI change to undo.
void SettingsDialog::setMidiInputChecked(int row, bool checked) {
    if (row < 0 || std::size_t(row) >= midiInputs_.size()) return;
    midiInputs_[std::size_t(row)].checked = checked;
    publish();
}

void SettingsDialog::setMidiOutputChecked(int row, bool checked) {
    if (row < 0 || std::size_t(row) >= midiOutputs_.size()) return;
    midiOutputs_[std::size_t(row)].checked = checked;
    publish();
}

void SettingsDialog::setVirtualInputChecked(bool checked) {
    virtualInput_ = checked;
    publish();
}

void SettingsDialog::setVirtualOutputChecked(bool checked) {
    virtualOutput_ = checked;
    publish();
}

void SettingsDialog::showControlPanel() {
    // Pending choices are applied first, so that the panel belongs to the selected device. apply()
    // also returns true when no output is chosen, which is why audioRunning() is tested too.
    if (!apply() || !host_.audioRunning()) {
        publish();
        return;
    }
    AudioBackend* backend = host_.audioBackend();
    if (backend != nullptr && backend->hasControlPanel()) {
        // While this is set, apply() does nothing and accept() refuses, in case window events are
        // handled before the panel call returns. It is published before the call so that OK is
        // disabled in the meantime, and the last publish() enables it again.
        busy_ = true;
        publish();
        backend->showControlPanel();
        busy_ = false;
    } else if (debugOutput_) {
        debugOutput_(kNoControlPanelText);
    }
    publish();
}

// The stream is brought in line with the choices before any setting is written, so a failed open
// returns false with the saved choices not yet touched by the code below.
bool SettingsDialog::accept(const WindowRect& mainWindow) {
    if (busy_) return false;
    if (!apply()) {
        publish();
        return false;
    }
    StandaloneSettings& saved = host_.settings();
    const AudioDeviceInfo* output = selectedOutput();
    // The selected input is stored and not usedInput(), so the choice is remembered even when the
    // plug-in has no audio inputs and the device was not opened.
    const AudioDeviceInfo* input = selectedInput();
    saved.outputDeviceId = output ? output->id : std::string();
    saved.outputDeviceName = output ? output->name : std::string();
    saved.inputDeviceId = input ? input->id : std::string();
    saved.inputDeviceName = input ? input->name : std::string();
    saved.audioOutputUsed = output != nullptr;
    saved.audioInputUsed = input != nullptr;
    // Stored 1-based, with 0 for no choice: a pair starting at 0-based channel 2 is saved as 3.
    saved.outputFirstChannel =
        output && outputChannelIndex_ >= 0 ? std::int32_t(outputChannels_[std::size_t(outputChannelIndex_)].firstChannel) + 1 : 0;
    saved.inputFirstChannel =
        input && inputChannelIndex_ >= 0 ? std::int32_t(inputChannels_[std::size_t(inputChannelIndex_)].firstChannel) + 1 : 0;
    saved.sampleRate = std::int32_t(selectedRate());

    // content_ tells which sections were on screen. Hidden ones are skipped, so rows the user
    // could not see do not replace saved ports, and ports already open as marked are not reopened.
    if (content_.midiInputsShown && differsFromOpen(midiInputs_, host_.openMidiInputIds())) {
        const std::vector<std::string> wanted = checkedKeys(midiInputs_);
        host_.recordMidiSelection(false, wanted);
        host_.openMidiInputs(wanted, false);
    }
    if (content_.midiOutputsShown && differsFromOpen(midiOutputs_, host_.openMidiOutputIds())) {
        const std::vector<std::string> wanted = checkedKeys(midiOutputs_);
        host_.recordMidiSelection(true, wanted);
        host_.openMidiOutputs(wanted);
    }
    if (content_.virtualInputShown && virtualInput_ != host_.virtualMidiInputOn()) {
        saved.midiVirtualInput = virtualInput_;
        host_.setVirtualMidiInput(virtualInput_);
    }
    if (content_.virtualOutputShown && virtualOutput_ != host_.virtualMidiOutputOn()) {
        saved.midiVirtualOutput = virtualOutput_;
        host_.setVirtualMidiOutput(virtualOutput_);
    }
    // An appearance picked by the plug-in is not the user's choice and is kept out of the
    // settings.
    if (!host_.appearanceChosenByPlugin()) saved.screenAppearance = host_.appearance();
    // A failed write is only reported. Audio and MIDI have been changed by now, so the dialog
    // still counts as accepted.
    if (!host_.storeWindowSettings(mainWindow) && debugOutput_) debugOutput_(kSettingsWriteFailedText);
    accepted_ = true;
    publish();
    return true;
}

void SettingsDialog::cancel() {
    if (!accepted_) host_.setAppearance(appearanceAtOpen_, false);
    // If no stream was opened and no API switched, audio keeps running without interruption.
    // Clearing the flags first makes a second call leave audio alone.
    if (apiSwitched_ || applied_) {
        apiSwitched_ = applied_ = false;
        host_.applySavedAudioSettings();
        host_.openSelectedAudio();
    }
    publish();
}

// Builds the whole snapshot in a local and moves it into content_ in one step at the end. Methods
// that change a choice must call this, both for the window and for accept(), which reads the shown
// flags from it.
void SettingsDialog::publish() {
    SettingsDialogContent c;
    const Plugin* plugin = host_.plugin();
    const clap_plugin_descriptor_t* descriptor = plugin ? plugin->clapPlugin().desc : nullptr;
    const bool named = descriptor != nullptr && descriptor->name != nullptr && *descriptor->name != '\0';
    c.heading = std::string("Audio/MIDI Setup for ") + (named ? descriptor->name : "Korvane");

    std::vector<std::string> apiNames;
    for (const AudioApiEntry* api : apis_) apiNames.push_back(api->name);
    c.apiShown = apis_.size() >= 2;
    c.api = choiceList(std::move(apiNames), apiIndex_);
    c.output = choiceList(deviceNames(outputs_), outputIndex_);
    c.outputChannels = choiceList(channelLabels(outputChannels_), outputChannelIndex_);
    c.outputChannels.enabled = outputChannels_.size() >= 2;
    std::vector<std::string> inputNames = deviceNames(inputs_);
    inputNames.insert(inputNames.begin(), kNoInputText);
    // The shift by one accounts for the no-input entry, so an inputIndex_ of -1 selects item 0.
    c.input = choiceList(std::move(inputNames), inputIndex_ + 1);

    const AudioDeviceInfo* input = selectedInput();
    const AudioPortLayout& ports = host_.audioPortLayout();
    const bool monoInput = host_.hasInputPorts() && ports.mainInputPort < ports.inputChannels.size() &&
                           ports.inputChannels[ports.mainInputPort] == 1;
    c.inputChannelsShown = input != nullptr && host_.hasInputPorts();
    c.inputChannelsLabel = monoInput ? "Input Channel:" : "Input Channels:";
    c.inputChannels = choiceList(channelLabels(inputChannels_), inputChannelIndex_);
    c.inputChannels.enabled = inputChannels_.size() >= 2;

    AudioBackend* backend = host_.audioBackend();
    const int defaultInput = backend ? deviceIndex(inputs_, backend->defaultInputId()) : -1;
    // The first note explains why no input is selected, the second warns about the one that is, so
    // at most one of them applies.
    if (input == nullptr && host_.hasInputPorts() && defaultInput >= 0 &&
        inputs_[std::size_t(defaultInput)].isMicrophone) {
        c.microphoneNote = MicrophoneNote::DefaultIsMicrophone;
        c.microphoneNoteText = kDefaultIsMicrophoneText;
    } else if (input != nullptr && input->isBluetooth) {
        c.microphoneNote = MicrophoneNote::Bluetooth;
        c.microphoneNoteText = kBluetoothText;
    }

    std::vector<std::string> rateItems;
    for (const std::uint32_t rate : rates_) rateItems.push_back(std::to_string(rate));
    c.sampleRate = choiceList(std::move(rateItems), rateIndex_);
    // An empty list counts as a conflict only with two devices in use; one device alone has no
    // other to agree with.
    c.noCommonRate = rates_.empty() && selectedOutput() != nullptr && usedInput() != nullptr;
    std::vector<std::string> sizeItems;
    for (const std::uint32_t size : bufferSizes_) sizeItems.push_back(bufferSizeText(size, selectedRate()));
    c.bufferSize = choiceList(std::move(sizeItems), bufferSizeIndex_);

    const std::optional<AudioStreamResult>& stream = host_.streamResult();
    // Shown only while the stream runs as selected. A direction that was not opened is passed as
    // 0, which makes latencyText() leave it out.
    if (stream && runningAsSelected())
        c.latency = latencyText(host_.openedInputChannels() > 0 ? stream->inputLatencyFrames : 0,
                                host_.openedOutputChannels() > 0 ? stream->outputLatencyFrames : 0,
                                std::uint32_t(std::max(host_.selection().sampleRate, 0)));

    c.controlPanelShown = backend != nullptr && backend->hasControlPanel();
    c.controlPanelEnabled = selectedOutput() != nullptr;

    const NotePortFlags& notes = host_.notePortFlags();
    MidiBackend* midi = host_.midiBackend();
    const bool virtualPorts = midi != nullptr && midi->supportsVirtualPorts();
    c.takesOrSendsNotes = notes.inputAcceptsMidi || notes.inputAcceptsClap || notes.hasNoteOutput;
    c.midiInputsShown = notes.inputAcceptsMidi || notes.inputAcceptsClap;
    c.midiInputs = midiInputs_;
    c.virtualInputShown = c.midiInputsShown && virtualPorts;
    c.virtualInputChecked = virtualInput_;
    c.virtualInputLabel = "Virtual input \xE2\x80\x9C" + host_.virtualPortName(" Virtual In") + "\xE2\x80\x9D";
    c.midiOutputsShown = notes.hasNoteOutput;
    c.midiOutputs = midiOutputs_;
    c.virtualOutputShown = c.midiOutputsShown && virtualPorts;
    c.virtualOutputChecked = virtualOutput_;
    c.virtualOutputLabel = "Virtual output \xE2\x80\x9C" + host_.virtualPortName(" Virtual Out") + "\xE2\x80\x9D";

    std::vector<std::string> appearanceNames;
    for (const Appearance value : appearances_) appearanceNames.push_back(kAppearanceNames[std::size_t(value)]);
    c.appearanceShown = appearances_.size() >= 2 && !host_.appearanceChosenByPlugin();
    // If the current appearance is not among those offered, the lookup gives -1 and no item is
    // selected.
    c.appearance = choiceList(std::move(appearanceNames), indexOf(appearances_, host_.appearance()));
    c.okEnabled = !busy_;
    content_ = std::move(c);
}

}  // namespace korvane::standalone
