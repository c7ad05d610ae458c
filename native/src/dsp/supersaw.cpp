#include "dsp/supersaw.h"

#include <cmath>

namespace korvane {

SupersawGains supersawGains(float width) {
    // Pan positions -w, +0.66w, -0.33w, centre, +0.33w, -0.66w, +w; a saw at position p gets
    // sqrt((1 - p) / 2) on the left and sqrt((1 + p) / 2) on the right.
    const Float4 positions[2] = {{-width, 0.66f * width, -0.33f * width, 0.0f},
                                 {0.33f * width, -0.66f * width, width, 0.0f}};
    SupersawGains gains;
    for (int half = 0; half < 2; ++half) {
        gains.left[half] = squareRoot((1.0f - positions[half]) / 2.0f);
        gains.right[half] = squareRoot((1.0f + positions[half]) / 2.0f);
    }
    gains.left[0][3] = gains.right[0][3] = 0.70710677f;  // the centre saw
    gains.left[1][3] = gains.right[1][3] = 0.0f;         // the unused lane
    return gains;
}

}  // namespace korvane
