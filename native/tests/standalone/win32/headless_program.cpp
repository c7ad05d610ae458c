// Korvane.exe without its windows, for the tests: the program's own start-up, Windows shell,
// platform and shutdown, with a hidden stand-in for the main window that opens audio and MIDI
// from the settings file as the main window does, services the host every 8 ms and
// shuts the program down when it is closed, storing the audio API and buffer size in the
// settings file as the main window does. On closing it prints what the audio session did.

#include <windows.h>

#include <clap/entry.h>

#include <cstdio>

#include "standalone/standalone_program.h"
#include "standalone/win32/debug_output.h"
#include "standalone/win32/windows_backends.h"
#include "standalone/win32/windows_file_system.h"
#include "standalone/win32/windows_shell.h"

extern "C" const clap_plugin_entry_t clap_entry;

namespace korvane::standalone {
namespace {

constexpr wchar_t kWindowClass[] = L"KorvaneHeadless";
constexpr UINT_PTR kServiceTimer = 1;
constexpr UINT kServiceMs = 8;

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_TIMER:
            if (wParam == kServiceTimer) getStandaloneHost().serviceMainThread();
            return 0;
        case WM_DESTROY: {
            KillTimer(window, kServiceTimer);
            StandaloneHost& host = getStandaloneHost();
            const std::optional<AudioStreamResult>& stream = host.streamResult();
            std::printf("audio %s, %u Hz, %u frames, %u outputs; error: %s\n",
                        host.audioRunning() ? "running" : "stopped",
                        stream ? stream->sampleRate : 0u, stream ? stream->bufferFrames : 0u,
                        host.openedOutputChannels(), host.lastError().c_str());
            std::fflush(stdout);
            host.settings().audioApiName = host.selection().apiId;
            host.settings().bufferSize = host.selection().bufferSize;
            host.writeSettingsFile();
            shutdownStandalone();
            PostQuitMessage(0);
            return 0;
        }
        default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

class HeadlessShell final : public win32::WindowsShell {
public:
    void createMainWindow(std::shared_ptr<Plugin>, int) override {
        StandaloneHost& host = getStandaloneHost();
        if (host.readSettingsFile()) {
            host.applySavedAudioSettings();
        } else {
            host.prepareDefaultAudioSelection();
            host.writeSettingsFile();
        }
        host.applySavedMidiSettings();
        host.openSelectedAudio();

        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = windowProcedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kWindowClass;
        RegisterClassW(&windowClass);
        window_ = CreateWindowExW(0, kWindowClass, L"Korvane", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                  CW_USEDEFAULT, 200, 100, nullptr, nullptr,
                                  windowClass.hInstance, nullptr);
        SetTimer(window_, kServiceTimer, kServiceMs, nullptr);
    }

    void destroyMainWindow() override { window_ = nullptr; }

private:
    HWND window_ = nullptr;
};

}  // namespace
}  // namespace korvane::standalone

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showMode) {
    using namespace korvane::standalone;
    win32::WindowsFileSystem fileSystem;
    StandalonePlatform platform{win32::windowsAudioApis(), win32::createWindowsMidiBackend,
                                systemClock(), fileSystem, &win32::writeDebugOutput};
    HeadlessShell shell;
    return runStandalone(shell, platform, clap_entry, showMode);
}
