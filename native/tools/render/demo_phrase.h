#pragma once

// The built-in phrase: nine bars in A minor at 136 beats per minute. Supersaw chords over a
// bass note (Am, F, C, G, twice), a sixteenth-note arpeggio over the chords from the third
// bar on, and a last held Am chord. It comes with its own sound: the default patch with a
// brighter filter, chorus, an echo and a hall.

#include <span>

#include "render/options.h"
#include "render/score.h"

namespace korvane::render {

Score demoPhrase();

// Applied before any --state or --set, so both override it.
std::span<const ParamSetting> demoPatch();

}  // namespace korvane::render
