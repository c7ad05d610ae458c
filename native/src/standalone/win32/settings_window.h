#pragma once

// The Audio/MIDI settings window on Windows: a top-level window of class "Window", created
// hidden with the main window and shown and hidden for its whole life. It shows what the
// portable SettingsDialog holds, lays its controls out for its DPI, draws itself in the light
// or dark appearance, and hands the user's choices to the SettingsDialog.

#include <windows.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "standalone/settings_dialog.h"
#include "standalone/settings_layout.h"
#include "standalone/win32/window.h"
#include "standalone/win32/window_theme.h"

namespace korvane::standalone::win32 {

// Control ids.
enum SettingsControl : int {
    kApiList = 100,
    kOutputList = 101,
    kInputList = 102,
    kSampleRateList = 103,
    kBufferSizeList = 104,
    kResetButton = 105,
    kMidiInputList = 106,
    kMidiOutputList = 107,
    kVirtualInputBox = 108,
    kVirtualInputText = 109,
    kVirtualOutputBox = 110,
    kVirtualOutputText = 111,
    kAppearanceList = 112,
    kOutputChannelList = 113,
    kInputChannelList = 114,
    kControlPanelButton = 115,
    kHeadingText = 116,  // also the latency line
};

// Posted to the main window when the settings window closes; wParam 1 after OK.
inline constexpr UINT kSettingsClosedMessage = WM_APP + 2;

class SettingsWindow {
public:
    // `mainWindowRect` answers the main window's remembered rectangle, stored on OK.
    SettingsWindow(StandaloneHost& host, std::function<WindowRect()> mainWindowRect);
    ~SettingsWindow();
    SettingsWindow(const SettingsWindow&) = delete;
    SettingsWindow& operator=(const SettingsWindow&) = delete;

    // The native window, hidden, owned by the main window.
    void create(HWND mainWindow);
    void destroy();
    HWND handle() const { return window_.handle(); }
    bool visible() const;

    // Filled afresh, laid out, centred on the main window's monitor and brought to the front.
    void show();
    // As the Cancel button.
    void cancel();
    // Filled again from the host and laid out anew, when shown.
    void refresh();
    // The colours of the current appearance, and a new layout when shown.
    void applyTheme();

    const SettingsDialog& dialog() const { return dialog_; }
    HWND control(int id) const { return GetDlgItem(handle(), id); }

private:
    void registerHandlers();
    void createControls();
    void createFonts();
    void sync();
    void layOut();
    void close(bool accepted);
    LRESULT command(WPARAM wParam, LPARAM lParam);
    LRESULT notify(const NMHDR& header);
    LRESULT staticColors(HDC dc, HWND control);
    HWND item(SettingsItem which) const { return controls_[std::size_t(which)]; }
    void syncChoice(SettingsItem which, const ChoiceList& list);
    void syncMidiList(SettingsItem which, const std::vector<MidiPortRow>& rows);
    void setMidiCheckImages(HWND list);

    StandaloneHost& host_;
    std::function<WindowRect()> mainWindowRect_;
    SettingsDialog dialog_;
    Window window_;
    HWND mainWindow_ = nullptr;
    std::array<HWND, std::size_t(SettingsItem::Count)> controls_{};
    // What each drop-down and MIDI list holds now, to refill only what changed.
    std::array<std::vector<std::string>, std::size_t(SettingsItem::Count)> shownItems_{};
    HFONT font_ = nullptr;
    HFONT headingFont_ = nullptr;
    ThemePalette palette_;
    std::array<HIMAGELIST, 2> checkImages_{};  // the dark check boxes of both MIDI lists
    SettingsLayout layout_;
    bool syncing_ = false;  // controls are being set from the dialog, not by the user
};

}  // namespace korvane::standalone::win32
