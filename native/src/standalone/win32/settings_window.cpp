/*
 * Shows the audio and MIDI settings as a view over dialog_, which holds the choices and the
 * content to display. User input arrives in command() or notify() and goes to dialog_; after a
 * choice in a drop-down, button or check box, sync() copies the content back into the controls and
 * layOut() measures and places them. That order matters, because layOut() measures the texts and
 * rows the controls hold at that moment. The syncing_ flag marks changes the code makes to the
 * controls itself, so that they are not taken for the user's. Closing hides the window, and the
 * next show() fills it again.
 */
#include "standalone/win32/settings_window.h"

#include <commctrl.h>
#include <oleacc.h>
#include <uxtheme.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>

#include "standalone/win32/debug_output.h"
#include "win32/com_ptr.h"
#include "win32/utf16.h"

namespace korvane::standalone::win32 {

using korvane::win32::ComPtr;
using korvane::win32::toUtf16;

namespace {

// What DM_GETDEFID answers: OK is the default button (DC_HASDEFID in the high word).
constexpr LRESULT kDefaultButtonAnswer = 0x534B0001;
// PROPID_ACC_NAME: the name a screen reader announces for a control.
constexpr GUID kAccessibleName = {0x608d3df8, 0x8128, 0x4aa7, {0xa4, 0x28, 0xf5, 0x5e, 0x49, 0x26, 0x72, 0x91}};
// Shared by controls whose messages need no telling apart; the code reaches them by their
// SettingsItem instead.
constexpr int kNoId = -1;

// Decides a control's window class and style, and also the extra steps in the loops over
// kControls: the spoken name, the theme, the list column and the height passed when it is placed.
enum class Kind { Label, Text, Note, DropDown, Button, DefaultButton, CheckBox, Clickable, MidiList };

// One child window. For a DropDown or MidiList the text is only the name announced by a screen
// reader; for the others it is the first caption, which sync() replaces where it depends on the
// content.
struct ControlSpec {
    SettingsItem item;
    int id;
    Kind kind;
    const char* text;
};

// In tab order, top to bottom.
constexpr ControlSpec kControls[] = {
    {SettingsItem::Heading, kHeadingText, Kind::Text, ""},
    {SettingsItem::ApiLabel, kNoId, Kind::Label, "Audio API:"},
    {SettingsItem::Api, kApiList, Kind::DropDown, "Audio API"},
    {SettingsItem::OutputLabel, kNoId, Kind::Label, "Output:"},
    {SettingsItem::Output, kOutputList, Kind::DropDown, "Output"},
    {SettingsItem::OutputChannelsLabel, kNoId, Kind::Label, "Output Channels:"},
    {SettingsItem::OutputChannels, kOutputChannelList, Kind::DropDown, "Output Channels"},
    {SettingsItem::InputLabel, kNoId, Kind::Label, "Input:"},
    {SettingsItem::Input, kInputList, Kind::DropDown, "Input"},
    {SettingsItem::InputChannelsLabel, kNoId, Kind::Label, "Input Channels:"},
    {SettingsItem::InputChannels, kInputChannelList, Kind::DropDown, "Input Channels"},
    {SettingsItem::MicrophoneNote, kNoId, Kind::Note, ""},
    {SettingsItem::SampleRateLabel, kNoId, Kind::Label, "Sample Rate:"},
    {SettingsItem::SampleRate, kSampleRateList, Kind::DropDown, "Sample Rate"},
    {SettingsItem::BufferSizeLabel, kNoId, Kind::Label, "Buffer Size:"},
    {SettingsItem::BufferSize, kBufferSizeList, Kind::DropDown, "Buffer Size"},
    {SettingsItem::Reset, kResetButton, Kind::Button, "Reset to System Default"},
    {SettingsItem::ControlPanel, kControlPanelButton, Kind::Button, "ASIO Control Panel..."},
    {SettingsItem::RateNotice, kNoId, Kind::Note, kNoCommonRateText},
    {SettingsItem::Latency, kHeadingText, Kind::Text, ""},
    {SettingsItem::MidiInputsLabel, kNoId, Kind::Label, "MIDI Inputs:"},
    {SettingsItem::MidiInputs, kMidiInputList, Kind::MidiList, "MIDI Inputs"},
    {SettingsItem::NoMidiInputs, kNoId, Kind::Text, kNoMidiInputsText},
    {SettingsItem::VirtualInput, kVirtualInputBox, Kind::CheckBox, ""},
    {SettingsItem::VirtualInputLabel, kVirtualInputText, Kind::Clickable, ""},
    {SettingsItem::MidiOutputsLabel, kNoId, Kind::Label, "MIDI Outputs:"},
    {SettingsItem::MidiOutputs, kMidiOutputList, Kind::MidiList, "MIDI Outputs"},
    {SettingsItem::NoMidiOutputs, kNoId, Kind::Text, kNoMidiOutputsText},
    {SettingsItem::VirtualOutput, kVirtualOutputBox, Kind::CheckBox, ""},
    {SettingsItem::VirtualOutputLabel, kVirtualOutputText, Kind::Clickable, ""},
    {SettingsItem::AppearanceLabel, kNoId, Kind::Label, "Appearance:"},
    {SettingsItem::Appearance, kAppearanceList, Kind::DropDown, "Appearance"},
    {SettingsItem::Ok, IDOK, Kind::DefaultButton, "OK"},
    {SettingsItem::Cancel, IDCANCEL, Kind::Button, "Cancel"},
};

// These lines are no child windows: WM_PAINT draws them at the places the layout gives them, so
// they have no entry in kControls.
constexpr SettingsItem kSeparators[] = {SettingsItem::HeadingSeparator, SettingsItem::MidiSeparator,
                                        SettingsItem::AppearanceSeparator};

// Holds only what differs between kinds. createControls() adds WS_CHILD, and WS_VISIBLE is left
// out because layOut() decides which controls are shown.
struct WindowClassAndStyle {
    const wchar_t* className;
    DWORD style;
    DWORD exStyle;
};

WindowClassAndStyle classAndStyle(Kind kind) {
    // SS_NOPREFIX shows an ampersand in a text as it is instead of underlining the letter after
    // it. The DT_NOPREFIX in layOut() has to match, or the measured height could be for a
    // different text.
    constexpr DWORD text = SS_LEFT | SS_NOPREFIX;
    switch (kind) {
        case Kind::Label:
        case Kind::Text: return {L"STATIC", text | SS_ENDELLIPSIS, 0};
        case Kind::Note: return {L"STATIC", text, 0};  // wraps; sized to its whole text
        // Without SS_NOTIFY a static text sends no STN_CLICKED, and a click on the label could not
        // toggle its check box.
        case Kind::Clickable: return {L"STATIC", text | SS_ENDELLIPSIS | SS_NOTIFY, 0};
        case Kind::DropDown: return {L"COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0};
        case Kind::Button: return {L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 0};
        case Kind::DefaultButton: return {L"BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP, 0};
        case Kind::CheckBox: return {L"BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, 0};
        case Kind::MidiList:
            // Report view shows rows only once it has a column; createControls() inserts one, and
            // its header stays hidden.
            return {WC_LISTVIEWW, LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_TABSTOP,
                    WS_EX_CLIENTEDGE};
    }
    // Reached only by a value outside the enumeration.
    return {L"STATIC", text, 0};
}

// Measures a single line in the font selected into dc, so the caller has to select the right font
// first.
SIZE textSize(HDC dc, const std::wstring& text) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
    return size;
}

// GetWindowTextW counts the terminating null in the buffer size but not in its result. For "OK"
// the length is 2, the buffer 3 and the result 2, which trims the null off again. An empty text or
// a failed call gives 0 and so an empty string.
std::wstring windowText(HWND window) {
    std::wstring text(std::size_t(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(std::size_t(GetWindowTextW(window, text.data(), int(text.size()))));
    return text;
}

// Setting a window's text repaints it even when nothing changed. As sync() runs after each choice,
// comparing first avoids flicker.
void setText(HWND window, const std::string& text) {
    const std::wstring wide = toUtf16(text);
    if (windowText(window) != wide) SetWindowTextW(window, wide.c_str());
}
}  // namespace

// Makes no window yet. The handlers must be registered before create(), because WM_CREATE arrives
// while the window is still being created.
SettingsWindow::SettingsWindow(StandaloneHost& host, std::function<WindowRect()> mainWindowRect)
    : host_(host), mainWindowRect_(std::move(mainWindowRect)), dialog_(host, &writeDebugOutput) {
    registerHandlers();
}

SettingsWindow::~SettingsWindow() {
    // The controls still use the fonts deleted below, so the window has to go first.
    destroy();
    for (HIMAGELIST& images : checkImages_)
        if (images != nullptr) ImageList_Destroy(std::exchange(images, nullptr));
    if (font_ != nullptr) DeleteObject(font_);
    if (headingFont_ != nullptr) DeleteObject(headingFont_);
}

// The common controls are initialised first because WM_CREATE, which runs inside window_.create(),
// makes list views of a class registered here. The main window is kept for choosing the monitor in
// show() and for the message sent by close().
void SettingsWindow::create(HWND mainWindow) {
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES;
    InitCommonControlsEx(&controls);
    mainWindow_ = mainWindow;
    window_.create(L"Audio/MIDI Settings", mainWindow);
}

void SettingsWindow::destroy() { window_.destroy(); }

// Also false while there is no window, so refresh() and command() can use it as their one test
// before touching the controls.
bool SettingsWindow::visible() const { return handle() != nullptr && IsWindowVisible(handle()); }

// The lambdas capture this, so the object must stay at its address once they are registered.
void SettingsWindow::registerHandlers() {
    window_.on(WM_CREATE, [this](const Message&) -> LRESULT {
        // Sets the whole style instead of adding bits, so no sizing frame or maximize box remains
        // and the user cannot change the size layOut() chose. WS_CLIPCHILDREN keeps the background
        // fill from painting over the controls.
        SetWindowLongPtrW(handle(), GWL_STYLE, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN);
        // Fonts come first, as createControls() hands them to each control. Only the palette is
        // set here; the title bar and the control themes are left to applyTheme().
        createFonts();
        createControls();
        palette_.apply(appearanceIsDark(host_.appearance()));
        return 0;
    });
    window_.on(WM_COMMAND, [this](const Message& m) { return command(m.wParam, m.lParam); });
    window_.on(WM_NOTIFY, [this](const Message& m) { return notify(*reinterpret_cast<const NMHDR*>(m.lParam)); });
    window_.on(WM_CTLCOLORSTATIC, [this](const Message& m) {
        return staticColors(reinterpret_cast<HDC>(m.wParam), reinterpret_cast<HWND>(m.lParam));
    });
    // The brush returned from the colour messages paints the control's background. The system does
    // not free it, so one brush can serve all calls; the background colour set beside it has to
    // match, or the text would stand in a box of another colour.
    window_.on(WM_CTLCOLORBTN, [this](const Message& m) -> LRESULT {
        SetBkColor(reinterpret_cast<HDC>(m.wParam), palette_.color(ThemeRole::WindowBackground));
        return reinterpret_cast<LRESULT>(palette_.backgroundBrush());
    });
    // The lists of the drop-downs, and their closed field where the system draws it unthemed.
    const MessageHandler controlColors = [this](const Message& m) -> LRESULT {
        const HDC dc = reinterpret_cast<HDC>(m.wParam);
        SetTextColor(dc, palette_.color(ThemeRole::Text));
        SetBkColor(dc, palette_.color(ThemeRole::ControlBackground));
        return reinterpret_cast<LRESULT>(palette_.controlBrush());
    };
    window_.on(WM_CTLCOLORLISTBOX, controlColors);
    window_.on(WM_CTLCOLOREDIT, controlColors);
    window_.on(WM_ERASEBKGND, [this](const Message& m) -> LRESULT {
        RECT client{};
        GetClientRect(handle(), &client);
        FillRect(reinterpret_cast<HDC>(m.wParam), &client, palette_.backgroundBrush());
        // A non-zero answer tells the system that the background is done.
        return 1;
    });
    window_.on(WM_PAINT, [this](const Message&) -> LRESULT {
        PAINTSTRUCT paint;
        // BeginPaint and EndPaint have to run even with no separator to draw: they validate the
        // update region, without which WM_PAINT would come again and again.
        const HDC dc = BeginPaint(handle(), &paint);
        for (const SettingsItem separator : kSeparators) {
            // An empty place means the last layout left this separator out.
            if (const std::optional<LayoutRect>& r = layout_[separator]) {
                // FillRect leaves out the right and bottom edges, so a line at y 40 with height 1
                // fills just pixel row 40.
                const RECT line{r->x, r->y, r->x + r->width, r->y + r->height};
                FillRect(dc, &line, palette_.borderBrush());
            }
        }
        EndPaint(handle(), &paint);
        return 0;
    });
    window_.on(WM_SETTINGCHANGE, [this](const Message& m) -> LRESULT {
        // The parameter names the area that changed and may be null. "ImmersiveColorSet" is sent
        // when the system's colours change, for instance between light and dark, which matters
        // only while the appearance is Auto; a fixed choice stays as it is.
        const auto* area = reinterpret_cast<const wchar_t*>(m.lParam);
        if (area != nullptr && std::wstring_view(area) == L"ImmersiveColorSet" &&
            host_.appearance() == Appearance::Auto)
            applyTheme();
        return DefWindowProcW(m.window, m.message, m.wParam, m.lParam);
    });
    window_.on(WM_DPICHANGED, [this](const Message&) -> LRESULT {
        // createFonts() deletes the old fonts, so each control has to be given its new one
        // straight away.
        createFonts();
        for (const ControlSpec& spec : kControls)
            SendMessageW(item(spec.item), WM_SETFONT,
                         reinterpret_cast<WPARAM>(spec.item == SettingsItem::Heading ? headingFont_ : font_), FALSE);
        // Also rebuilds the dark check boxes for the new dpi. It lays out a visible window only,
        // so the separate layOut() call covers a hidden one.
        applyTheme();
        layOut();
        // Only the suggested position is taken; the size was just set by layOut() from the new
        // fonts and scale.
        const RECT& suggested = window_.suggestedRect();
        SetWindowPos(handle(), nullptr, suggested.left, suggested.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    });
    // Returning without DefWindowProcW matters: the default handling would destroy the window
    // instead of hiding it.
    window_.on(WM_CLOSE, [this](const Message&) -> LRESULT {
        cancel();
        return 0;
    });
    // This is not a system dialog, so it has to name its default button itself: IsDialogMessage
    // asks for it when Enter is pressed.
    window_.on(DM_GETDEFID, [](const Message&) -> LRESULT { return kDefaultButtonAnswer; });
}

void SettingsWindow::createFonts() {
    // Runs at creation, when both are null, and again on each dpi change. Exchanging with null
    // keeps a deleted handle from staying behind if a later step fails.
    for (HFONT* font : {&font_, &headingFont_})
        if (*font != nullptr) DeleteObject(std::exchange(*font, nullptr));
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    LOGFONTW message{};
    // Asks for the message font at this window's own dpi, which can differ from the system's. If
    // the call fails, the stock font takes its place.
    if (SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, window_.dpi()))
        message = metrics.lfMessageFont;
    else
        GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof message, &message);
    font_ = CreateFontIndirectW(&message);
    LOGFONTW heading = message;
    // A negative lfHeight means character height, and the sign survives the scaling: -12 becomes
    // -13.8 and is rounded to -14.
    heading.lfHeight = LONG(std::lround(message.lfHeight * 1.15));
    heading.lfWeight = 600;
    headingFont_ = CreateFontIndirectW(&heading);
}

void SettingsWindow::createControls() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    // Drop-downs and lists have no text of their own to be announced by: they get names.
    ComPtr<IAccPropServices> accessibility;
    // Needs COM on this thread. If the call fails the pointer stays null, and the window works
    // without the spoken names.
    CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                     accessibility.putVoid());
    // Creation order becomes the z-order that the Tab key follows; the SWP_NOZORDER flags in
    // layOut() keep it that way.
    for (const ControlSpec& spec : kControls) {
        const WindowClassAndStyle kind = classAndStyle(spec.kind);
        const std::wstring text = spec.kind == Kind::DropDown || spec.kind == Kind::MidiList ? L"" : toUtf16(spec.text);
        // Starts hidden and without size until layOut() places it. For a child window the menu
        // argument carries the control id, which comes back in WM_COMMAND and WM_NOTIFY.
        const HWND control = CreateWindowExW(kind.exStyle, kind.className, text.c_str(), WS_CHILD | kind.style, 0, 0, 0,
                                             0, handle(), reinterpret_cast<HMENU>(INT_PTR(spec.id)), instance, nullptr);
        controls_[std::size_t(spec.item)] = control;
        SendMessageW(control, WM_SETFONT,
                     reinterpret_cast<WPARAM>(spec.item == SettingsItem::Heading ? headingFont_ : font_), FALSE);
        if (accessibility && (spec.kind == Kind::DropDown || spec.kind == Kind::MidiList))
            accessibility->SetHwndPropStr(control, DWORD(OBJID_CLIENT), CHILDID_SELF, kAccessibleName,
                                          toUtf16(spec.text).c_str());
        if (spec.kind == Kind::MidiList) {
            // The check box is the row's state image, which is why notify() watches the state
            // image bits and setMidiCheckImages() can swap the pictures.
            ListView_SetExtendedListViewStyle(control, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
            LVCOLUMNW column{};
            column.mask = LVCF_WIDTH;
            // Just a starting width; layOut() fits the column to the list.
            column.cx = 100;
            SendMessageW(control, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
        }
    }
}

// Compares with the strings last put in and refills only on a difference, so a drop-down whose
// choices are unchanged is not emptied and redrawn each time another setting changes.
void SettingsWindow::syncChoice(SettingsItem which, const ChoiceList& list) {
    const HWND combo = item(which);
    std::vector<std::string>& shown = shownItems_[std::size_t(which)];
    if (shown != list.items) {
        SendMessageW(combo, CB_RESETCONTENT, 0, 0);
        for (const std::string& text : list.items)
            SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(toUtf16(text).c_str()));
        shown = list.items;
    }
    // Refilling clears the selection, so this has to come after it. With nothing selected
    // CB_GETCURSEL answers -1, so a wanted -1 sends nothing then; otherwise CB_SETCURSEL with -1
    // empties the field.
    if (SendMessageW(combo, CB_GETCURSEL, 0, 0) != list.selected) SendMessageW(combo, CB_SETCURSEL, WPARAM(list.selected), 0);
    EnableWindow(combo, list.enabled);
}

// Labels and check marks are compared apart: a changed mark leaves the rows, and with them the
// scroll position, alone. Row i of the list stands for rows[i], and notify() passes that same
// index to the dialog.
void SettingsWindow::syncMidiList(SettingsItem which, const std::vector<MidiPortRow>& rows) {
    const HWND list = item(which);
    std::vector<std::string> labels;
    for (const MidiPortRow& row : rows) labels.push_back(row.label);
    std::vector<std::string>& shown = shownItems_[std::size_t(which)];
    if (shown != labels) {
        ListView_DeleteAllItems(list);
        for (std::size_t i = 0; i < labels.size(); ++i) {
            // LVITEMW takes a pointer to non-const characters, so the text needs a named buffer
            // that lives until the message returns.
            std::wstring text = toUtf16(labels[i]);
            LVITEMW entry{};
            entry.mask = LVIF_TEXT;
            entry.iItem = int(i);
            entry.pszText = text.data();
            SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&entry));
        }
        shown = labels;
    }
    // New rows start unchecked, so this loop also sets their marks after a refill. Each change
    // makes the list send LVN_ITEMCHANGED, which notify() drops because sync() has set syncing_.
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (bool(ListView_GetCheckState(list, int(i))) != rows[i].checked)
            ListView_SetCheckState(list, int(i), rows[i].checked);
}

// Changing a list's rows or marks sends notifications back here at once, before the call returns.
// The flag therefore needs to be set only for the length of this method; without it the dialog
// would record choices the user never made. Nothing is moved or hidden here, so layOut() has to
// follow.
void SettingsWindow::sync() {
    syncing_ = true;
    const SettingsDialogContent& c = dialog_.content();
    setText(item(SettingsItem::Heading), c.heading);
    syncChoice(SettingsItem::Api, c.api);
    syncChoice(SettingsItem::Output, c.output);
    syncChoice(SettingsItem::OutputChannels, c.outputChannels);
    syncChoice(SettingsItem::Input, c.input);
    syncChoice(SettingsItem::InputChannels, c.inputChannels);
    syncChoice(SettingsItem::SampleRate, c.sampleRate);
    syncChoice(SettingsItem::BufferSize, c.bufferSize);
    syncChoice(SettingsItem::Appearance, c.appearance);
    setText(item(SettingsItem::InputChannelsLabel), c.inputChannelsLabel);
    setText(item(SettingsItem::MicrophoneNote), c.microphoneNoteText);
    setText(item(SettingsItem::Latency), c.latency);
    EnableWindow(item(SettingsItem::ControlPanel), c.controlPanelEnabled);
    syncMidiList(SettingsItem::MidiInputs, c.midiInputs);
    syncMidiList(SettingsItem::MidiOutputs, c.midiOutputs);
    Button_SetCheck(item(SettingsItem::VirtualInput), c.virtualInputChecked ? BST_CHECKED : BST_UNCHECKED);
    Button_SetCheck(item(SettingsItem::VirtualOutput), c.virtualOutputChecked ? BST_CHECKED : BST_UNCHECKED);
    setText(item(SettingsItem::VirtualInputLabel), c.virtualInputLabel);
    setText(item(SettingsItem::VirtualOutputLabel), c.virtualOutputLabel);
    EnableWindow(item(SettingsItem::Ok), c.okEnabled);
    syncing_ = false;
}

// Works in three steps: it gathers text and system sizes into the input, lets layOutSettings()
// compute the rectangles, and then moves, shows or hides each control. It reads widths from the
// controls' own texts and row heights from the lists, so sync() must have run before.
void SettingsWindow::layOut() {
    const SettingsDialogContent& c = dialog_.content();
    const UINT dpi = window_.dpi();
    const double scale = window_.scale();
    SettingsLayoutInput in;
    in.scale = scale;
    const HDC dc = GetDC(handle());
    // Measuring uses whichever font is selected: the heading font for its own height, then the
    // body font, which stays selected for all widths and wrapped heights below.
    const HGDIOBJ previousFont = SelectObject(dc, headingFont_);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    in.headingHeight = metrics.tmHeight;
    SelectObject(dc, font_);
    GetTextMetricsW(dc, &metrics);
    in.lineHeight = metrics.tmHeight;
    const auto width = [&](SettingsItem which) { return int(textSize(dc, windowText(item(which))).cx); };

    in.apiRow = c.apiShown;
    in.inputChannelsRow = c.inputChannelsShown;
    in.controlPanelButton = c.controlPanelShown;
    in.takesOrSendsNotes = c.takesOrSendsNotes;
    in.midiInputs = {c.midiInputsShown, int(c.midiInputs.size()), 0};
    in.midiOutputs = {c.midiOutputsShown, int(c.midiOutputs.size()), 0};
    in.virtualInputRow = c.virtualInputShown;
    in.virtualOutputRow = c.virtualOutputShown;
    in.appearanceRow = c.appearanceShown;
    // Only labels that will be shown are measured, so a long hidden one does not widen the column.
    // For widths of 60, 95 and 80 the column gets 95.
    std::vector<SettingsItem> labels = {SettingsItem::OutputLabel, SettingsItem::OutputChannelsLabel,
                                        SettingsItem::InputLabel, SettingsItem::SampleRateLabel,
                                        SettingsItem::BufferSizeLabel};
    if (in.apiRow) labels.push_back(SettingsItem::ApiLabel);
    if (in.inputChannelsRow) labels.push_back(SettingsItem::InputChannelsLabel);
    if (in.midiInputs.shown) labels.push_back(SettingsItem::MidiInputsLabel);
    if (in.midiOutputs.shown) labels.push_back(SettingsItem::MidiOutputsLabel);
    if (in.appearanceRow) labels.push_back(SettingsItem::AppearanceLabel);
    for (const SettingsItem label : labels) in.labelWidth = std::max(in.labelWidth, width(label));
    in.edge = GetSystemMetricsForDpi(SM_CYEDGE, dpi);
    in.checkSize = GetSystemMetricsForDpi(SM_CXMENUCHECK, dpi);
    const int controlWidth = scaledLength(320, scale);
    const auto wrappedHeight = [&](const std::string& text) {
        if (text.empty()) return 0;
        const std::wstring wide = toUtf16(text);
        RECT rect{0, 0, controlWidth, 0};
        // DT_CALCRECT draws nothing but extends the rectangle's bottom to the height the wrapped
        // text needs at this width.
        DrawTextW(dc, wide.c_str(), int(wide.size()), &rect, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        return int(rect.bottom);
    };
    in.microphoneNoteHeight = wrappedHeight(c.microphoneNoteText);
    in.rateNoticeHeight = c.noCommonRate ? wrappedHeight(kNoCommonRateText) : 0;
    in.resetTextWidth = width(SettingsItem::Reset);
    in.controlPanelTextWidth = width(SettingsItem::ControlPanel);
    in.okTextWidth = width(SettingsItem::Ok);
    in.cancelTextWidth = width(SettingsItem::Cancel);
    // A font must not be deleted while it is selected into a device context, and createFonts()
    // deletes this one later.
    SelectObject(dc, previousFont);
    ReleaseDC(handle(), dc);

    // A drop-down list's closed height follows its font; read it back from one of them.
    const HWND output = item(SettingsItem::Output);
    // The height passed for a drop-down covers its opened list, while GetWindowRect reports the
    // closed field, whose height is wanted here.
    SetWindowPos(output, nullptr, 0, 0, controlWidth, scaledLength(300, scale), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT closed{};
    GetWindowRect(output, &closed);
    in.dropDownHeight = closed.bottom - closed.top;
    for (auto [list, metricsOf] : {std::pair{SettingsItem::MidiInputs, &in.midiInputs},
                                   std::pair{SettingsItem::MidiOutputs, &in.midiOutputs}}) {
        RECT row{};
        // An empty list has no row to measure, so its itemHeight keeps the value given above.
        if (metricsOf->itemCount > 0 && ListView_GetItemRect(item(list), 0, &row, LVIR_BOUNDS))
            metricsOf->itemHeight = row.bottom - row.top;
    }

    layout_ = layOutSettings(in);
    for (const ControlSpec& spec : kControls) {
        const HWND control = item(spec.item);
        std::optional<LayoutRect> place = layout_[spec.item];
        // The layout input does not say whether there is a latency text, so an empty one is hidden
        // here, after the places are computed.
        if (spec.item == SettingsItem::Latency && c.latency.empty()) place.reset();
        if (!place) {
            ShowWindow(control, SW_HIDE);
            continue;
        }
        const bool dropDown = spec.kind == Kind::DropDown;
        SetWindowPos(control, nullptr, place->x, place->y, place->width,
                     dropDown ? layout_.dropDownListHeight : place->height, SWP_NOZORDER | SWP_NOACTIVATE);
        if (spec.kind == Kind::MidiList) {
            // Read after the list has its new size. The client width leaves out the border and a
            // vertical scroll bar, so the column fills the list without needing a horizontal one.
            RECT client{};
            GetClientRect(control, &client);
            ListView_SetColumnWidth(control, 0, client.right);
        }
        // Shows the control without activating it, as this also runs in the middle of the user's
        // work in the window.
        ShowWindow(control, SW_SHOWNA);
    }
    window_.setClientSize(layout_.clientWidth, layout_.clientHeight);
    // The separators are painted, not moved like controls, so the old lines would stay visible
    // without a full repaint.
    InvalidateRect(handle(), nullptr, TRUE);
}

// Opens the dialog afresh only when the window is hidden. A call while it is visible just brings
// it to the front and keeps the choices made so far.
void SettingsWindow::show() {
    if (!visible()) {
        dialog_.open();
        sync();
        layOut();
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoW(MonitorFromWindow(mainWindow_ != nullptr ? mainWindow_ : handle(), MONITOR_DEFAULTTONEAREST),
                        &monitor);
        RECT rect{};
        // Read after layOut(), which sets the window's final size.
        GetWindowRect(handle(), &rect);
        const RECT& area = monitor.rcWork;
        const int width = rect.right - rect.left;
        const int height = rect.bottom - rect.top;
        // Centres in the work area, which leaves out the taskbar and need not start at zero: on a
        // second monitor from 1920 to 3840, a window 500 wide goes to 1920 + (1920 - 500) / 2 =
        // 2630.
        SetWindowPos(handle(), nullptr, area.left + (area.right - area.left - width) / 2,
                     area.top + (area.bottom - area.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        ShowWindow(handle(), SW_SHOW);
        // Finds the first control in tab order that can take the focus; it skips hidden and
        // disabled ones, so sync() and layOut() must have run.
        if (const HWND first = GetNextDlgTabItem(handle(), nullptr, FALSE)) SetFocus(first);
    }
    SetForegroundWindow(handle());
}

void SettingsWindow::refresh() {
    // A hidden window can be left stale, because show() fills it anew.
    if (!visible()) return;
    dialog_.refill();
    sync();
    layOut();
}

void SettingsWindow::applyTheme() {
    if (handle() == nullptr) return;
    const bool dark = appearanceIsDark(host_.appearance());
    // Comes first, as the list colours and the check box images below are taken from the palette.
    palette_.apply(dark);
    setDarkTitleBar(handle(), dark);
    // Static texts are passed over: their colours come from staticColors() each time they are
    // painted.
    for (const ControlSpec& spec : kControls) {
        const HWND control = item(spec.item);
        if (spec.kind == Kind::DropDown)
            setControlTheme(control, L"DarkMode_CFD", dark);
        else if (spec.kind == Kind::Button || spec.kind == Kind::DefaultButton || spec.kind == Kind::CheckBox)
            setControlTheme(control, L"DarkMode_Explorer", dark);
    }
    // List views do not ask their parent for colours as the other controls do, so theirs have to
    // be set on the control.
    for (const SettingsItem which : {SettingsItem::MidiInputs, SettingsItem::MidiOutputs}) {
        const HWND list = item(which);
        SetWindowTheme(list, dark ? L"DarkMode_Explorer" : L"Explorer", nullptr);
        ListView_SetBkColor(list, palette_.color(ThemeRole::ControlBackground));
        ListView_SetTextBkColor(list, palette_.color(ThemeRole::ControlBackground));
        ListView_SetTextColor(list, palette_.color(ThemeRole::Text));
        setMidiCheckImages(list);
    }
    if (visible()) layOut();
    // RDW_FRAME and RDW_ALLCHILDREN extend the repaint to the title bar and the controls, which
    // would otherwise show the old colours until something else repaints them.
    RedrawWindow(handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// Dark lists get check boxes of their own; light ones the system's. Either way every row
// keeps its check mark.
void SettingsWindow::setMidiCheckImages(HWND list) {
    // Index 0 holds the images of the input list, 1 those of the output list. A null entry means
    // the list still has the system's images, so a light list without images of its own needs no
    // swap.
    const std::size_t which = list == item(SettingsItem::MidiInputs) ? 0 : 1;
    std::vector<bool> checks;
    // Read before the images change, because turning the check boxes off loses the marks.
    for (int i = 0; i < ListView_GetItemCount(list); ++i) checks.push_back(ListView_GetCheckState(list, i) != 0);
    // Hides both the lost and the restored marks from the dialog. The flag is cleared at the end,
    // not put back to its former value, so this must not be called from inside sync().
    syncing_ = true;
    if (palette_.dark()) {
        // Built anew even if the list is dark already, since the dpi may have changed.
        HIMAGELIST images = makeCheckBoxImages(window_.dpi(), palette_.color(ThemeRole::ControlBackground),
                                               palette_.color(ThemeRole::GreyText), palette_.color(ThemeRole::Text));
        // The new images go in before the old ones are destroyed, so the list does not refer to
        // destroyed images.
        ListView_SetImageList(list, images, LVSIL_STATE);
        if (checkImages_[which] != nullptr) ImageList_Destroy(checkImages_[which]);
        checkImages_[which] = images;
    } else if (checkImages_[which] != nullptr) {
        // Turning the check boxes off and on again brings the system's images back.
        ListView_SetImageList(list, nullptr, LVSIL_STATE);
        ImageList_Destroy(std::exchange(checkImages_[which], nullptr));
        ListView_SetExtendedListViewStyleEx(list, LVS_EX_CHECKBOXES, 0);
        ListView_SetExtendedListViewStyleEx(list, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
    }
    for (std::size_t i = 0; i < checks.size(); ++i) ListView_SetCheckState(list, int(i), checks[i]);
    syncing_ = false;
}

void SettingsWindow::close(bool accepted) {
    ShowWindow(handle(), SW_HIDE);
    // Posted, not sent, so the main window reacts after the current handler has returned. The
    // first parameter is 1 for accepted settings and 0 for cancelled ones.
    if (mainWindow_ != nullptr) PostMessageW(mainWindow_, kSettingsClosedMessage, accepted ? 1 : 0, 0);
}

// The common way out for the close box, the Cancel button and the Escape key, which keyboard
// navigation turns into IDCANCEL.
void SettingsWindow::cancel() {
    dialog_.cancel();
    close(false);
}

// One choice can alter the content of other controls, so each is passed to dialog_ first and then
// the whole window is synced and laid out, not just the control that sent the message.
LRESULT SettingsWindow::command(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    const HWND control = reinterpret_cast<HWND>(lParam);
    if (syncing_) return 0;
    const auto selection = [&] { return int(SendMessageW(control, CB_GETCURSEL, 0, 0)); };
    // Ends up false for messages that are no choice, such as a drop-down opening or gaining the
    // focus; these must not cause a new layout.
    bool changed = true;
    if (code == CBN_SELCHANGE) {
        switch (id) {
            case kApiList: dialog_.chooseApi(selection()); break;
            case kOutputList: dialog_.chooseOutput(selection()); break;
            case kInputList: dialog_.chooseInput(selection()); break;
            case kSampleRateList: dialog_.chooseSampleRate(selection()); break;
            case kBufferSizeList: dialog_.chooseBufferSize(selection()); break;
            case kOutputChannelList: dialog_.chooseOutputChannels(selection()); break;
            case kInputChannelList: dialog_.chooseInputChannels(selection()); break;
            case kAppearanceList: dialog_.chooseAppearance(selection()); break;
            default: changed = false;
        }
    } else if (code == BN_CLICKED || code == STN_CLICKED) {
        // BN_CLICKED and STN_CLICKED are both 0, so the id alone tells a button from a clickable
        // label. Enter and Escape come here too, as IDOK and IDCANCEL.
        switch (id) {
            case kResetButton: dialog_.resetToSystemDefault(); break;
            case kControlPanelButton: dialog_.showControlPanel(); break;
            case kVirtualInputBox:
                // An automatic check box has already changed its mark when the click is reported,
                // so the new state can be read from it.
                dialog_.setVirtualInputChecked(Button_GetCheck(item(SettingsItem::VirtualInput)) == BST_CHECKED);
                break;
            case kVirtualOutputBox:
                dialog_.setVirtualOutputChecked(Button_GetCheck(item(SettingsItem::VirtualOutput)) == BST_CHECKED);
                break;
            // A label has no mark of its own, so the stored value is flipped, and the sync() below
            // moves the mark in the box.
            case kVirtualInputText: dialog_.setVirtualInputChecked(!dialog_.content().virtualInputChecked); break;
            case kVirtualOutputText: dialog_.setVirtualOutputChecked(!dialog_.content().virtualOutputChecked); break;
            case IDOK:
                // If the dialog does not accept, the window stays open and is refreshed below.
                // Both ways of closing return early, as a hidden window needs no sync.
                if (dialog_.accept(mainWindowRect_())) {
                    close(true);
                    return 0;
                }
                break;
            case IDCANCEL: cancel(); return 0;
            default: changed = false;
        }
    } else {
        changed = false;
    }
    if (changed && visible()) {
        sync();
        layOut();
    }
    return 0;
}

// Serves both MIDI lists. Whether a mark changes by a click on the box, a click on the name or the
// keyboard, it ends in LVN_ITEMCHANGED, and that branch alone tells the dialog. No sync() follows,
// since the list already shows the new mark.
LRESULT SettingsWindow::notify(const NMHDR& header) {
    const bool inputs = header.idFrom == UINT_PTR(kMidiInputList);
    if (!inputs && header.idFrom != UINT_PTR(kMidiOutputList)) return 0;
    if (header.code == NM_CLICK) {
        // A click on a row's name toggles it, like one on its check box.
        const auto& click = reinterpret_cast<const NMITEMACTIVATE&>(header);
        LVHITTESTINFO hit{};
        hit.pt = click.ptAction;
        const int row = ListView_SubItemHitTest(header.hwndFrom, &hit);
        // A click on the box itself hits the state icon, not the label, and is toggled by the
        // list; toggling it here as well would undo it. A click below the last row gives -1.
        if (row >= 0 && (hit.flags & LVHT_ONITEMLABEL) != 0)
            ListView_SetCheckState(header.hwndFrom, row, !ListView_GetCheckState(header.hwndFrom, row));
    } else if (header.code == LVN_ITEMCHANGED && !syncing_) {
        const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
        // Selection and focus changes are reported as state changes too. A new check mark turns
        // 0x1000 into 0x2000; the two differ by 0x3000, which lies within the mask 0xF000.
        // Selecting a row changes only bit 0x0002, so the masked result is 0 and the change is
        // ignored.
        if ((change.uChanged & LVIF_STATE) != 0 && ((change.uNewState ^ change.uOldState) & LVIS_STATEIMAGEMASK) != 0) {
            const bool checked = ListView_GetCheckState(header.hwndFrom, change.iItem) != 0;
            if (inputs)
                dialog_.setMidiInputChecked(change.iItem, checked);
            else
                dialog_.setMidiOutputChecked(change.iItem, checked);
        }
    }
    return 0;
}

// Check boxes ask for their colours through this message as well as static texts. The tests run
// from general to specific and the last match wins, so a disabled control ends up grey whatever
// role it had before.
LRESULT SettingsWindow::staticColors(HDC dc, HWND control) {
    const SettingsDialogContent& c = dialog_.content();
    ThemeRole role = ThemeRole::Text;
    if (control == item(SettingsItem::Latency)) role = ThemeRole::GreyText;
    if (control == item(SettingsItem::RateNotice)) role = ThemeRole::ErrorText;
    if (control == item(SettingsItem::MicrophoneNote))
        role = c.microphoneNote == MicrophoneNote::Bluetooth ? ThemeRole::WarningText : ThemeRole::GreyText;
    if (!IsWindowEnabled(control)) role = ThemeRole::GreyText;
    SetTextColor(dc, palette_.color(role));
    SetBkColor(dc, palette_.color(ThemeRole::WindowBackground));
    return reinterpret_cast<LRESULT>(palette_.backgroundBrush());
}

}  // namespace korvane::standalone::win32
