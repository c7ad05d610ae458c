/*
 * Applies the light or dark appearance to windows, controls and drawn images. appearanceIsDark
 * settles which one holds, and ThemePalette turns that into colours and matching brushes, with
 * system colours where the theme defines none. The free functions carry the same choice to the
 * title bar, to control themes and to check-box images, each on its own and without the palette's
 * state.
 */
#include "standalone/win32/window_theme.h"

#include <dwmapi.h>
#include <uxtheme.h>

#include <cmath>

namespace korvane::standalone::win32 {
namespace {

// Not in every SDK's headers: 20 since Windows 10 20H1, 19 before.
constexpr DWORD kImmersiveDarkMode = 20;
constexpr DWORD kImmersiveDarkModeBefore20H1 = 19;

COLORREF systemColor(ThemeRole role) {
    switch (role) {
        case ThemeRole::WindowBackground: return GetSysColor(COLOR_BTNFACE);
        case ThemeRole::Text: return GetSysColor(COLOR_BTNTEXT);
        case ThemeRole::GreyText: return GetSysColor(COLOR_GRAYTEXT);
        case ThemeRole::ControlBackground: return GetSysColor(COLOR_WINDOW);
        // These roles have no system colour here, so they end as black if the theme leaves them
        // undefined.
        case ThemeRole::ErrorText:
        case ThemeRole::WarningText:
        case ThemeRole::Border: break;
    }
    return RGB(0, 0, 0);
}

}  // namespace

bool appearanceIsDark(Appearance appearance) {
    DWORD value = 0;
    DWORD size = sizeof value;
    // A missing value or one of another type is passed on as no value rather than as 0, which
    // would read as a real setting.
    const bool read = RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                                   L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size) == ERROR_SUCCESS;
    return isDarkAppearance(appearance, read ? std::optional<std::uint32_t>(value) : std::nullopt);
}

ThemePalette::~ThemePalette() { release(); }

void ThemePalette::release() {
    for (HBRUSH* brush : {&background_, &control_, &border_}) {
        // Nulling each handle lets release run again, from apply or the destructor, without
        // deleting a brush twice.
        if (*brush != nullptr) DeleteObject(*brush);
        *brush = nullptr;
    }
}

void ThemePalette::apply(bool dark) {
    dark_ = dark;
    for (std::size_t i = 0; i < colors_.size(); ++i) {
        // Indexes are cast straight to roles, so the enumerators must run from 0 without gaps and
        // match the size of colors_.
        const ThemeRole role = ThemeRole(i);
        const std::optional<Rgb> rgb = themeColor(dark, role);
        colors_[i] = rgb ? RGB(rgb->red, rgb->green, rgb->blue) : systemColor(role);
    }
    // Brushes are made after the colours, which color() reads. Handles obtained before this call
    // are dead afterwards, so users must fetch the brushes again.
    release();
    background_ = CreateSolidBrush(color(ThemeRole::WindowBackground));
    control_ = CreateSolidBrush(color(ThemeRole::ControlBackground));
    border_ = CreateSolidBrush(color(ThemeRole::Border));
}

void setDarkTitleBar(HWND window, bool dark) {
    const BOOL value = dark ? TRUE : FALSE;
    // Systems that do not know the newer attribute number reject it, and the older one is tried.
    if (FAILED(DwmSetWindowAttribute(window, kImmersiveDarkMode, &value, sizeof value)))
        DwmSetWindowAttribute(window, kImmersiveDarkModeBefore20H1, &value, sizeof value);
    // Nothing moves or resizes; SWP_FRAMECHANGED alone makes the system recalculate the frame.
    SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    // An active window is told again that it is active, which makes its caption repaint.
    if (GetActiveWindow() == window) SendMessageW(window, WM_NCACTIVATE, TRUE, 0);
}

void setControlTheme(HWND control, const wchar_t* darkTheme, bool dark) {
    SetWindowTheme(control, dark ? darkTheme : nullptr, nullptr);
}

HIMAGELIST makeCheckBoxImages(UINT dpi, COLORREF background, COLORREF frame, COLORREF mark) {
    const CheckBoxImageGeometry g = checkBoxImageGeometry(dpi);
    const int size = g.imageSize;
    // No mask is requested, so the images are opaque and `background` must match the list they
    // appear on.
    HIMAGELIST images = ImageList_Create(size, size, ILC_COLOR24, 2, 0);
    const HDC screen = GetDC(nullptr);
    const HDC dc = CreateCompatibleDC(screen);
    const HBRUSH fill = CreateSolidBrush(background);
    const HBRUSH frameBrush = CreateSolidBrush(frame);
    const HPEN markPen = CreatePen(PS_SOLID, g.markWidth, mark);
    for (int checked = 0; checked < 2; ++checked) {
        // Made from the screen's context, because a new memory context holds a monochrome bitmap
        // and would yield monochrome copies.
        const HBITMAP bitmap = CreateCompatibleBitmap(screen, size, size);
        const HGDIOBJ previous = SelectObject(dc, bitmap);
        const RECT all{0, 0, size, size};
        FillRect(dc, &all, fill);
        for (int inset = 0; inset < g.frameWidth; ++inset) {
            // FrameRect draws one pixel wide, so thicker frames are nested squares. With
            // squareLeft 2 and square 12, inset 0 spans 2 to 14 and inset 1 spans 3 to 13.
            const RECT square{g.squareLeft + inset, g.squareLeft + inset, g.squareLeft + g.square - inset,
                              g.squareLeft + g.square - inset};
            FrameRect(dc, &square, frameBrush);
        }
        if (checked != 0) {
            const HGDIOBJ oldPen = SelectObject(dc, markPen);
            POINT points[3];
            for (int i = 0; i < 3; ++i)
                points[i] = {LONG(std::lround(g.markPoints[std::size_t(i)][0])),
                             LONG(std::lround(g.markPoints[std::size_t(i)][1]))};
            Polyline(dc, points, 3);
            SelectObject(dc, oldPen);
        }
        // The bitmap must leave the context before ImageList_Add reads it and before it is
        // deleted. The list keeps its own copy.
        SelectObject(dc, previous);
        ImageList_Add(images, bitmap, nullptr);
        DeleteObject(bitmap);
    }
    DeleteObject(markPen);
    DeleteObject(frameBrush);
    DeleteObject(fill);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return images;
}

}  // namespace korvane::standalone::win32
