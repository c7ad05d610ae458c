/*
 * Decides the settings window's colours and whether it is dark, and sizes the check-box image. The
 * three functions are independent and keep no state, so a new DPI or appearance takes effect only
 * through calling them again.
 */
#include "standalone/settings_theme.h"

#include <algorithm>

namespace korvane::standalone {

std::optional<Rgb> themeColor(bool dark, ThemeRole role) {
    switch (role) {
        case ThemeRole::WindowBackground: return dark ? std::optional(Rgb{32, 32, 32}) : std::nullopt;
        case ThemeRole::Text: return dark ? std::optional(Rgb{255, 255, 255}) : std::nullopt;
        case ThemeRole::GreyText: return dark ? std::optional(Rgb{160, 160, 160}) : std::nullopt;
        case ThemeRole::ErrorText: return dark ? Rgb{255, 153, 164} : Rgb{196, 43, 28};
        case ThemeRole::WarningText: return dark ? Rgb{255, 159, 10} : Rgb{202, 80, 16};
        case ThemeRole::Border: return dark ? Rgb{70, 70, 70} : Rgb{204, 204, 204};
        case ThemeRole::ControlBackground: return dark ? std::optional(Rgb{43, 43, 43}) : std::nullopt;
    }
    return std::nullopt;
}

bool isDarkAppearance(Appearance appearance, std::optional<std::uint32_t> appsUseLightTheme) {
    switch (appearance) {
        case Appearance::Light: return false;
        case Appearance::Dark: return true;
        case Appearance::Auto: break;
    }
    // A missing value is an empty optional, which compares unequal to 0, so it reads as light
    // without a separate test.
    return appsUseLightTheme == 0u;
}

// At 144 DPI: image 24, square 19 (19.5 cut), offset (24 - 19) / 2 = 2, frame 1, mark 2.
CheckBoxImageGeometry checkBoxImageGeometry(std::uint32_t dpi) {
    CheckBoxImageGeometry g;
    g.imageSize = int(16 * dpi / 96);
    g.square = int(13 * dpi / 96);
    g.squareLeft = (g.imageSize - g.square) / 2;
    g.frameWidth = std::max(1, int(dpi / 96));
    g.markWidth = g.square / 7 < 3 ? 2 : g.square / 7;
    const double left = g.squareLeft;
    const double side = g.square;
    // Fractions of the square's side, so the mark scales with it.
    const double points[3][2] = {{0.22, 0.52}, {0.42, 0.72}, {0.78, 0.30}};
    for (int i = 0; i < 3; ++i) g.markPoints[i] = {left + points[i][0] * side, left + points[i][1] * side};
    return g;
}

}  // namespace korvane::standalone
