#pragma once

// The standalone program's main window: the plug-in's editor embedded through its GUI
// extension, the program's commands in the system menu, the 8 ms timer that services the
// host, the audio error box, the remembered position, and the shutdown of the program when
// it is destroyed. It owns the Audio/MIDI settings window.

#include <windows.h>

#include <clap/ext/gui.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "standalone/audio_error_notice.h"
#include "standalone/main_window_commands.h"
#include "standalone/plugin_proxy.h"
#include "standalone/standalone_host.h"
#include "standalone/win32/settings_window.h"
#include "standalone/win32/window.h"

namespace korvane::standalone::win32 {

// The modal boxes the main window opens; tests put in their own.
struct MainWindowDialogs {
    // The path chosen in a file-save (`save`) or file-open dialog, or nothing.
    std::function<std::optional<std::string>(HWND owner, bool save)> chooseStateFile;
    // An error box with the system's default caption.
    std::function<void(HWND owner, const std::string& text)> showError;
};

// The system's file dialogs and message box.
MainWindowDialogs systemDialogs();

inline constexpr UINT kShowAudioErrorMessage = WM_APP + 1;
inline constexpr UINT_PTR kServiceTimerId = 1;
inline constexpr UINT kServiceTimerMs = 8;

class MainWindow {
public:
    // Creates the main and the settings window for the process's host, reads the settings,
    // embeds the editor, opens MIDI and audio and shows the window with `showMode`.
    // `dialogWindowChanged` is told the settings window for the message loop's keyboard
    // navigation (null once it is gone).
    MainWindow(std::shared_ptr<Plugin> plugin, int showMode, MainWindowDialogs dialogs,
               std::function<void(HWND)> dialogWindowChanged);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    HWND handle() const { return window_.handle(); }
    SettingsWindow& settingsWindow() { return settings_; }
    // Shows the settings window; false once the main window is gone.
    bool showSettings();
    bool hasEditor() const { return gui_ != nullptr; }
    const WindowRect& rememberedRect() const { return remembered_; }

private:
    void registerHandlers();
    void insertMenuItems();
    void applyTitleBarTheme();
    void embedEditor();
    void useFixedStyle();
    void runCommand(MenuCommand command);
    void stateCommand(MenuCommand command);
    void showPendingAudioError();
    void storeSettings();
    void shutDown();
    const clap_plugin_t* clap() const { return &plugin_->clapPlugin(); }

    StandaloneHost& host_;
    std::shared_ptr<Plugin> plugin_;
    MainWindowDialogs dialogs_;
    std::function<void(HWND)> dialogWindowChanged_;
    Window window_;
    SettingsWindow settings_;
    const clap_plugin_gui_t* gui_ = nullptr;
    const clap_plugin_state_t* state_ = nullptr;
    WindowRect remembered_;
    bool timerRunning_ = false;
    AudioErrorNotice audioErrors_;
};

}  // namespace korvane::standalone::win32
