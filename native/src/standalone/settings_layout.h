#pragma once

// Where every control of the Audio/MIDI settings window goes, from what the window measured
// of its fonts and controls at its DPI. Rows that are not shown take no space.

#include <array>
#include <cstdint>
#include <optional>

namespace korvane::standalone {

struct LayoutRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const LayoutRect&) const = default;
};

enum class SettingsItem : std::uint8_t {
    Heading,
    HeadingSeparator,
    ApiLabel,
    Api,
    OutputLabel,
    Output,
    OutputChannelsLabel,
    OutputChannels,
    InputLabel,
    Input,
    InputChannelsLabel,
    InputChannels,
    MicrophoneNote,
    SampleRateLabel,
    SampleRate,
    BufferSizeLabel,
    BufferSize,
    Latency,
    Reset,
    ControlPanel,
    RateNotice,
    MidiSeparator,
    MidiInputsLabel,
    MidiInputs,
    NoMidiInputs,
    VirtualInput,
    VirtualInputLabel,
    MidiOutputsLabel,
    MidiOutputs,
    NoMidiOutputs,
    VirtualOutput,
    VirtualOutputLabel,
    AppearanceSeparator,
    AppearanceLabel,
    Appearance,
    Ok,
    Cancel,
    Count,
};

// A design length in pixels at the window's scale (DPI / 96), rounded half away from zero.
int scaledLength(double designLength, double scale);

struct MidiListMetrics {
    bool shown = false;
    int itemCount = 0;
    int itemHeight = 0;  // of the first item; 0 when it could not be read
};

// What the window measured, and which rows it shows.
struct SettingsLayoutInput {
    double scale = 1.0;
    int lineHeight = 0;       // T: one line of the dialog font
    int labelWidth = 0;       // L: the widest label shown
    int edge = 0;             // E: the system's edge height
    int checkSize = 0;        // K: the system's menu check size
    int dropDownHeight = 0;   // h: a drop-down list's closed height
    int headingHeight = 0;    // the heading's text in the heading font
    int microphoneNoteHeight = 0;  // its text wrapped to the full control width; 0: hidden
    int rateNoticeHeight = 0;      // likewise
    bool apiRow = false;
    bool inputChannelsRow = false;
    bool controlPanelButton = false;
    // Text widths of the buttons' captions.
    int resetTextWidth = 0;
    int controlPanelTextWidth = 0;
    int okTextWidth = 0;
    int cancelTextWidth = 0;
    bool takesOrSendsNotes = false;
    MidiListMetrics midiInputs;
    bool virtualInputRow = false;
    MidiListMetrics midiOutputs;
    bool virtualOutputRow = false;
    bool appearanceRow = false;
};

struct SettingsLayout {
    // Client coordinates; nothing for an item that is not placed.
    std::array<std::optional<LayoutRect>, std::size_t(SettingsItem::Count)> items{};
    int dropDownListHeight = 0;  // the height a drop-down list is given, its list included
    int clientWidth = 0;
    int clientHeight = 0;

    const std::optional<LayoutRect>& operator[](SettingsItem item) const {
        return items[std::size_t(item)];
    }
};

SettingsLayout layOutSettings(const SettingsLayoutInput& input);

}  // namespace korvane::standalone
