#include "midi_fixture.h"

#include <gtest/gtest.h>
#include <smf.h>

namespace korvane::render {

void writeMidiFile(const std::string& path, const std::vector<MidiFixtureTempo>& tempos,
                   const std::vector<MidiFixtureEvent>& events) {
    smf_t* smf = smf_new();
    ASSERT_EQ(smf_set_ppqn(smf, 480), 0);
    smf_track_t* tracks[2] = {smf_track_new(), smf_track_new()};
    for (smf_track_t* track : tracks) smf_add_track(smf, track);
    for (const MidiFixtureTempo& tempo : tempos) {
        const int us = tempo.microsecondsPerBeat;
        unsigned char meta[] = {0xFF, 0x51, 0x03, std::uint8_t(us >> 16), std::uint8_t(us >> 8), std::uint8_t(us)};
        smf_track_add_event_pulses(tracks[0], smf_event_new_from_pointer(meta, sizeof meta), tempo.pulse);
    }
    for (const MidiFixtureEvent& e : events)
        smf_track_add_event_pulses(tracks[e.track],
                                   smf_event_new_from_bytes(e.midi[0], e.midi[1], e.midi[2]), e.pulse);
    EXPECT_EQ(smf_save(smf, path.c_str()), 0) << path;
    smf_delete(smf);
}

}  // namespace korvane::render
