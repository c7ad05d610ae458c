/*
 * Converts settings to and from lines of the form key=value. Parsing cuts the text into lines, and
 * applyLine stores what each one says in a shared ParseState, whose flags decide at the end
 * whether anything was found and whether MIDI binding needs a default. Formatting writes the known
 * keys in a fixed order and escapes free text, so a line break inside a value cannot split its
 * line. Unknown keys travel along in otherKeys and are written last.
 */
#include "standalone/settings_text.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace korvane::standalone {
namespace {

// The carriage return is included because lines are split at \n alone; text with \r\n line ends
// therefore parses the same.
constexpr std::string_view kBlanks = " \t\r\n";

// The result points into the argument's memory and must not outlive it.
std::string_view trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// The comparison is exact, so "True" and "on" both read as false.
bool readBool(std::string_view value) { return value == "true" || value == "1" || value == "yes"; }

// Like atol (leading white space, a sign, the digits up to the first other character, 0 when
// there are none), saturating at the 32-bit range instead of overflowing.
std::int32_t readInt(std::string_view value) {
    std::size_t i = 0;
    while (i < value.size() && (value[i] == ' ' || (value[i] >= '\t' && value[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) negative = value[i++] == '-';
    // One above the 32-bit maximum, so that -2147483648 can still be reached; a positive
    // 2147483648 is brought down to 2147483647 by the clamp. Capping at each digit keeps the
    // multiplication within 64 bits however many digits follow.
    constexpr std::int64_t kLimit = std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1;
    std::int64_t magnitude = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
        magnitude = std::min(kLimit, magnitude * 10 + (value[i] - '0'));
    const std::int64_t signedValue = negative ? -magnitude : magnitude;
    return std::int32_t(std::clamp<std::int64_t>(signedValue,
                                                 std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max()));
}

// Expects the value already unescaped, since the file holds the tab as an escape. The first tab
// ends the id and any later one stays in the name; without a tab the whole value is the id and the
// name is empty.
SavedMidiPort readPort(const std::string& value) {
    const std::size_t tab = value.find('\t');
    if (tab == std::string::npos) return {value, {}};
    return {value.substr(0, tab), value.substr(tab + 1)};
}

// What applyLine gathers over all lines. The flags tell a key that was present from one that was
// absent, which the settings alone cannot: midiBindAllPorts=false must not be mistaken for no such
// line.
struct ParseState {
    StandaloneSettings settings;
    bool anyKey = false;
    bool bindAllSeen = false;
    bool midiPortSeen = false;
};

// Lines that are blank, start with #, or lack an equals sign or a key are skipped and do not count
// as a setting. A repeated single-value key overwrites the earlier one, while the MIDI port keys
// add an entry per line.
void applyLine(ParseState& state, std::string_view line) {
    line = trim(line);
    if (line.empty() || line.front() == '#') return;
    // Only the first equals sign splits, so "audioApiName=a=b" gives the value "a=b".
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return;
    const std::string_view key = trim(line.substr(0, equals));
    if (key.empty()) return;
    // Set before the key is recognised, so a text of unknown keys alone still counts as settings.
    state.anyKey = true;
    // Trimming has to come before unescaping. A port with an empty id is stored as \tname, and its
    // tab would be stripped as a blank if it were unescaped first.
    const std::string value = unescapeSettingsValue(trim(line.substr(equals + 1)));
    StandaloneSettings& s = state.settings;

    if (key == "version") s.version = readInt(value);
    else if (key == "audioApiName") s.audioApiName = value;
    else if (key == "outputDeviceId") s.outputDeviceId = value;
    else if (key == "outputDeviceName") s.outputDeviceName = value;
    else if (key == "inputDeviceId") s.inputDeviceId = value;
    else if (key == "inputDeviceName") s.inputDeviceName = value;
    else if (key == "audioOutputUsed") s.audioOutputUsed = readBool(value);
    else if (key == "audioInputUsed") s.audioInputUsed = readBool(value);
    else if (key == "sampleRate") s.sampleRate = readInt(value);
    else if (key == "outputFirstChannel") s.outputFirstChannel = readInt(value);
    else if (key == "inputFirstChannel") s.inputFirstChannel = readInt(value);
    else if (key == "bufferSize") s.bufferSize = readInt(value);
    else if (key == "midiBindAllPorts") {
        s.midiBindAllPorts = readBool(value);
        state.bindAllSeen = true;
    } else if (key == "midiPort") {
        s.midiPorts.push_back(value);
        state.midiPortSeen = true;
    } else if (key == "midiPortId") s.midiPortIds.push_back(readPort(value));
    else if (key == "midiOutputPort") s.midiOutputPorts.push_back(value);
    else if (key == "midiOutputPortId") s.midiOutputPortIds.push_back(readPort(value));
    else if (key == "midiVirtualInput") s.midiVirtualInput = readBool(value);
    else if (key == "midiVirtualOutput") s.midiVirtualOutput = readBool(value);
    else if (key == "screenAppearance")
        s.screenAppearance = value == "light" ? Appearance::Light
                             : value == "dark" ? Appearance::Dark
                                               : Appearance::Auto;
    else if (key == "pluginStatePersistence") {
        // Any value but "none" means Session. The flag makes formatSettingsText write the key
        // again; without it the key stays out of the file.
        s.pluginStatePersistence =
            value == "none" ? StatePersistence::None : StatePersistence::Session;
        s.statePersistenceSet = true;
    } else if (key == "windowX") {
        s.window.x = readInt(value);
        // This key alone sets the flag that formatSettingsText needs before it writes the four
        // window keys.
        s.windowKnown = true;
    } else if (key == "windowY") s.window.y = readInt(value);
    else if (key == "windowWidth") s.window.width = readInt(value);
    else if (key == "windowHeight") s.window.height = readInt(value);
    // Keys are written escaped, so an unknown one is unescaped like a value to come back
    // the same on the next write.
    else s.otherKeys.emplace_back(unescapeSettingsValue(key), value);
}

// Writes the value as given, so callers must pass fixed text, a number or something already
// escaped; a raw line break would start a new line.
void appendLine(std::string& text, std::string_view key, std::string_view value) {
    text.append(key).append("=").append(value).append("\n");
}

void appendString(std::string& text, std::string_view key, std::string_view value) {
    appendLine(text, key, escapeSettingsValue(value));
}

void appendBool(std::string& text, std::string_view key, bool value) {
    appendLine(text, key, value ? "true" : "false");
}

void appendInt(std::string& text, std::string_view key, std::int32_t value) {
    appendLine(text, key, std::to_string(value));
}

// The separating tab is escaped along with the id and name, and readPort finds it again after
// unescaping.
void appendPort(std::string& text, std::string_view key, const SavedMidiPort& port) {
    appendString(text, key, port.id + "\t" + port.name);
}

}  // namespace

// The backslash itself must be doubled, or a path such as C:\new would come back with a line break
// in it; it is written as C:\\new.
std::string escapeSettingsValue(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '\t': escaped += "\\t"; break;
            case '\n': escaped += "\\n"; break;
            case '\r': escaped += "\\r"; break;
            case '\\': escaped += "\\\\"; break;
            default: escaped += c;
        }
    }
    return escaped;
}

std::string unescapeSettingsValue(std::string_view text) {
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (text[i] != '\\' || i + 1 == text.size()) {
            plain += text[i];
            continue;
        }
        switch (const char next = text[++i]) {
            case '\\': plain += '\\'; break;
            case 'n': plain += '\n'; break;
            case 'r': plain += '\r'; break;
            case 't': plain += '\t'; break;
            // An unknown escape keeps its backslash, so a hand-written C:\dir survives, whereas
            // the \n in C:\new is read as a line break.
            default: plain += '\\'; plain += next;
        }
    }
    return plain;
}

std::optional<StandaloneSettings> parseSettingsText(std::string_view text) {
    ParseState state;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // Without a further line end the count is npos, which takes the rest, so an unterminated
        // last line is applied too.
        applyLine(state, text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    if (!state.anyKey) return std::nullopt;
    StandaloneSettings& s = state.settings;
    // Neither key present means the text makes no choice of MIDI inputs, so all are bound. A
    // midiPortId line does not count as a choice here, and ids gathered from such lines are
    // dropped.
    if (!state.bindAllSeen && !state.midiPortSeen) {
        s.midiBindAllPorts = true;
        s.midiPorts.clear();
        s.midiPortIds.clear();
    }
    // A plain return of this reference would copy the settings into the optional.
    return std::move(s);
}

std::string formatSettingsText(const StandaloneSettings& s) {
    std::string text =
        "# rigwell standalone settings.\n"
        "# Audio devices and MIDI ports are matched by id, then by name, when the standalone\n"
        "# starts. An unmatched one falls back to the system default for that run, and is "
        "kept.\n";
    // Written as 1 whatever version the settings were read with.
    appendInt(text, "version", 1);
    appendString(text, "audioApiName", s.audioApiName);
    appendString(text, "outputDeviceId", s.outputDeviceId);
    appendString(text, "outputDeviceName", s.outputDeviceName);
    appendString(text, "inputDeviceId", s.inputDeviceId);
    appendString(text, "inputDeviceName", s.inputDeviceName);
    appendBool(text, "audioOutputUsed", s.audioOutputUsed);
    appendBool(text, "audioInputUsed", s.audioInputUsed);
    appendInt(text, "sampleRate", s.sampleRate);
    if (s.outputFirstChannel != 0) appendInt(text, "outputFirstChannel", s.outputFirstChannel);
    if (s.inputFirstChannel != 0) appendInt(text, "inputFirstChannel", s.inputFirstChannel);
    appendInt(text, "bufferSize", s.bufferSize);
    appendBool(text, "midiBindAllPorts", s.midiBindAllPorts);
    for (const std::string& name : s.midiPorts) appendString(text, "midiPort", name);
    for (const SavedMidiPort& port : s.midiPortIds) appendPort(text, "midiPortId", port);
    for (const std::string& name : s.midiOutputPorts) appendString(text, "midiOutputPort", name);
    for (const SavedMidiPort& port : s.midiOutputPortIds)
        appendPort(text, "midiOutputPortId", port);
    appendBool(text, "midiVirtualInput", s.midiVirtualInput);
    appendBool(text, "midiVirtualOutput", s.midiVirtualOutput);
    appendLine(text, "screenAppearance",
               s.screenAppearance == Appearance::Light  ? "light"
               : s.screenAppearance == Appearance::Dark ? "dark"
                                                        : "auto");
    if (s.statePersistenceSet)
        appendLine(text, "pluginStatePersistence",
                   s.pluginStatePersistence == StatePersistence::None ? "none" : "session");
    if (s.windowKnown) {
        appendInt(text, "windowX", s.window.x);
        appendInt(text, "windowY", s.window.y);
        appendInt(text, "windowWidth", s.window.width);
        appendInt(text, "windowHeight", s.window.height);
    }
    // Settings this code does not know survive a read and a write, in their old order but after
    // the known keys. The key is escaped because applyLine unescapes it.
    for (const auto& [key, value] : s.otherKeys)
        appendLine(text, escapeSettingsValue(key), escapeSettingsValue(value));
    return text;
}

}  // namespace korvane::standalone
