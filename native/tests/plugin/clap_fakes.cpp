/*
 * Fills in CLAP's C records so that a plug-in under test can call them, and leads calls back to a
 * C++ object through the pointer kept in host_data or ctx. What the plug-in sends is logged or
 * copied there, so a test can read it after the call has returned. As the records hold the address
 * of their object, it has to stay in place while the plug-in may use them. PluginHandle drives the
 * other side and must be activated before it can process.
 */
#include "clap_fakes.h"

#include <algorithm>
#include <stdexcept>

#include "engine/param_table.h"

namespace korvane::testing {
namespace {

// Works for records built by FakeHost, whose constructor stores its own address in host_data;
// copies of such a record lead to the same FakeHost.
FakeHost& hostOf(const clap_host_t* host) { return *static_cast<FakeHost*>(host->host_data); }

void CLAP_ABI rescan(const clap_host_t* host, clap_param_rescan_flags flags) {
    hostOf(host).rescans.push_back(flags);
}
void CLAP_ABI clearParam(const clap_host_t*, clap_id, clap_param_clear_flags) {}
void CLAP_ABI requestFlush(const clap_host_t*) {}
void CLAP_ABI markDirty(const clap_host_t*) {}

const clap_host_params_t kHostParams = {rescan, clearParam, requestFlush};
const clap_host_state_t kHostState = {markDirty};

const void* CLAP_ABI hostExtension(const clap_host_t* host, const char* id) {
    FakeHost& self = hostOf(host);
    self.extensionQueries.emplace_back(id);
    // Compares the text, since the plug-in's id string need not be the macro's own pointer. The
    // flags are read on each call, so a test can change the offer between queries.
    if (self.offersParams && std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &kHostParams;
    if (self.offersState && std::strcmp(id, CLAP_EXT_STATE) == 0) return &kHostState;
    return nullptr;
}
void CLAP_ABI hostRequest(const clap_host_t*) {}

}  // namespace

FakeHost::FakeHost(bool offersParams, bool offersState)
    : offersParams(offersParams),
      offersState(offersState),
      host_{CLAP_VERSION_INIT, this,          "Fake Host", "Korvane Tests", "", "1.0",
            hostExtension,     hostRequest,   hostRequest, hostRequest} {}

InputEvents::InputEvents()
    : list_{this,
            [](const clap_input_events_t* list) -> std::uint32_t {
                return std::uint32_t(static_cast<const InputEvents*>(list->ctx)->events_.size());
            },
            [](const clap_input_events_t* list, std::uint32_t i) -> const clap_event_header_t* {
                const auto& events = static_cast<const InputEvents*>(list->ctx)->events_;
                return i < events.size()
                           ? reinterpret_cast<const clap_event_header_t*>(events[i].data())
                           : nullptr;
            }} {}

OutputEvents::OutputEvents(std::size_t capacity)
    : capacity_(capacity),
      list_{this, [](const clap_output_events_t* list, const clap_event_header_t* event) {
                auto& self = *static_cast<OutputEvents*>(list->ctx);
                // At capacity the event is dropped, counted and answered with false; a capacity of
                // 0 refuses even the first push.
                if (self.events_.size() >= self.capacity_) {
                    ++self.refused;
                    return false;
                }
                // The copy is needed because the pushed event need not outlive the call. Its size
                // is rounded up to whole eight-byte words: 20 bytes give (20 + 7) / 8 = 3 words,
                // 56 bytes give 7.
                std::vector<std::uint64_t> words((event->size + 7) / 8);
                std::memcpy(words.data(), event, event->size);
                self.events_.push_back(std::move(words));
                return true;
            }} {}

OutputStream::OutputStream()
    : stream_{this, [](const clap_ostream_t* stream, const void* buffer,
                       std::uint64_t size) -> std::int64_t {
                  auto& self = *static_cast<OutputStream*>(stream->ctx);
                  // Tested first, so bytes.size() is below acceptLimit further down and the
                  // subtraction cannot wrap. With maxPerCall 30 and acceptLimit 50, writes of 100
                  // bytes return 30, then 20, then failReturn.
                  if (self.bytes.size() >= self.acceptLimit) return self.failReturn;
                  const std::size_t count = std::min<std::uint64_t>(
                      {size, self.maxPerCall, self.acceptLimit - self.bytes.size()});
                  self.bytes.append(static_cast<const char*>(buffer), count);
                  return std::int64_t(count);
              }} {}

InputStream::InputStream(std::string text)
    : content(std::move(text)),
      stream_{this, [](const clap_istream_t* stream, void* buffer,
                       std::uint64_t size) -> std::int64_t {
                  auto& self = *static_cast<InputStream*>(stream->ctx);
                  // With 10 bytes of content and maxPerCall 4, large reads return 4, 4, 2 and then
                  // reach the end. The subtraction relies on position not passing content.size().
                  const std::size_t count = std::min<std::uint64_t>(
                      {size, self.maxPerCall, self.content.size() - self.position});
                  if (count == 0) return self.failAtEnd ? -1 : 0;
                  std::memcpy(buffer, self.content.data() + self.position, count);
                  self.position += count;
                  return std::int64_t(count);
              }} {}

clap_event_note_t noteEvent(std::uint16_t type, std::int16_t key, std::uint32_t time,
                            double velocity) {
    clap_event_note_t event{};
    event.header = {sizeof(event), time, CLAP_CORE_EVENT_SPACE_ID, type, 0};
    event.note_id = -1;
    event.port_index = 0;
    event.channel = 0;
    event.key = key;
    event.velocity = velocity;
    return event;
}

clap_event_param_value_t paramValueEvent(clap_id id, double value, std::uint32_t time) {
    clap_event_param_value_t event{};
    event.header = {sizeof(event), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    event.param_id = id;
    // The -1 wildcards address the parameter as a whole rather than one note, port, channel or
    // key.
    event.note_id = -1;
    event.port_index = -1;
    event.channel = -1;
    event.key = -1;
    event.value = value;
    return event;
}

clap_event_midi_t midiEvent(std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                            std::uint32_t time) {
    clap_event_midi_t event{};
    event.header = {sizeof(event), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
    event.data[0] = status;
    event.data[1] = data1;
    event.data[2] = data2;
    return event;
}

clap_event_transport_t transportWithTempo(double tempo) {
    clap_event_transport_t transport{};
    transport.header = {sizeof(transport), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
    transport.flags = CLAP_TRANSPORT_HAS_TEMPO;
    transport.tempo = tempo;
    return transport;
}

PluginHandle::PluginHandle(FakeHost& host) : left(kMaxFrames), right(kMaxFrames) {
    const auto* factory = static_cast<const clap_plugin_factory_t*>(
        clap_entry.get_factory(CLAP_PLUGIN_FACTORY_ID));
    plugin_ = factory->create_plugin(factory, host.clap(), "co.tessaline.korvane");
    if (plugin_ == nullptr || !plugin_->init(plugin_))
        throw std::runtime_error("the plug-in could not be created");
}

PluginHandle::~PluginHandle() {
    // CLAP demands deactivation before destroy; without an active plug-in this call does nothing.
    deactivate();
    plugin_->destroy(plugin_);
}

const clap_plugin_params_t& PluginHandle::params() const {
    return *static_cast<const clap_plugin_params_t*>(
        plugin_->get_extension(plugin_, CLAP_EXT_PARAMS));
}

const clap_plugin_state_t& PluginHandle::state() const {
    return *static_cast<const clap_plugin_state_t*>(
        plugin_->get_extension(plugin_, CLAP_EXT_STATE));
}

bool PluginHandle::activate(double sampleRate) {
    // Promises blocks of 1 to kMaxFrames frames, which is also the length of left and right. A
    // refused activation leaves active_ false, so no deactivate call follows it.
    active_ = plugin_->activate(plugin_, sampleRate, 1, kMaxFrames);
    return active_;
}

void PluginHandle::deactivate() {
    if (active_) plugin_->deactivate(plugin_);
    active_ = false;
}

clap_process_status PluginHandle::process(std::uint32_t frames, const InputEvents* in,
                                          const OutputEvents* out,
                                          const clap_event_transport_t* transport) {
    // These two replace omitted lists, so the plug-in has lists to call in either case; when out
    // is null its pushes are refused.
    const InputEvents noInput;
    const OutputEvents refuseAll(0);
    float* channels[2] = {left.data(), right.data()};
    clap_audio_buffer_t output{channels, nullptr, 2, 0, 0};
    // The steady time of -1 means that none is available. There is no input buffer and one stereo
    // output that writes into left and right, so frames must not exceed kMaxFrames, and a later
    // block overwrites the samples.
    const clap_process_t process{
        -1,       frames,      transport,
        nullptr,  &output,     0,
        1,        (in ? in : &noInput)->clap(),
        (out ? out : &refuseAll)->clap()};
    return plugin_->process(plugin_, &process);
}

double PluginHandle::valueOf(const char* id) const {
    double value = 0.0;
    // The argument is the key in the parameter table, from which the numeric CLAP id is taken. A
    // negative index is caught before kParams is read.
    const int index = paramIndexByKey(id);
    if (index < 0 || !params().get_value(plugin_, kParams[index].clapId, &value))
        throw std::invalid_argument(id);
    return value;
}

}  // namespace korvane::testing
