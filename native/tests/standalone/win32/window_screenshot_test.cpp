// Screenshots of the main window and the Audio/MIDI settings window, light and dark, at the
// display scale of the test's prefix (the build runs this at 96 and at 144 DPI), for a person
// to look at; and the checks that need no person: every control inside the window, none
// overlapping another, every label's text within its control.

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>

#include "fake_runtime.h"
#include "fakes/fake_plugin.h"
#include "main_window_fixture.h"
#include "test_support.h"
#include "webview/win32/runtime_search.h"

namespace korvane::standalone {
namespace {

namespace fs = std::filesystem;

// Drives real windows through the fixture and measures what Win32 reports back. Each test calls
// start(), opens the window it wants, pumps messages so it can settle, and then saves an image
// whose name carries the DPI, so runs at different scales keep separate files. The settings tests
// also pass the window to expectTidyLayout, which judges the rectangles and texts that
// visibleChildren collects. The light and dark test changes a registry value of the current user,
// which outlives the windows and has to be put back.
fs::path screenshotFile(const std::string& name, UINT dpi) {
    const fs::path folder = fs::u8path(KORVANE_SCREENSHOT_DIR);
    fs::create_directories(folder);
    return folder / fs::u8path(name + "-" + std::to_string(dpi) + "dpi.png");
}

// 1 means light and 0 dark. The value is stored under the current user, so it stays until
// something writes it again.
void setAppsUseLightTheme(DWORD value) {
    RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                    L"AppsUseLightTheme", REG_DWORD, &value, sizeof value);
}

struct Child {
    HWND window;
    RECT rect;  // in the parent's client area
    std::wstring className;
};

// Only direct children are listed, and hidden ones are skipped, so a row that is not shown cannot
// count as an overlap.
std::vector<Child> visibleChildren(HWND parent) {
    std::vector<Child> children;
    for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child)) continue;
        Child c{child, {}, {}};
        GetWindowRect(child, &c.rect);
        // GetWindowRect answers in screen coordinates. The rectangle is converted as two points,
        // hence the 2: with the client area's origin at (100, 200), a corner at (110, 220) becomes
        // (10, 20).
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&c.rect), 2);
        wchar_t name[64] = {};
        GetClassNameW(child, name, 64);
        c.className = name;
        children.push_back(c);
    }
    return children;
}

// The ASSERT leaves only this function when it fails, so the calling test still goes on to its
// screenshot and its cleanup.
void expectTidyLayout(HWND window, const std::string& what) {
    RECT client{};
    GetClientRect(window, &client);
    const std::vector<Child> children = visibleChildren(window);
    ASSERT_FALSE(children.empty()) << what;
    for (std::size_t i = 0; i < children.size(); ++i) {
        const Child& a = children[i];
        // A client rectangle starts at 0,0, so its right and bottom are the width and height. An
        // edge exactly on the border still counts as inside.
        EXPECT_TRUE(a.rect.left >= 0 && a.rect.top >= 0 && a.rect.right <= client.right && a.rect.bottom <= client.bottom)
            << what << ": control " << i << " is outside the window";
        // Starting at i + 1 compares each pair once. Controls that only touch pass: 0 to 50 and 50
        // to 100 share no area, so IntersectRect returns zero.
        for (std::size_t j = i + 1; j < children.size(); ++j) {
            RECT overlap{};
            EXPECT_FALSE(IntersectRect(&overlap, &a.rect, &children[j].rect))
                << what << ": controls " << i << " and " << j << " overlap";
        }
        if (a.className != L"Static") continue;
        // Single-line texts end with an ellipsis when cut; none is cut here.
        wchar_t text[256] = {};
        const int length = GetWindowTextW(a.window, text, 256);
        const HDC dc = GetDC(a.window);
        // A fresh DC has the system's default font, so the label's own font must be selected or
        // the text would be measured at the wrong size.
        const HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(a.window, WM_GETFONT, 0, 0)));
        RECT needed{0, 0, a.rect.right - a.rect.left, 0};
        // DT_CALCRECT measures without drawing. Wrapped lines grow the bottom, and a single word
        // wider than the label grows the right, so both are checked: two 16-pixel lines in a label
        // 20 high need 32 and fail.
        DrawTextW(dc, text, length, &needed, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        // The font belongs to the control, so the DC gets its earlier font back before it is
        // released.
        SelectObject(dc, previous);
        ReleaseDC(a.window, dc);
        EXPECT_LE(needed.right, a.rect.right - a.rect.left) << what << ": text " << i << " is cut";
        EXPECT_LE(needed.bottom, a.rect.bottom - a.rect.top) << what << ": text " << i << " is cut";
    }
}

class WindowScreenshots : public ProgramWindowTest {
protected:
    void SetUp() override {
        ProgramWindowTest::SetUp();
        // Filled in before a test calls start(). The repeated name makes the window lay out two
        // ports of the same product.
        midi.inputNames = {"Keys", "Pads", "USB MIDI", "USB MIDI", "Drum Machine", "Sequencer", "Controller"};
    }
};

TEST_F(WindowScreenshots, LightAndDark) {
    for (const bool dark : {false, true}) {
        // Dark through the system's setting, which the automatic appearance follows.
        setAppsUseLightTheme(dark ? 0 : 1);
        start();
        const UINT dpi = GetDpiForWindow(window->handle());
        const std::string appearance = dark ? "dark" : "light";
        RECT client{};
        GetClientRect(window->handle(), &client);
        // The client size is 1000 by 760 at 96 DPI and grows with the scale: 1500 by 1140 at 144
        // DPI.
        EXPECT_EQ(client.right, LONG(1000 * dpi / 96));
        EXPECT_EQ(client.bottom, LONG(760 * dpi / 96));
        EXPECT_TRUE(testing::saveScreenshot(window->handle(), screenshotFile("main-window-" + appearance, dpi)));

        // SendMessageW returns only once the message has been handled, so the settings window's
        // handle can be read on the next line.
        SendMessageW(window->handle(), WM_SYSCOMMAND, 0, 0);
        const HWND settings = window->settingsWindow().handle();
        pump(300);
        // With the choice still on automatic, the dark pass gets its colours from the registry
        // value and not from a stored setting.
        EXPECT_EQ(window->settingsWindow().dialog().content().appearance.selected, 0) << "auto";
        expectTidyLayout(settings, "settings, " + appearance);
        EXPECT_TRUE(testing::saveScreenshot(settings, screenshotFile("settings-" + appearance, dpi)));
        SendMessageW(settings, WM_COMMAND, IDCANCEL, 0);
        close();
        // The next pass calls start() again on the same fixture, so the old window and the quit
        // flag are cleared first.
        window.reset();
        quit = false;
    }
    // The last pass left the value at dark, which would carry over to whatever runs next under
    // this user.
    setAppsUseLightTheme(1);
}

// A plug-in that takes audio in and sends notes out, with virtual MIDI ports offered: every
// row the window has for WASAPI.
TEST_F(WindowScreenshots, EveryRowOfTheSettingsWindow) {
    korvane::testing::FakePluginConfig& plugin = korvane::testing::fakePluginConfig();
    // The configuration is reached by reference and shared, so it is reset before the fields this
    // test needs are set, all of it before start() loads the plug-in.
    plugin = {};
    plugin.name = "Korvane";
    plugin.inputPorts = {2};
    plugin.noteOutputDialects = CLAP_NOTE_DIALECT_MIDI;
    midi.outputNames = {"Synth Module", "USB MIDI"};
    midi.virtualPorts = true;
    start(korvane::testing::fakePluginEntry(), "test.fake-plugin");
    SendMessageW(window->handle(), WM_SYSCOMMAND, 0, 0);
    const HWND settings = window->settingsWindow().handle();
    const HWND input = GetDlgItem(settings, win32::kInputList);
    // Entry 1 is selected next, so the list needs at least two.
    ASSERT_GE(SendMessageW(input, CB_GETCOUNT, 0, 0), 2) << "Wine's capture endpoint";
    SendMessageW(input, CB_SETCURSEL, 1, 0);
    // CB_SETCURSEL does not notify the parent, so the CBN_SELCHANGE a user's click would cause is
    // sent by hand: control id in the low word, code in the high word.
    SendMessageW(settings, WM_COMMAND, MAKEWPARAM(win32::kInputList, CBN_SELCHANGE), LPARAM(input));
    pump(300);
    const SettingsDialogContent& c = window->settingsWindow().dialog().content();
    EXPECT_TRUE(c.inputChannelsShown);
    EXPECT_TRUE(c.midiOutputsShown);
    EXPECT_TRUE(c.virtualInputShown);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(settings, win32::kVirtualOutputText)));
    const UINT dpi = GetDpiForWindow(settings);
    expectTidyLayout(settings, "every row");
    EXPECT_TRUE(testing::saveScreenshot(settings, screenshotFile("settings-every-row", dpi)));
    SendMessageW(settings, WM_COMMAND, IDCANCEL, 0);
}

TEST_F(WindowScreenshots, TheFaceplateFillsTheWindowWithAWebView2Runtime) {
    webview::testing::FakeRuntime::instance().reset();
    // A named object and not a temporary, so it lives to the end of the test.
    const webview::testing::RegisteredRuntime installed(HKEY_CURRENT_USER, webview::kRuntimeChannels[0],
                                                        webview::testing::standInRuntimeFolder());
    start();
    const HWND main = window->handle();
    // The child window has to exist before its handle is taken, and the browser becomes ready
    // separately, so each is waited for on its own.
    ASSERT_TRUE(pumpUntil([&] { return GetWindow(main, GW_CHILD) != nullptr; })) << "the view is embedded";
    ASSERT_TRUE(pumpUntil([] { return webview::testing::FakeRuntime::instance().browserReady(); }));
    pump(300);
    const HWND view = GetWindow(main, GW_CHILD);
    RECT viewClient{};
    GetClientRect(view, &viewClient);
    const UINT dpi = GetDpiForWindow(main);
    EXPECT_EQ(viewClient.right, LONG(1000 * dpi / 96));
    EXPECT_EQ(viewClient.bottom, LONG(760 * dpi / 96));
    EXPECT_TRUE(IsWindowVisible(view));
    // Focus is given to the main window on purpose: the check holds only if that window passes it
    // on to the embedded view.
    SetFocus(main);
    EXPECT_EQ(GetFocus(), view) << "typed keys reach the faceplate";
    EXPECT_TRUE(testing::saveScreenshot(main, screenshotFile("main-window-faceplate", dpi)));
    close();
    window.reset();
    pump(100);
}

}  // namespace
}  // namespace korvane::standalone
