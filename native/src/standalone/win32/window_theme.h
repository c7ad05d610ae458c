#pragma once

// The light and dark appearance on Windows: the palette as colours and brushes, the dark
// title bar, the controls' themes, and the check-box images of the dark MIDI lists.

#include <windows.h>
#include <commctrl.h>

#include <array>

#include "standalone/settings_theme.h"
#include "standalone/standalone_settings.h"

namespace korvane::standalone::win32 {

// Whether `appearance` is dark here: auto reads the user's "AppsUseLightTheme" value.
bool appearanceIsDark(Appearance appearance);

class ThemePalette {
public:
    ThemePalette() = default;
    ~ThemePalette();
    ThemePalette(const ThemePalette&) = delete;
    ThemePalette& operator=(const ThemePalette&) = delete;

    // Takes the colours of the appearance and makes the brushes anew.
    void apply(bool dark);
    bool dark() const { return dark_; }
    COLORREF color(ThemeRole role) const { return colors_[std::size_t(role)]; }
    HBRUSH backgroundBrush() const { return background_; }
    HBRUSH controlBrush() const { return control_; }
    HBRUSH borderBrush() const { return border_; }

private:
    void release();

    bool dark_ = false;
    std::array<COLORREF, 7> colors_{};
    HBRUSH background_ = nullptr;
    HBRUSH control_ = nullptr;
    HBRUSH border_ = nullptr;
};

// The immersive dark title bar, and the frame redrawn for it.
void setDarkTitleBar(HWND window, bool dark);
// A control's visual theme: `darkTheme` when dark, the default otherwise.
void setControlTheme(HWND control, const wchar_t* darkTheme, bool dark);

// Two images (unchecked, checked) for a list view's state image list at `dpi`; the caller
// owns the list.
HIMAGELIST makeCheckBoxImages(UINT dpi, COLORREF background, COLORREF frame, COLORREF mark);

}  // namespace korvane::standalone::win32
