#include "webview/linux/program_view.h"

#include <cstdint>
#include <exception>

namespace korvane::webview::faceplate {

ProgramView::ProgramView(MainLoop& loop, BrowserViewOptions options, const std::string& programPath)
    : loop_(loop), options_(std::move(options)) {
    int socket = -1;
    process_ = ProgramProcess::start(programPath, socket);
    if (!process_) return;
    channel_ = std::make_unique<LineChannel>(socket, kMaxProgramLine);
    watch_ = loop_.watch(socket, [this] { service(); });
}

ProgramView::~ProgramView() {
    if (channel_) send(Quit{});
    stop(kQuitGrace);
}

void ProgramView::stop(std::chrono::milliseconds grace) {
    watch_.reset();
    // Closing our end is what makes the program end, also when it never read the quit.
    channel_.reset();
    if (process_) process_->end(grace);
    process_.reset();
}

void* ProgramView::nativeWindow() const { return channel_ ? channel_.get() : nullptr; }

bool ProgramView::bind(const std::string& name, BoundFunction function) {
    if (!channel_) return false;
    bindings_.emplace_back(name, std::move(function));
    send(Bind{name});
    return true;
}

void ProgramView::evaluateScript(const std::string& script) {
    if (channel_) send(Evaluate{script});
}

bool ProgramView::embedInto(void* parentWindow) {
    if (!channel_) return false;
    send(Embed{std::uint64_t(reinterpret_cast<std::uintptr_t>(parentWindow))});
    return true;
}

void ProgramView::setVisible(bool visible) {
    if (channel_) send(Show{visible});
}

// Whatever the socket does not take now goes when the loop finds it writable; what arrived
// meanwhile waits for the loop too, so no call of the page runs inside another operation.
void ProgramView::send(const PluginMessage& message) {
    channel_->send(encode(message));
    updateWriteInterest();
}

void ProgramView::updateWriteInterest() {
    const bool wantsWritable = channel_->hasPendingOutput();
    if (wantsWritable != wantsWritable_) {
        wantsWritable_ = wantsWritable;
        watch_->wantWritable(wantsWritable);
    }
}

void ProgramView::service() {
    if (!channel_) return;
    channel_->receive();
    while (channel_ && channel_->isOpen()) {
        const std::optional<std::string> line = channel_->nextLine();
        if (!line) break;
        if (const std::optional<ProgramMessage> message = parseProgramMessage(*line))
            handle(*message);
    }
    if (!channel_) return;
    channel_->flush();
    if (!channel_->isOpen()) {
        // Its socket closed: the program has ended or is ending (a crash, a kill).
        stop(kQuitGrace);
        return;
    }
    updateWriteInterest();
}

void ProgramView::handle(const ProgramMessage& message) {
    if (const Call* call = std::get_if<Call>(&message)) {
        std::optional<nlohmann::ordered_json> result;
        for (const auto& [name, function] : bindings_) {
            if (name != call->name) continue;
            try {
                result = function(call->arguments);
            } catch (const std::exception&) {
                result.reset();  // a failing function rejects the call
            }
            break;
        }
        channel_->send(encode(Reply{call->id, std::move(result)}));
    } else if (const Fetch* fetch = std::get_if<Fetch>(&message)) {
        std::optional<Resource> resource;
        if (options_.fetchResource) resource = options_.fetchResource(fetch->path);
        channel_->send(encode(Served{fetch->id, std::move(resource)}));
    } else if (const Ask* ask = std::get_if<Ask>(&message)) {
        const bool accept = options_.acceptRequest && options_.acceptRequest(ask->url);
        channel_->send(encode(Decision{ask->id, accept}));
    }
}

}  // namespace korvane::webview::faceplate
