#pragma once

// The Audio/MIDI settings window's colours in the light and dark appearance, and the check
// boxes its MIDI lists draw themselves in the dark one (the system's are light only).

#include <array>
#include <cstdint>
#include <optional>

#include "standalone/standalone_settings.h"

namespace korvane::standalone {

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const Rgb&) const = default;
};

enum class ThemeRole {
    WindowBackground,
    Text,
    GreyText,
    ErrorText,
    WarningText,
    Border,
    ControlBackground,
};

// The colour of a role; nothing where the light appearance takes the system's own colour
// (button face, button text, grey text, window).
std::optional<Rgb> themeColor(bool dark, ThemeRole role);

// Auto follows the system's "AppsUseLightTheme" value (dark when it reads 0; light when it is
// missing).
bool isDarkAppearance(Appearance appearance, std::optional<std::uint32_t> appsUseLightTheme);

// One check-box image of a MIDI list in pixels: a square frame centred in the image and, when
// checked, a mark through three points.
struct CheckBoxImageGeometry {
    int imageSize = 0;    // K: 16 at 96 DPI
    int square = 0;       // Q: 13 at 96 DPI
    int squareLeft = 0;   // the square's offset in the image, both axes
    int frameWidth = 0;   // the frame's thickness
    int markWidth = 0;    // the check mark's line width
    std::array<std::array<double, 2>, 3> markPoints{};  // x, y in image pixels
};

CheckBoxImageGeometry checkBoxImageGeometry(std::uint32_t dpi);

}  // namespace korvane::standalone
