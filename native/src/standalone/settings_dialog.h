#pragma once

// What the Audio/MIDI settings window shows and does, apart from drawing it: the lists behind
// its drop-downs, which rows it shows, the notes and the latency line, the MIDI port rows, and
// what a choice does to the host. Audio choices are applied to the running stream at once; OK
// stores the window's choices in the settings file, Cancel returns to what the file holds.
// The Windows window (win32/settings_window.h) shows `content()` and passes the user's
// actions in. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "standalone/audio_choices.h"
#include "standalone/platform.h"
#include "standalone/standalone_host.h"

namespace korvane::standalone {

// One drop-down list: its items, the selected one (-1: none), whether it can be used.
struct ChoiceList {
    std::vector<std::string> items;
    int selected = -1;
    bool enabled = true;
    bool operator==(const ChoiceList&) const = default;
};

// One row of a MIDI list.
struct MidiPortRow {
    std::string label;
    bool checked = false;
    // The port's id; for a saved port that is not connected, the saved text it was chosen by.
    std::string key;
    bool connected = true;
    bool operator==(const MidiPortRow&) const = default;
};

enum class MicrophoneNote { None, DefaultIsMicrophone, Bluetooth };

struct SettingsDialogContent {
    std::string heading;
    bool apiShown = false;
    ChoiceList api;
    ChoiceList output;
    ChoiceList outputChannels;
    ChoiceList input;  // "No Input" first
    bool inputChannelsShown = false;
    std::string inputChannelsLabel;  // "Input Channels:", or "Input Channel:" for a mono port
    ChoiceList inputChannels;
    MicrophoneNote microphoneNote = MicrophoneNote::None;
    std::string microphoneNoteText;
    ChoiceList sampleRate;
    ChoiceList bufferSize;
    bool noCommonRate = false;  // shows "These devices have no sample rate in common."
    std::string latency;        // empty: hidden
    bool controlPanelShown = false;
    bool controlPanelEnabled = false;
    bool takesOrSendsNotes = false;
    bool midiInputsShown = false;
    std::vector<MidiPortRow> midiInputs;
    bool virtualInputShown = false;
    bool virtualInputChecked = false;
    std::string virtualInputLabel;
    bool midiOutputsShown = false;
    std::vector<MidiPortRow> midiOutputs;
    bool virtualOutputShown = false;
    bool virtualOutputChecked = false;
    std::string virtualOutputLabel;
    bool appearanceShown = false;
    ChoiceList appearance;
    bool okEnabled = true;
};

inline constexpr const char* kNoInputText = "No Input";
inline constexpr const char* kNoCommonRateText = "These devices have no sample rate in common.";
inline constexpr const char* kNoMidiInputsText = " No MIDI inputs found";
inline constexpr const char* kNoMidiOutputsText = " No MIDI outputs found";
inline constexpr const char* kSettingsWriteFailedText =
    "Unable to save the audio settings; the next launch will not have them\n";
inline constexpr const char* kNoControlPanelText = "The audio driver has no control panel to show\n";

// The appearance values the window offers: bit n for value n (auto, light, dark).
inline constexpr std::uint32_t kSupportedAppearances = 7;

// A buffer-size item: "256 (5.3 ms)" at a known rate, "256" without one.
std::string bufferSizeText(std::uint32_t frames, std::uint32_t sampleRate);
// "Latency: in 5.3 ms, out 10.7 ms"; a zero latency leaves its part out; empty when both are.
std::string latencyText(std::uint32_t inputFrames, std::uint32_t outputFrames, std::uint32_t sampleRate);

class SettingsDialog {
public:
    SettingsDialog(StandaloneHost& host, DebugOutput debugOutput);

    const SettingsDialogContent& content() const { return content_; }

    // The window is being shown: a fresh fill from the host.
    void open();
    // Devices changed, or audio started or stopped: filled again from the host, keeping the
    // check marks the user gave to MIDI rows that are still there.
    void refill();

    void chooseApi(int index);
    void chooseOutput(int index);
    void chooseInput(int index);
    void chooseOutputChannels(int index);
    void chooseInputChannels(int index);
    void chooseSampleRate(int index);
    void chooseBufferSize(int index);
    void resetToSystemDefault();
    void chooseAppearance(int index);
    void setMidiInputChecked(int row, bool checked);
    void setMidiOutputChecked(int row, bool checked);
    void setVirtualInputChecked(bool checked);
    void setVirtualOutputChecked(bool checked);
    void showControlPanel();

    // OK: true when the window closes (the choices applied and stored). `mainWindow` is the
    // main window's remembered rectangle, stored with the settings.
    bool accept(const WindowRect& mainWindow);
    // Cancel, the close box, or the menu item while shown: back to what the settings hold.
    void cancel();
    bool accepted() const { return accepted_; }

private:
    const AudioDeviceInfo* selectedOutput() const;
    const AudioDeviceInfo* selectedInput() const;
    // The input device, when it would be opened: the plug-in takes audio in.
    const AudioDeviceInfo* usedInput() const;
    std::uint32_t selectedRate() const;
    std::int32_t selectedBufferSize() const;

    void readDevices();
    void selectDevices(const std::string& outputId, const std::string& inputId, bool useInput);
    void fillChannels(std::int32_t outputFirst, std::int32_t inputFirst);
    void fillRates(std::uint32_t wanted);
    void fillBufferSizes(std::int32_t wanted);
    void selectDefaults();
    void fill(bool keepMidiChecks);
    void fillMidi(bool keepUserChecks);
    bool apply();
    bool runningAsSelected() const;
    void publish();

    StandaloneHost& host_;
    DebugOutput debugOutput_;
    SettingsDialogContent content_;

    std::vector<const AudioApiEntry*> apis_;
    int apiIndex_ = -1;
    std::vector<AudioDeviceInfo> outputs_;
    std::vector<AudioDeviceInfo> inputs_;  // behind "No Input"
    int outputIndex_ = -1;
    int inputIndex_ = -1;  // -1: "No Input"
    std::vector<ChannelChoice> outputChannels_;
    std::vector<ChannelChoice> inputChannels_;
    int outputChannelIndex_ = -1;
    int inputChannelIndex_ = -1;
    std::vector<std::uint32_t> rates_;
    int rateIndex_ = -1;
    std::vector<std::uint32_t> bufferSizes_;
    int bufferSizeIndex_ = -1;
    std::vector<Appearance> appearances_;
    std::vector<MidiPortRow> midiInputs_;
    std::vector<MidiPortRow> midiOutputs_;
    bool virtualInput_ = false;
    bool virtualOutput_ = false;

    bool apiSwitched_ = false;
    bool applied_ = false;
    bool accepted_ = false;
    bool busy_ = false;
    Appearance appearanceAtOpen_ = Appearance::Auto;
};

}  // namespace korvane::standalone
