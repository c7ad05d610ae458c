/*
 * Runs the main window that hosts the plug-in's editor and ties it to the standalone host, the
 * settings window and the system menu. The constructor registers message handlers, creates the
 * windows, restores settings, embeds the editor and only then opens audio and shows the window.
 * From there work arrives as window messages: a timer services the host, menu commands act on
 * state files, and audio errors are posted over to the main thread. The last normal rectangle in
 * remembered_ links resizing, saving and restoring. WM_DESTROY leads to shutDown, which takes
 * everything apart in a fixed order.
 */
#include "standalone/win32/main_window.h"

#include <fmt/format.h>

#include "standalone/standalone_program.h"
#include "standalone/state_files.h"
#include "standalone/win32/debug_output.h"
#include "standalone/win32/state_file_dialog.h"
#include "standalone/win32/system_error_text.h"
#include "standalone/win32/window_theme.h"
#include "win32/utf16.h"

namespace korvane::standalone::win32 {

using korvane::win32::toUtf16;

namespace {

// The width of the bare title bar of a plug-in without an editor, at scale 1.
constexpr double kBareWidth = 500;
// Without WS_THICKFRAME and WS_MAXIMIZEBOX the user can neither drag the border nor maximize.
constexpr DWORD kFixedStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;

// Turns edges into position and size: left 100, top 50, right 900, bottom 650 becomes 100, 50,
// 800, 600.
WindowRect rectOf(const RECT& r) { return {r.left, r.top, r.right - r.left, r.bottom - r.top}; }

}  // namespace

MainWindowDialogs systemDialogs() {
    return {&chooseStateFile, [](HWND owner, const std::string& text) {
                // With a null title Windows shows its default one for errors.
                MessageBoxW(owner, toUtf16(text).c_str(), nullptr, MB_OK | MB_ICONERROR);
            }};
}

MainWindow::MainWindow(std::shared_ptr<Plugin> plugin, int showMode, MainWindowDialogs dialogs,
                       std::function<void(HWND)> dialogWindowChanged)
    : host_(getStandaloneHost()),
      plugin_(std::move(plugin)),
      dialogs_(std::move(dialogs)),
      dialogWindowChanged_(std::move(dialogWindowChanged)),
      settings_(host_, [this] { return remembered_; }),
      gui_(plugin_->extensions().gui),
      state_(plugin_->extensions().state) {
    // Windows of their own size on every monitor; a no-op when the program's manifest says so.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    if (gui_ == nullptr && clap()->get_extension(clap(), CLAP_EXT_GUI) != nullptr)
        writeDebugOutput("CLAP_WINDOW_API_WIN32 is not supported\n");
    // Must come before create: WM_CREATE is sent during creation, and its handler inserts the menu
    // items.
    registerHandlers();
    window_.create(L"Korvane");
    settings_.create(handle());
    if (dialogWindowChanged_) dialogWindowChanged_(settings_.handle());
    host_.setAppearanceChangedHandler([this] {
        applyTitleBarTheme();
        settings_.applyTheme();
        settings_.refresh();
    });
    settings_.applyTheme();
    applyTitleBarTheme();

    timerRunning_ = SetTimer(handle(), kServiceTimerId, kServiceTimerMs, nullptr) != 0;
    if (!timerRunning_) writeDebugOutput(systemErrorText(GetLastError()) + "\n");

    // Read before embedEditor, which places the window by remembered_. When nothing could be read,
    // a default audio selection is made and written out at once.
    if (host_.readSettingsFile()) {
        if (host_.settings().windowKnown) remembered_ = host_.settings().window;
        host_.applySavedAudioSettings();
    } else {
        host_.prepareDefaultAudioSelection();
        host_.writeSettingsFile();
    }
    embedEditor();
    host_.setEditorResizeHandler([this](std::uint32_t width, std::uint32_t height) {
        // A minimized or maximized window keeps its size; the plug-in's request is then answered
        // with true but changes nothing.
        if (!window_.minimized() && !window_.maximized()) window_.setClientSize(int(width), int(height));
        return true;
    });
    host_.applySavedMidiSettings();
    host_.setDevicesChangedHandler([this] { settings_.refresh(); });
    // Any thread; the box opens on the main thread.
    host_.setAudioErrorHandler([this](const std::string& text) {
        // Only a text that offer accepts posts a message; the text itself waits in audioErrors_
        // until the main thread takes it.
        if (audioErrors_.offer(text)) PostMessageW(handle(), kShowAudioErrorMessage, 0, 0);
    });
    host_.openSelectedAudio();
    // Comes after embedEditor, because showing the window raises WM_WINDOWPOSCHANGED with
    // SWP_SHOWWINDOW, and that handler shows the editor.
    ShowWindow(handle(), showMode);
}

// A main window still open shuts the program down here, while everything it uses exists.
MainWindow::~MainWindow() {
    // Sends WM_DESTROY before it returns, so shutDown runs while the members are still alive.
    window_.destroy();
    settings_.destroy();
}

bool MainWindow::showSettings() {
    if (handle() == nullptr) return false;
    settings_.show();
    return true;
}

void MainWindow::registerHandlers() {
    window_.on(WM_CREATE, [this](const Message&) -> LRESULT {
        insertMenuItems();
        return 0;
    });
    window_.on(WM_WINDOWPOSCHANGED, [this](const Message& m) -> LRESULT {
        const auto& position = *reinterpret_cast<const WINDOWPOS*>(m.lParam);
        if (gui_ != nullptr) {
            // The editor's visibility follows the window's, so it is told only when the window
            // itself is shown or hidden.
            if ((position.flags & SWP_SHOWWINDOW) != 0) gui_->show(clap());
            if ((position.flags & SWP_HIDEWINDOW) != 0) gui_->hide(clap());
            const RECT& client = window_.clientRect();
            std::uint32_t width = std::uint32_t(client.right - client.left);
            std::uint32_t height = std::uint32_t(client.bottom - client.top);
            // The editor may alter the offered size in adjust_size, and set_size then gets the
            // altered one. An empty client area, as with the bare title bar, is never offered.
            if (!window_.minimized() && width > 0 && height > 0 && gui_->can_resize(clap()) &&
                gui_->adjust_size(clap(), &width, &height))
                gui_->set_size(clap(), width, height);
        }
        // Only a normal rectangle is kept, so closing a maximized window stores the place and size
        // it had before.
        if (!window_.minimized() && !window_.maximized()) remembered_ = rectOf(window_.windowRect());
        return DefWindowProcW(m.window, m.message, m.wParam, m.lParam);
    });
    window_.on(WM_EXITSIZEMOVE, [this](const Message& m) -> LRESULT {
        // Sent once when a drag ends, so the settings are not stored at every step of the
        // movement.
        storeSettings();
        return DefWindowProcW(m.window, m.message, m.wParam, m.lParam);
    });
    // Keys typed while the program is in front play the faceplate's keyboard: the focus the
    // window gets goes on to the faceplate embedded in it.
    window_.on(WM_SETFOCUS, [](const Message& m) -> LRESULT {
        if (const HWND faceplate = GetWindow(m.window, GW_CHILD)) SetFocus(faceplate);
        return 0;
    });
    window_.on(WM_DPICHANGED, [this](const Message&) -> LRESULT {
        if (gui_ != nullptr) gui_->set_scale(clap(), window_.scale());
        return 0;
    });
    window_.on(WM_SYSCOMMAND, [this](const Message& m) -> LRESULT {
        // Commands that are not the program's own go on to Windows, which keeps Move, Close and
        // the rest working.
        if (const std::optional<MenuCommand> command = menuCommandFor(m.wParam)) {
            runCommand(*command);
            return 0;
        }
        return DefWindowProcW(m.window, m.message, m.wParam, m.lParam);
    });
    window_.on(WM_INITMENUPOPUP, [this](const Message& m) -> LRESULT {
        // The high word is nonzero only for the system menu, the one that carries this check mark.
        if (HIWORD(m.lParam) != 0) {
            const bool session = host_.effectiveStatePersistence() == StatePersistence::Session;
            CheckMenuItem(GetSystemMenu(handle(), FALSE), UINT(MenuCommand::RestoreLastSession),
                          MF_BYCOMMAND | (session ? MF_CHECKED : MF_UNCHECKED));
        }
        return DefWindowProcW(m.window, m.message, m.wParam, m.lParam);
    });
    window_.on(WM_SETTINGCHANGE, [this](const Message& m) -> LRESULT {
        const auto* area = reinterpret_cast<const wchar_t*>(m.lParam);
        // The parameter names the changed area and may be null; this name announces a change of
        // the system's colours.
        if (area != nullptr && std::wstring_view(area) == L"ImmersiveColorSet") applyTitleBarTheme();
        return DefWindowProcW(m.window, m.message, m.wParam, m.lParam);
    });
    window_.on(WM_TIMER, [this](const Message& m) -> LRESULT {
        if (m.wParam != kServiceTimerId) return 0;
        const StandaloneHost::ServiceTick tick = host_.serviceMainThread();
        if (tick.clearShownError) audioErrors_.forgetShown();
        // The settings window is refreshed only on a change, not on every tick.
        if (tick.runningChanged || tick.streamStopped) settings_.refresh();
        return 0;
    });
    window_.on(WM_DESTROY, [this](const Message&) -> LRESULT {
        shutDown();
        return 0;
    });
    window_.on(kShowAudioErrorMessage, [this](const Message&) -> LRESULT {
        showPendingAudioError();
        return 0;
    });
    window_.on(kSettingsClosedMessage, [this](const Message& m) -> LRESULT {
        // shutDown resets plugin_, and a plug-in may leave out the extension or its callback, so
        // each is checked before the call.
        const rigwell_plugin_standalone_features_t* features = plugin_ ? plugin_->extensions().standaloneFeatures : nullptr;
        if (features != nullptr && features->settings_closed != nullptr)
            features->settings_closed(clap(), m.wParam == 1);
        return 0;
    });
}

// The main window's title bar follows the appearance too, so that a dark appearance is not
// framed in white.
void MainWindow::applyTitleBarTheme() { setDarkTitleBar(handle(), appearanceIsDark(host_.appearance())); }

// Inserting from position 0 upwards puts the program's items above the system's own, in table
// order. An item without text becomes a separator.
void MainWindow::insertMenuItems() {
    const HMENU menu = GetSystemMenu(handle(), FALSE);
    UINT position = 0;
    for (const SystemMenuItem& item : kSystemMenuItems) {
        if (item.text == nullptr)
            InsertMenuW(menu, position, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
        else
            InsertMenuW(menu, position, MF_BYPOSITION | MF_STRING, UINT_PTR(item.command), toUtf16(item.text).c_str());
        ++position;
    }
}

// Replaces the whole style, which leaves WS_VISIBLE out, so it belongs before the window is shown.
// SWP_FRAMECHANGED makes Windows recompute the frame for the new style.
void MainWindow::useFixedStyle() {
    SetWindowLongPtrW(handle(), GWL_STYLE, kFixedStyle);
    SetWindowPos(handle(), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void MainWindow::embedEditor() {
    // From here on a null gui_ stands for no editor, whether the extension is absent or create
    // failed, and the message handlers skip their editor calls.
    if (gui_ != nullptr && !gui_->create(clap(), CLAP_WINDOW_API_WIN32, false)) gui_ = nullptr;
    if (gui_ == nullptr) {
        // A bare title bar, centred on its monitor's work area when it fits there.
        useFixedStyle();
        // At scale 1.5 the client area is 750 pixels wide; a height of 0 leaves just the title
        // bar.
        window_.setClientSize(int(kBareWidth * window_.scale()), 0);
        const RECT& window = window_.windowRect();
        const RECT& area = window_.workArea();
        const int width = window.right - window.left;
        const int height = window.bottom - window.top;
        const int areaWidth = area.right - area.left;
        const int areaHeight = area.bottom - area.top;
        // With a work area 1920 wide and a window 750 wide, the left edge lies (1920 - 750) / 2 =
        // 585 pixels in.
        if (width < areaWidth && height < areaHeight)
            SetWindowPos(handle(), nullptr, area.left + (areaWidth - width) / 2, area.top + (areaHeight - height) / 2,
                         0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    gui_->set_scale(clap(), window_.scale());
    if (gui_->can_resize(clap())) {
        const WindowRect& r = remembered_;
        const RECT rect{r.x, r.y, r.x + r.width, r.y + r.height};
        // A zero width and height mean that no place is remembered. A rectangle that touches no
        // monitor, such as one on a screen since unplugged, is ignored, or the window would open
        // out of sight.
        if ((r.width != 0 || r.height != 0) && MonitorFromRect(&rect, MONITOR_DEFAULTTONULL) != nullptr)
            SetWindowPos(handle(), nullptr, r.x, r.y, r.width, r.height, SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        useFixedStyle();
    }
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Asked after the move above, whose WM_WINDOWPOSCHANGED has already offered the restored size
    // to the editor. The window then takes the size the editor settled on.
    gui_->get_size(clap(), &width, &height);
    writeDebugOutput(fmt::format("{}, {}\n", width, height));
    window_.setClientSize(int(width), int(height));
    clap_window_t parent{};
    parent.api = CLAP_WINDOW_API_WIN32;
    parent.win32 = handle();
    gui_->set_parent(clap(), &parent);
}

void MainWindow::runCommand(MenuCommand command) {
    switch (command) {
        case MenuCommand::AudioMidiSettings:
            // The same menu item opens the settings window and, while it is visible, cancels it.
            if (settings_.visible())
                settings_.cancel();
            else
                settings_.show();
            break;
        case MenuCommand::SaveState:
        case MenuCommand::LoadState:
        case MenuCommand::ResetState: stateCommand(command); break;
        case MenuCommand::RestoreLastSession:
            // Without a settings folder the command does nothing.
            if (host_.settingsFolder()) {
                const bool session = host_.effectiveStatePersistence() == StatePersistence::Session;
                host_.setStatePersistence(session ? StatePersistence::None : StatePersistence::Session);
                // session holds the choice before the switch, so the mark is set the other way
                // round from WM_INITMENUPOPUP.
                CheckMenuItem(GetSystemMenu(handle(), FALSE), UINT(MenuCommand::RestoreLastSession),
                              MF_BYCOMMAND | (session ? MF_UNCHECKED : MF_CHECKED));
            }
            break;
    }
}

void MainWindow::stateCommand(MenuCommand command) {
    if (state_ == nullptr) return;
    FileSystem& files = host_.fileSystem();
    try {
        if (command == MenuCommand::ResetState) {
            const std::optional<std::string>& folder = host_.settingsFolder();
            // A reset loads the stored defaults; if that file does not exist, the state stays as
            // it is.
            if (folder && files.pathKind(files.joinPath(*folder, kDefaultsStateFileName)) == PathKind::File)
                host_.loadStateFile(*folder, kDefaultsStateFileName);
            return;
        }
        const bool save = command == MenuCommand::SaveState;
        const std::optional<std::string> path = dialogs_.chooseStateFile(handle(), save);
        // No path means that no file was chosen, so nothing is saved or loaded.
        if (!path) return;
        const auto [folder, fileName] = splitFolderAndFileName(*path);
        // Saving may create a new file, while loading goes ahead only if the path is an existing
        // file.
        if (save)
            host_.saveStateFile(folder, fileName);
        else if (files.pathKind(*path) == PathKind::File)
            host_.loadStateFile(folder, fileName);
    } catch (const FileSystemError& error) {
        dialogs_.showError(handle(), stateCommandErrorText(command, error.what()));
    }
}

void MainWindow::showPendingAudioError() {
    const std::optional<std::string> text = audioErrors_.takeForShowing();
    // The text may be gone by the time the posted message arrives.
    if (!text) return;
    dialogs_.showError(handle(), audioErrorText(*text));
    // The system's message box runs its own message loop, so timer ticks and further error
    // messages can arrive while it is open. The queue therefore hears of the closing only after
    // showError returns.
    audioErrors_.boxClosed();
}

void MainWindow::storeSettings() { host_.storeWindowSettings(remembered_); }

// Runs inside WM_DESTROY, while the window handle is still valid. The settings are stored first,
// then the host's handlers are cleared, since those set in the constructor capture this window.
// The editor is destroyed before plugin_ is let go, because clap() is needed for the call.
// shutdownStandalone follows once this window holds no plug-in, and PostQuitMessage ends the
// message loop.
void MainWindow::shutDown() {
    storeSettings();
    host_.setEditorResizeHandler({});
    host_.setOpenSettingsHandler({});
    host_.setAppearanceChangedHandler({});
    host_.setDevicesChangedHandler({});
    host_.setAudioErrorHandler({});
    if (dialogWindowChanged_) dialogWindowChanged_(nullptr);
    if (gui_ != nullptr) gui_->destroy(clap());
    // Messages that still arrive must not reach the destroyed editor.
    gui_ = nullptr;
    if (timerRunning_ && !KillTimer(handle(), kServiceTimerId)) writeDebugOutput(systemErrorText(GetLastError()) + "\n");
    timerRunning_ = false;
    settings_.destroy();
    state_ = nullptr;
    plugin_.reset();
    shutdownStandalone();
    PostQuitMessage(0);
}

}  // namespace korvane::standalone::win32
