#pragma once

// The program as Korvane.exe runs it, under Wine with a display, for the window tests: the
// real plug-in created through its entry, the real WASAPI stream on Wine's null device
// (watched on its way), MIDI ports of the test, the program's settings folder in the test's
// own prefix, and the main window with the test's own save and load dialogs and message
// boxes, so that nothing waits for a person.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "fakes/fake_midi_backend.h"
#include "program_window_support.h"
#include "standalone/standalone_program.h"
#include "standalone/win32/debug_output.h"
#include "standalone/win32/main_window.h"
#include "standalone/win32/windows_backends.h"
#include "standalone/win32/windows_file_system.h"
#include "test_support.h"

extern "C" const clap_plugin_entry_t clap_entry;

namespace korvane::standalone {

inline std::wstring localAppData() {
    wchar_t* raw = nullptr;
    SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &raw);
    std::wstring folder = raw != nullptr ? raw : L"";
    CoTaskMemFree(raw);
    return folder;
}

inline std::filesystem::path settingsFolder() { return std::filesystem::path(localAppData()) / L"rigwell-standalone" / L"co.tessaline.korvane"; }

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

inline std::wstring menuText(HMENU menu, UINT position) {
    wchar_t text[128] = {};
    GetMenuStringW(menu, position, text, 128, MF_BYPOSITION);
    return text;
}

// The program as Korvane.exe runs it, with the test's dialogs and MIDI ports.
class ProgramWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE); }

    void SetUp() override {
        std::error_code ignored;
        std::filesystem::remove_all(settingsFolder().parent_path(), ignored);
        webview::testing::removeRuntimeRegistrations();
        midi.inputNames = {"Keys", "Pads"};
    }

    void TearDown() override {
        close();
        window.reset();
        webview::testing::removeRuntimeRegistrations();
    }

    // Starts the program: the plug-in created through its entry, then the main window.
    void start(const clap_plugin_entry_t& entry = clap_entry, const char* pluginId = kHostedPluginId) {
        installStandalonePlatform(platform);
        std::shared_ptr<Plugin> plugin = createPluginFromEntry(entry, pluginId, 0, {"Korvane.exe"});
        ASSERT_TRUE(plugin);
        win32::MainWindowDialogs dialogs;
        dialogs.chooseStateFile = [this](HWND owner, bool save) {
            chosenFor.push_back(save ? "save" : "open");
            EXPECT_EQ(owner, window->handle());
            return nextStateFile;
        };
        dialogs.showError = [this](HWND owner, const std::string& text) {
            EXPECT_EQ(owner, window->handle());
            boxes.push_back(text);
        };
        window = std::make_unique<win32::MainWindow>(std::move(plugin), SW_SHOWNORMAL, std::move(dialogs),
                                              [this](HWND settings) { dialogWindow = settings; });
        pump(300);
    }

    void close() {
        if (!window || window->handle() == nullptr) return;
        PostMessageW(window->handle(), WM_CLOSE, 0, 0);
        EXPECT_TRUE(testing::pumpUntil([this] { return quit; }, 10000, dialogWindow, &quit));
    }

    bool pumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 5000) {
        return testing::pumpUntil(done, timeoutMs, dialogWindow, &quit);
    }
    void pump(DWORD milliseconds) { testing::pumpFor(milliseconds, dialogWindow, &quit); }

    // A key pressed where the focus is, through the program's message loop.
    void press(WPARAM key) {
        PostMessageW(GetFocus(), WM_KEYDOWN, key, 1);
        PostMessageW(GetFocus(), WM_KEYUP, key, 0xC0000001);
        pump(50);
    }

    StandaloneHost& host() { return getStandaloneHost(); }
    HWND settingsControl(int id) { return GetDlgItem(window->settingsWindow().handle(), id); }
    std::string settingsFile() { return readFile(settingsFolder() / L"standalone-settings.conf"); }

    testing::DebugOutputCapture debug;
    testing::StreamWatch stream;
    korvane::testing::FakeMidiWorld midi;
    win32::WindowsFileSystem fileSystem;
    StandalonePlatform platform{testing::watchedAudioApis(win32::windowsAudioApis(), stream),
                                [this] { return std::make_unique<korvane::testing::FakeMidiBackend>(midi); },
                                systemClock(), fileSystem, &win32::writeDebugOutput};
    std::unique_ptr<win32::MainWindow> window;
    HWND dialogWindow = nullptr;
    bool quit = false;
    std::optional<std::string> nextStateFile;
    std::vector<std::string> chosenFor;
    std::vector<std::string> boxes;
};

}  // namespace korvane::standalone
