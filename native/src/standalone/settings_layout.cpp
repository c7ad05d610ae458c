/*
 * Computes the rectangles of the settings window's controls in one pass from top to bottom. The
 * local row helpers share a running y: they place their items there and move it past them, so the
 * order of the calls is the order on screen. A hidden row makes no call or returns early, which
 * leaves its items empty and y unchanged. Measured sizes are used as they come, while fixed design
 * lengths go through the scale.
 */
#include "standalone/settings_layout.h"

#include <algorithm>
#include <cmath>

namespace korvane::standalone {

int scaledLength(double designLength, double scale) { return int(std::lround(designLength * scale)); }

SettingsLayout layOutSettings(const SettingsLayoutInput& in) {
    SettingsLayout layout;
    const auto R = [&](double v) { return scaledLength(v, in.scale); };
    const int T = in.lineHeight;
    const int left = R(20);
    const int gap = R(8);
    // C is the left edge of the control column and X its right edge. At scale 1 with labels 100
    // wide, C is 20 + 8 + 100 = 128 and X is 448.
    const int C = left + gap + in.labelWidth;
    const int W = R(320);
    const int X = C + W;
    const int narrow = R(120);
    const int h = in.dropDownHeight;
    layout.dropDownListHeight = R(300);
    auto place = [&](SettingsItem item, int x, int y, int width, int height) {
        layout.items[std::size_t(item)] = LayoutRect{x, y, width, height};
    };

    int y = R(16);
    place(SettingsItem::Heading, left, y, X - left, in.headingHeight);
    y += in.headingHeight + gap;
    // At a scale below 0.5 the length would round to 0 and the line would vanish.
    const int lineThickness = std::max(1, R(1));
    place(SettingsItem::HeadingSeparator, left, y, X - left, lineThickness);
    y += R(16);

    // A label beside a drop-down list, centred on the list's closed height.
    auto dropDownRow = [&](SettingsItem label, SettingsItem list, int width) {
        place(list, C, y, width, h);
        place(label, left, y + h / 2 - T / 2, in.labelWidth, T);
        y += h + gap;
    };
    auto separator = [&](SettingsItem item) {
        // The row above has already added its gap, which is taken back here. At scale 1 the line
        // then lies 14 pixels below that row, and the next one starts 14 below the line's top.
        y -= gap;
        y += R(6) + R(8);
        place(item, left, y, X - left, lineThickness);
        y += R(6) + R(8);
    };
    auto note = [&](SettingsItem item, int height) {
        if (height <= 0) return;
        place(item, C, y, W, height);
        y += height + gap;
    };
    auto buttonWidth = [&](int textWidth) { return std::max(R(80), textWidth + 2 * R(12)); };

    if (in.apiRow) dropDownRow(SettingsItem::ApiLabel, SettingsItem::Api, W);
    dropDownRow(SettingsItem::OutputLabel, SettingsItem::Output, W);
    dropDownRow(SettingsItem::OutputChannelsLabel, SettingsItem::OutputChannels, W);
    dropDownRow(SettingsItem::InputLabel, SettingsItem::Input, W);
    if (in.inputChannelsRow) dropDownRow(SettingsItem::InputChannelsLabel, SettingsItem::InputChannels, W);
    note(SettingsItem::MicrophoneNote, in.microphoneNoteHeight);
    dropDownRow(SettingsItem::SampleRateLabel, SettingsItem::SampleRate, narrow);
    // Kept before the row moves y on, because the latency text is placed later on this same row,
    // right of the narrow list.
    const int bufferRowY = y;
    dropDownRow(SettingsItem::BufferSizeLabel, SettingsItem::BufferSize, narrow);
    const int latencyX = C + narrow + gap;
    place(SettingsItem::Latency, latencyX, bufferRowY + h / 2 - T / 2, X - latencyX, T);

    const int resetWidth = buttonWidth(in.resetTextWidth);
    place(SettingsItem::Reset, C, y, resetWidth, R(23));
    if (in.controlPanelButton)
        place(SettingsItem::ControlPanel, C + resetWidth + gap, y, buttonWidth(in.controlPanelTextWidth), R(23));
    // Both buttons stand on one row, so y moves once whether or not the second is there.
    y += R(23) + gap;
    note(SettingsItem::RateNotice, in.rateNoticeHeight);

    if (in.takesOrSendsNotes) separator(SettingsItem::MidiSeparator);

    const int E = in.edge;
    auto midiRow = [&](const MidiListMetrics& list, SettingsItem label, SettingsItem listItem,
                       SettingsItem emptyText) {
        if (!list.shown) return;
        // An empty list has no item to measure, so the height comes from a line of text.
        const int rowHeight = list.itemCount == 0 ? T + R(4) : list.itemHeight;
        int height = 0;
        if (list.itemCount == 0) {
            height = rowHeight + 4 * E;
            place(emptyText, C, y, W, height);
        } else {
            // More than five items get five and a half rows, so a cut row shows that the list goes
            // on. Eight items of 18 pixels with an edge of 2 give 99 + 8 = 107.
            const double rows = list.itemCount > 5 ? 5.5 : double(list.itemCount);
            height = int(std::lround(rowHeight * rows)) + 4 * E;
            place(listItem, C, y, W, height);
        }
        // Half of the four edges lies above the first row, so the label is centred on that row and
        // not on the whole list.
        place(label, left, y + 2 * E + rowHeight / 2 - T / 2, in.labelWidth, T);
        y += height + gap;
    };
    auto virtualRow = [&](bool shown, SettingsItem box, SettingsItem label) {
        if (!shown) return;
        const int K = in.checkSize;
        // The taller of text and check box sets the row's height, and both are centred in it.
        const int H = std::max(T, K);
        place(box, C, y + (H - K) / 2, K, K);
        place(label, C + K + R(4), y + (H - T) / 2, W - K - R(4), T);
        y += H + gap;
    };
    midiRow(in.midiInputs, SettingsItem::MidiInputsLabel, SettingsItem::MidiInputs, SettingsItem::NoMidiInputs);
    virtualRow(in.virtualInputRow, SettingsItem::VirtualInput, SettingsItem::VirtualInputLabel);
    midiRow(in.midiOutputs, SettingsItem::MidiOutputsLabel, SettingsItem::MidiOutputs, SettingsItem::NoMidiOutputs);
    virtualRow(in.virtualOutputRow, SettingsItem::VirtualOutput, SettingsItem::VirtualOutputLabel);

    if (in.appearanceRow) {
        separator(SettingsItem::AppearanceSeparator);
        dropDownRow(SettingsItem::AppearanceLabel, SettingsItem::Appearance, narrow);
    }

    y += R(24) - gap;
    // Both buttons take the wider one's width and are placed from the right edge X leftwards,
    // Cancel outermost.
    const int B = std::max(buttonWidth(in.okTextWidth), buttonWidth(in.cancelTextWidth));
    place(SettingsItem::Cancel, X - B, y, B, R(23));
    place(SettingsItem::Ok, X - 2 * B - gap, y, B, R(23));

    layout.clientWidth = X + left;
    layout.clientHeight = y + R(23) + R(20);
    return layout;
}

}  // namespace korvane::standalone
