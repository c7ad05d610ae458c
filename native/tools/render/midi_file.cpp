#include "render/midi_file.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane::render {
namespace {

// 120 beats per minute, the tempo of a file until its first tempo event.
constexpr std::uint32_t kDefaultMicrosecondsPerBeat = 500000;
// A variable-length quantity has at most four bytes of seven bits: up to 0x0FFFFFFF.
constexpr int kMaxQuantityBytes = 4;

constexpr std::uint8_t kMetaEvent = 0xFF;
constexpr std::uint8_t kSysEx = 0xF0;
constexpr std::uint8_t kSysExEscape = 0xF7;
constexpr std::uint8_t kMetaEndOfTrack = 0x2F;
constexpr std::uint8_t kMetaTempo = 0x51;

std::string hexByte(std::uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", unsigned(value));
    return text;
}

// Reads a range of the file front to back and never past its end: a read that does not fit
// throws MidiFileError naming the range ("track 2"), what was being read and where.
class ByteReader {
public:
    ByteReader(std::span<const std::uint8_t> range, const std::uint8_t* fileStart, std::string name)
        : position_(range.data()),
          end_(range.data() + range.size()),
          fileStart_(fileStart),
          name_(std::move(name)) {}

    bool atEnd() const { return position_ == end_; }
    std::size_t remaining() const { return std::size_t(end_ - position_); }
    std::size_t offset() const { return std::size_t(position_ - fileStart_); }

    std::span<const std::uint8_t> take(std::size_t count, const char* what) {
        if (count > remaining()) fail(name_ + " ends inside " + what);
        const std::span<const std::uint8_t> taken(position_, count);
        position_ += count;
        return taken;
    }
    std::uint8_t byte(const char* what) { return take(1, what)[0]; }
    std::uint32_t bigEndian(std::size_t count, const char* what) {
        std::uint32_t value = 0;
        for (std::uint8_t b : take(count, what)) value = value << 8 | b;
        return value;
    }
    std::uint32_t quantity(const char* what) {
        const std::size_t start = offset();
        std::uint32_t value = 0;
        for (int i = 0; i < kMaxQuantityBytes; ++i) {
            const std::uint8_t b = byte(what);
            value = value << 7 | (b & 0x7F);
            if ((b & 0x80) == 0) return value;
        }
        throw MidiFileError(name_ + ": " + what + " longer than " + std::to_string(kMaxQuantityBytes) +
                            " bytes (at byte " + std::to_string(start) + ")");
    }

    [[noreturn]] void fail(const std::string& message) const {
        throw MidiFileError(message + " (at byte " + std::to_string(offset()) + ")");
    }

private:
    const std::uint8_t* position_;
    const std::uint8_t* end_;
    const std::uint8_t* fileStart_;
    std::string name_;
};

struct Chunk {
    std::string_view id;
    std::span<const std::uint8_t> body;
};

// A chunk header and the body its length gives, which must lie inside the file.
Chunk nextChunk(ByteReader& file) {
    const std::size_t offset = file.offset();
    const std::span<const std::uint8_t> id = file.take(4, "a chunk header");
    const std::uint32_t length = file.bigEndian(4, "a chunk header");
    if (length > file.remaining())
        throw MidiFileError("the chunk at byte " + std::to_string(offset) + " is " + std::to_string(length) +
                            " bytes long, but only " + std::to_string(file.remaining()) + " bytes follow");
    return {{reinterpret_cast<const char*>(id.data()), id.size()}, file.take(length, "a chunk")};
}

struct TimedMessage {
    std::uint64_t pulse;
    std::array<std::uint8_t, 3> midi;  // unused bytes are 0
};

struct TempoMark {
    std::uint64_t pulse;
    std::uint32_t microsecondsPerBeat;
};

struct Track {
    std::vector<TimedMessage> messages;
    std::vector<TempoMark> tempos;
    std::uint64_t endPulse = 0;  // of its End Of Track event
};

// Data bytes after a channel status: one for program change and channel pressure, else two.
int dataByteCount(std::uint8_t status) {
    const std::uint8_t kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

// The events of one MTrk chunk up to its End Of Track; bytes after that are ignored. Running
// status carries over meta and system exclusive events, as tolerant readers do; the
// standard's files never rely on it there.
Track readTrack(ByteReader track, const std::string& name) {
    Track result;
    std::uint8_t runningStatus = 0;  // none yet
    std::uint64_t pulse = 0;         // 64 bits: 2^32 bytes of 0x0FFFFFFF deltas still fit
    while (!track.atEnd()) {
        pulse += track.quantity("a delta time");
        const std::uint8_t first = track.byte("an event");
        if (first == kMetaEvent) {
            const std::uint8_t type = track.byte("a meta event");
            const std::uint32_t length = track.quantity("a meta event's length");
            const std::span<const std::uint8_t> data = track.take(length, "a meta event");
            if (type == kMetaEndOfTrack) {
                result.endPulse = pulse;
                return result;
            }
            if (type == kMetaTempo) {
                if (length != 3)
                    track.fail(name + " has a tempo event of " + std::to_string(length) +
                               " bytes (3 expected)");
                const std::uint32_t microseconds = std::uint32_t(data[0]) << 16 | data[1] << 8 | data[2];
                if (microseconds == 0) track.fail(name + " has a tempo of 0 microseconds per beat");
                result.tempos.push_back({pulse, microseconds});
            }
            continue;
        }
        if (first == kSysEx || first == kSysExEscape) {
            track.take(track.quantity("a system exclusive event's length"), "a system exclusive event");
            continue;
        }
        if (first > kSysEx)
            track.fail(name + " has status byte " + hexByte(first) + ", which a file cannot hold");

        const bool running = first < 0x80;
        if (running && runningStatus == 0)
            track.fail(name + " has a data byte (" + hexByte(first) + ") where an event must begin");
        const std::uint8_t status = running ? runningStatus : first;
        runningStatus = status;
        TimedMessage message{pulse, {status, 0, 0}};
        for (int i = 1; i <= dataByteCount(status); ++i) {
            const std::uint8_t data = i == 1 && running ? first : track.byte("a channel message");
            if (data >= 0x80)
                track.fail(name + " has a channel message with " + hexByte(data) + " as a data byte");
            message.midi[i] = data;
        }
        result.messages.push_back(message);
    }
    track.fail(name + " ends without an End Of Track event");
}

// Pulses to seconds through the tempo map: each change starts a stretch at its own tempo.
class TempoMap {
public:
    TempoMap(std::vector<TempoMark> marks, std::uint16_t pulsesPerBeat) : pulsesPerBeat_(pulsesPerBeat) {
        // Of changes at the same pulse, the last in track order wins.
        std::stable_sort(marks.begin(), marks.end(),
                         [](const TempoMark& a, const TempoMark& b) { return a.pulse < b.pulse; });
        stretches_.push_back({0, 0.0, kDefaultMicrosecondsPerBeat});
        for (const TempoMark& mark : marks) {
            if (mark.pulse == stretches_.back().pulse)
                stretches_.back().microsecondsPerBeat = mark.microsecondsPerBeat;
            else
                stretches_.push_back({mark.pulse, seconds(mark.pulse), mark.microsecondsPerBeat});
        }
    }

    double seconds(std::uint64_t pulse) const {
        const auto after = std::upper_bound(stretches_.begin(), stretches_.end(), pulse,
                                            [](std::uint64_t p, const Stretch& s) { return p < s.pulse; });
        const Stretch& s = *std::prev(after);
        return s.seconds + double(pulse - s.pulse) * (s.microsecondsPerBeat / (double(pulsesPerBeat_) * 1e6));
    }

    std::vector<TempoChange> changes() const {
        std::vector<TempoChange> result;
        for (const Stretch& s : stretches_) result.push_back({s.seconds, 60e6 / s.microsecondsPerBeat});
        return result;
    }

private:
    struct Stretch {
        std::uint64_t pulse;
        double seconds;
        std::uint32_t microsecondsPerBeat;
    };
    std::uint16_t pulsesPerBeat_;
    std::vector<Stretch> stretches_;  // by pulse, the first at 0
};

}  // namespace

Score parseMidiFile(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 4 || std::memcmp(bytes.data(), "MThd", 4) != 0)
        throw MidiFileError("it does not begin with an MThd header");
    ByteReader file(bytes, bytes.data(), "the file");
    const Chunk headerChunk = nextChunk(file);
    ByteReader header(headerChunk.body, bytes.data(), "the header");
    if (headerChunk.body.size() < 6)
        header.fail("the header is " + std::to_string(headerChunk.body.size()) + " bytes long (at least 6 expected)");
    // A longer header (of a later version of the format) has more fields after these.
    const std::uint32_t format = header.bigEndian(2, "the format");
    const std::uint32_t trackCount = header.bigEndian(2, "the track count");
    const std::uint32_t division = header.bigEndian(2, "the time division");
    if (format > 1) header.fail("format " + std::to_string(format) + " is not supported (0 and 1 are)");
    if (trackCount == 0) header.fail("the header declares no tracks");
    if (division & 0x8000) header.fail("SMPTE time division is not supported");
    if (division == 0) header.fail("the header gives 0 pulses per quarter note");

    // The declared tracks, in order; chunks of other kinds are skipped.
    std::vector<Track> tracks;
    while (tracks.size() < trackCount) {
        if (file.atEnd())
            file.fail("the header declares " + std::to_string(trackCount) +
                      " tracks, but the file ends after " + std::to_string(tracks.size()));
        const Chunk chunk = nextChunk(file);
        if (chunk.id != "MTrk") continue;
        const std::string name = "track " + std::to_string(tracks.size() + 1);
        tracks.push_back(readTrack(ByteReader(chunk.body, bytes.data(), name), name));
    }

    std::vector<TempoMark> marks;
    std::vector<TimedMessage> messages;
    for (const Track& track : tracks) {
        marks.insert(marks.end(), track.tempos.begin(), track.tempos.end());
        messages.insert(messages.end(), track.messages.begin(), track.messages.end());
    }
    const TempoMap tempoMap(std::move(marks), std::uint16_t(division));
    // Simultaneous messages keep their order within a track, and lower tracks go first.
    std::stable_sort(messages.begin(), messages.end(),
                     [](const TimedMessage& a, const TimedMessage& b) { return a.pulse < b.pulse; });

    Score score;
    score.events.reserve(messages.size());
    for (const TimedMessage& m : messages) score.events.push_back({tempoMap.seconds(m.pulse), m.midi});
    score.tempos = tempoMap.changes();
    for (const Track& track : tracks)
        score.lengthSeconds = std::max(score.lengthSeconds, tempoMap.seconds(track.endPulse));
    return score;
}

Score readMidiFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw host::HostError(path + ": cannot open the MIDI file");
    std::vector<std::uint8_t> bytes;
    char buffer[1 << 16];
    while (file) {
        file.read(buffer, sizeof buffer);
        bytes.insert(bytes.end(), buffer, buffer + file.gcount());
        if (bytes.size() > kMaxMidiFileBytes)
            throw host::HostError(path + ": larger than " + std::to_string(kMaxMidiFileBytes >> 20) +
                                  " MiB, too large for a MIDI file");
    }
    if (file.bad()) throw host::HostError(path + ": cannot read the MIDI file");
    try {
        return parseMidiFile(bytes);
    } catch (const MidiFileError& error) {
        throw host::HostError(path + ": not a readable Standard MIDI File: " + error.what());
    }
}

}  // namespace korvane::render
