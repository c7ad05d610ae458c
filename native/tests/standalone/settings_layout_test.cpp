// The Audio/MIDI settings window's layout: rows top to bottom at the window's scale, hidden
// rows taking no space, the MIDI lists' heights, and the buttons at the right edge.

#include <gtest/gtest.h>

#include "standalone/settings_layout.h"

namespace korvane::testing {
namespace {

using standalone::LayoutRect;
using standalone::SettingsItem;
using standalone::SettingsLayoutInput;
using standalone::layOutSettings;

// What a window measures at 96 DPI with a 9-point message font, as Korvane shows it: no API
// row, MIDI inputs without ports, the appearance row.
SettingsLayoutInput korvaneAt96Dpi() {
    // These are measured values, taken as they come from the font and the system and not
    // multiplied by scale. Rows not named here, such as the API row and the MIDI outputs, stay at
    // their defaults, and the tests below expect them hidden. The MIDI triple is whether the row
    // shows, its number of items and the height of one item.
    SettingsLayoutInput in;
    in.scale = 1.0;
    in.lineHeight = 15;
    in.labelWidth = 90;
    in.edge = 2;
    in.checkSize = 15;
    in.dropDownHeight = 23;
    in.headingHeight = 17;
    in.resetTextWidth = 130;
    in.okTextWidth = 17;
    in.cancelTextWidth = 38;
    in.takesOrSendsNotes = true;
    in.midiInputs = {true, 0, 0};
    in.appearanceRow = true;
    return in;
}

TEST(SettingsLayout, PlacesTheRowsTopToBottom) {
    // Full rows are 31 apart: 23 for the control and 8 for the gap, so 57, 88, 119, 150, 181, 212.
    const auto layout = layOutSettings(korvaneAt96Dpi());
    // Control column at 20 + 8 + 90, 320 wide, right edge 438.
    EXPECT_EQ(layout[SettingsItem::Heading], (LayoutRect{20, 16, 418, 17}));
    EXPECT_EQ(layout[SettingsItem::HeadingSeparator], (LayoutRect{20, 41, 418, 1}));
    EXPECT_EQ(layout[SettingsItem::Output], (LayoutRect{118, 57, 320, 23}));
    // A label is centred on its control with both halves rounded down: 23 / 2 is 11 and 15 / 2 is
    // 7, which puts it at 61.
    EXPECT_EQ(layout[SettingsItem::OutputLabel], (LayoutRect{20, 57 + 11 - 7, 90, 15}));
    EXPECT_EQ(layout[SettingsItem::OutputChannels], (LayoutRect{118, 88, 320, 23}));
    EXPECT_EQ(layout[SettingsItem::Input], (LayoutRect{118, 119, 320, 23}));
    EXPECT_EQ(layout[SettingsItem::SampleRate], (LayoutRect{118, 150, 120, 23}));
    EXPECT_EQ(layout[SettingsItem::BufferSize], (LayoutRect{118, 181, 120, 23}));
    // The latency text fills what the narrow buffer size control leaves: it starts at 118 + 120 +
    // 8 = 246 and ends at the right edge, 438.
    EXPECT_EQ(layout[SettingsItem::Latency], (LayoutRect{246, 181 + 11 - 7, 192, 15}));
    // The width follows the text, 130 plus 24 of padding.
    EXPECT_EQ(layout[SettingsItem::Reset], (LayoutRect{118, 212, 154, 23}));
    EXPECT_EQ(layout[SettingsItem::MidiSeparator], (LayoutRect{20, 249, 418, 1}));
    // The separator takes the gap below the buttons: 243 - 8 + 14. Without ports, the text
    // in the list's place, one line high plus the edges.
    EXPECT_EQ(layout[SettingsItem::NoMidiInputs], (LayoutRect{118, 263, 320, 15 + 4 + 8}));
    EXPECT_EQ(layout[SettingsItem::MidiInputsLabel], (LayoutRect{20, 263 + 4 + 9 - 7, 90, 15}));
    EXPECT_FALSE(layout[SettingsItem::MidiInputs]);
    EXPECT_EQ(layout[SettingsItem::AppearanceSeparator], (LayoutRect{20, 304, 418, 1}));
    EXPECT_EQ(layout[SettingsItem::Appearance], (LayoutRect{118, 318, 120, 23}));
    // The buttons are placed from the right: 438 - 80 = 358 for Cancel, then 358 - 8 - 80 = 270
    // for OK. Their texts, 17 and 38, are too short to decide the width, so both get 80.
    EXPECT_EQ(layout[SettingsItem::Cancel], (LayoutRect{358, 365, 80, 23}));
    EXPECT_EQ(layout[SettingsItem::Ok], (LayoutRect{270, 365, 80, 23}));
    EXPECT_EQ(layout.clientWidth, 458);
    EXPECT_EQ(layout.clientHeight, 365 + 23 + 20);
    EXPECT_EQ(layout.dropDownListHeight, 300);
    for (const SettingsItem hidden : {SettingsItem::Api, SettingsItem::InputChannels, SettingsItem::MicrophoneNote,
                                      SettingsItem::ControlPanel, SettingsItem::RateNotice, SettingsItem::VirtualInput,
                                      SettingsItem::MidiOutputsLabel})
        EXPECT_FALSE(layout[hidden]) << int(hidden);
}

TEST(SettingsLayout, ScalesEveryDesignLengthAndRoundsHalvesAwayFromZero) {
    EXPECT_EQ(standalone::scaledLength(23, 1.5), 35);  // 34.5
    EXPECT_EQ(standalone::scaledLength(1, 1.25), 1);
    // Only the design lengths grow with scale. The measured ones are replaced by hand, as a window
    // at 144 DPI would measure them, and must not be scaled twice: the label column stays 135.
    SettingsLayoutInput in = korvaneAt96Dpi();
    in.scale = 1.5;
    in.lineHeight = 23;
    in.labelWidth = 135;
    in.dropDownHeight = 33;
    const auto layout = layOutSettings(in);
    // 30 + 12 + 135 = 177; 480 wide.
    EXPECT_EQ(layout[SettingsItem::Output]->x, 177);
    EXPECT_EQ(layout[SettingsItem::Output]->width, 480);
    EXPECT_EQ(layout[SettingsItem::SampleRate]->width, 180);
    // A button's height is the design length 23 scaled to 35, not the measured drop-down height of
    // 33.
    EXPECT_EQ(layout[SettingsItem::Reset]->height, 35);
    EXPECT_EQ(layout[SettingsItem::Cancel]->width, 120);
    EXPECT_EQ(layout.clientWidth, 177 + 480 + 30);
    EXPECT_EQ(layout.dropDownListHeight, 450);
}

TEST(SettingsLayout, ShownRowsMoveTheRestDown) {
    SettingsLayoutInput in = korvaneAt96Dpi();
    const int base = layOutSettings(in)[SettingsItem::Ok]->y;
    in.apiRow = true;
    in.inputChannelsRow = true;
    in.microphoneNoteHeight = 30;
    in.rateNoticeHeight = 15;
    const auto layout = layOutSettings(in);
    EXPECT_EQ(layout[SettingsItem::Api], (LayoutRect{118, 57, 320, 23}));
    EXPECT_EQ(layout[SettingsItem::Output]->y, 57 + 31);
    EXPECT_EQ(layout[SettingsItem::MicrophoneNote], (LayoutRect{118, 57 + 5 * 31, 320, 30}));
    // The two rows add 31 each. A text row adds its own height and the gap of 8: 30 + 8 for the
    // microphone note and 15 + 8 for the rate notice.
    EXPECT_EQ(layout[SettingsItem::Ok]->y, base + 2 * 31 + 38 + 23);
}

TEST(SettingsLayout, MidiListsShowUpToFiveAndAHalfRows) {
    struct Case {
        int items;
        int height;  // the list's, edges included
    };
    // With rows 17 high, five take 85 and fit whole. From six on the height stays at 5.5 * 17 =
    // 93.5, rounded to 94, and the half row shows that the list scrolls. The 8 is for the edges.
    for (const Case c : {Case{1, 17 + 8}, Case{5, 85 + 8}, Case{6, 94 + 8}, Case{40, 94 + 8}}) {
        SettingsLayoutInput in = korvaneAt96Dpi();
        in.midiInputs = {true, c.items, 17};
        in.midiOutputs = {true, c.items, 17};
        in.virtualOutputRow = true;
        const auto layout = layOutSettings(in);
        ASSERT_TRUE(layout[SettingsItem::MidiInputs]) << c.items;
        EXPECT_EQ(layout[SettingsItem::MidiInputs]->height, c.height) << c.items;
        // The label is centred on the first row of the list, not on the whole list, so its place
        // is the same for any number of items.
        EXPECT_EQ(layout[SettingsItem::MidiInputsLabel]->y, 263 + 4 + 8 - 7) << c.items;
        EXPECT_EQ(layout[SettingsItem::MidiOutputs]->y, 263 + c.height + 8) << c.items;
        // A check box of the menu-check size, its label beside it.
        const int virtualY = 263 + 2 * (c.height + 8);
        EXPECT_EQ(layout[SettingsItem::VirtualOutput], (LayoutRect{118, virtualY, 15, 15})) << c.items;
        EXPECT_EQ(layout[SettingsItem::VirtualOutputLabel], (LayoutRect{118 + 15 + 4, virtualY, 320 - 19, 15}));
    }
}

}  // namespace
}  // namespace korvane::testing
