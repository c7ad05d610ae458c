/*
 * Finds the tempo by walking the time-ordered map to the last change at or before the given time.
 */
#include "render/score.h"

namespace korvane::render {

double Score::tempoAt(double seconds) const {
    double tempo = 120.0;
    for (const TempoChange& change : tempos) {
        if (change.seconds > seconds) break;
        tempo = change.beatsPerMinute;
    }
    return tempo;
}

}  // namespace korvane::render
