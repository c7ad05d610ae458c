#include "render/midi_file.h"

#include <smf.h>

#include <cstdio>
#include <memory>

#include "host/host_error.h"

namespace korvane::render {
namespace {

// libsmf reports its reasons through GLib's log; collect them for our own message instead of
// letting them reach the terminal on their own.
class GlibMessages {
public:
    GlibMessages() { previous_ = g_log_set_default_handler(&collect, this); }
    ~GlibMessages() { g_log_set_default_handler(previous_, nullptr); }
    GlibMessages(const GlibMessages&) = delete;
    GlibMessages& operator=(const GlibMessages&) = delete;

    const std::string& text() const { return text_; }

private:
    static void collect(const gchar*, GLogLevelFlags, const gchar* message, gpointer self) {
        std::string& text = static_cast<GlibMessages*>(self)->text_;
        if (!text.empty()) text += "; ";
        text += message;
    }

    GLogFunc previous_;
    std::string text_;
};

struct SmfDeleter {
    void operator()(smf_t* smf) const { smf_delete(smf); }
};

bool isChannelMessage(const smf_event_t& event) {
    return event.midi_buffer_length >= 1 && event.midi_buffer[0] >= 0x80 &&
           event.midi_buffer[0] < 0xF0;
}

}  // namespace

Score readMidiFile(const std::string& path, std::string& complaints) {
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        std::fclose(file);
    } else {
        throw host::HostError(path + ": cannot open the MIDI file");
    }
    GlibMessages messages;
    const std::unique_ptr<smf_t, SmfDeleter> smf(smf_load(path.c_str()));
    if (!smf) {
        throw host::HostError(path + ": not a readable Standard MIDI File" +
                              (messages.text().empty() ? "" : " (" + messages.text() + ")"));
    }

    Score score;
    for (int i = 0;; ++i) {
        const smf_tempo_t* tempo = smf_get_tempo_by_number(smf.get(), i);
        if (tempo == nullptr) break;
        if (tempo->microseconds_per_quarter_note > 0)
            score.tempos.push_back({tempo->time_seconds, 60e6 / tempo->microseconds_per_quarter_note});
    }
    if (score.tempos.empty() || score.tempos.front().seconds > 0.0)
        score.tempos.insert(score.tempos.begin(), {0.0, 120.0});  // the file format's default

    smf_rewind(smf.get());
    while (const smf_event_t* event = smf_get_next_event(smf.get())) {
        if (!isChannelMessage(*event)) continue;
        ScoreEvent played{event->time_seconds, {event->midi_buffer[0], 0, 0}};
        for (int b = 1; b < 3 && b < event->midi_buffer_length; ++b)
            played.midi[b] = event->midi_buffer[b];
        score.events.push_back(played);
    }
    complaints = messages.text();
    score.lengthSeconds = smf_get_length_seconds(smf.get());
    if (!score.events.empty() && score.events.back().seconds > score.lengthSeconds)
        score.lengthSeconds = score.events.back().seconds;
    return score;
}

}  // namespace korvane::render
