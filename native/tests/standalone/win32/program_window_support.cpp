/*
 * Lets the window tests observe and drive the running program. A vectored exception handler
 * collects debug output, and a wrapper around each audio backend sits between the real stream and
 * the host's callback, noting peak, block size and frame count in a StreamWatch that the test
 * reads. The message pump stands in for the program's loop and checks a condition between batches
 * of messages. Screenshots are copied from the screen and written by a small PNG encoder of its
 * own, which needs no compression library.
 */
#include "program_window_support.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "standalone/audio_backend.h"

namespace korvane::standalone::testing {
namespace {

constexpr DWORD kDebugPrint = 0x40010006;      // DBG_PRINTEXCEPTION_C
constexpr DWORD kDebugPrintWide = 0x4001000A;  // DBG_PRINTEXCEPTION_WIDE_C

// The exception handler is a plain function without context and finds its capture here. There is
// room for one, so only one capture may exist at a time.
DebugOutputCapture* activeCapture = nullptr;

// Forwards everything to the real backend; its stream's callback passes through a watcher.
class WatchedBackend final : public AudioBackend, AudioStreamCallback {
public:
    // The inner backend's events are raised again as this one's own, so a handler set on the
    // wrapper hears them.
    WatchedBackend(std::unique_ptr<AudioBackend> inner, StreamWatch& watch) : inner_(std::move(inner)), watch_(watch) {
        inner_->setEventHandler([this](AudioBackendEvent event, const std::string& message) { raiseEvent(event, message); });
    }
    // The handler captures this object, and inner_ is destroyed only after this body, so it is
    // detached first.
    ~WatchedBackend() override { inner_->setEventHandler({}); }

    std::string apiId() const override { return inner_->apiId(); }
    std::string apiName() const override { return inner_->apiName(); }
    std::vector<AudioDeviceInfo> devices() override { return inner_->devices(); }
    bool rescanDevices() override { return inner_->rescanDevices(); }
    std::string defaultInputId() override { return inner_->defaultInputId(); }
    std::string defaultOutputId() override { return inner_->defaultOutputId(); }
    bool openStream(const AudioStreamConfig& config, AudioStreamResult& result, std::string& error) override {
        return inner_->openStream(config, result, error);
    }
    bool startStream(AudioStreamCallback& callback, std::string& error) override {
        // Set before the stream starts, as the first block may arrive before startStream returns.
        host_ = &callback;
        return inner_->startStream(*this, error);
    }
    void stopStream() override { inner_->stopStream(); }
    bool isStreamOpen() const override { return inner_->isStreamOpen(); }
    bool isStreamRunning() const override { return inner_->isStreamRunning(); }
    bool hasControlPanel() const override { return inner_->hasControlPanel(); }
    bool showControlPanel() override { return inner_->showControlPanel(); }

    void processAudio(const float* const* inputs, std::uint32_t inputCount, float* const* outputs,
                      std::uint32_t outputCount, std::uint32_t frames) override {
        // The host goes first, because the peak is measured on what it has written to the outputs.
        host_->processAudio(inputs, inputCount, outputs, outputCount, frames);
        float peak = 0.0f;
        // Without outputs the peak stays as it is, but the block is still counted below.
        for (std::uint32_t c = 0; outputs != nullptr && c < outputCount; ++c)
            for (std::uint32_t i = 0; i < frames; ++i) peak = std::max(peak, std::fabs(outputs[c][i]));
        if (peak > watch_.peak.load()) watch_.peak.store(peak);
        watch_.lastBlock.store(frames);
        watch_.frames.fetch_add(frames);
    }

private:
    std::unique_ptr<AudioBackend> inner_;
    // Not owned: the watch must outlive every backend made with it.
    StreamWatch& watch_;
    AudioStreamCallback* host_ = nullptr;
};

// The CRC-32 that PNG uses, bit by bit. It is inverted on entry and exit, so passing an earlier
// result as crc continues it over more data.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0) {
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // 0 - 1 gives all ones and 0 - 0 gives zero, so the polynomial is applied only when the
        // lowest bit is set, without a branch.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Highest byte first, as PNG wants it: 1000 becomes 00 00 03 E8.
void appendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(value >> shift));
}

// The length counts the data alone, while the checksum covers type and data. The type must have
// four characters.
void appendChunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
    appendBigEndian(out, std::uint32_t(data.size()));
    std::vector<std::uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    appendBigEndian(out, crc32(typed.data(), typed.size()));
}

// An RGB PNG with the image data in stored (uncompressed) deflate blocks.
std::vector<std::uint8_t> encodePng(int width, int height, const std::vector<std::uint8_t>& rgbRows) {
    // Each row in rgbRows must already begin with its filter byte, so height * (1 + 3 * width)
    // bytes are expected.
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    appendBigEndian(header, std::uint32_t(width));
    appendBigEndian(header, std::uint32_t(height));
    // Eight bits per channel, colour type 2 for RGB, then the standard compression and filter
    // methods and no interlacing.
    header.insert(header.end(), {8, 2, 0, 0, 0});
    appendChunk(png, "IHDR", header);
    std::vector<std::uint8_t> zlib = {0x78, 0x01};
    // The Adler-32 checksum that ends a zlib stream, taken over the uncompressed bytes. A single
    // byte 1 gives a = 2 and b = 2.
    std::uint32_t a = 1, b = 0;
    for (const std::uint8_t byte : rgbRows) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    // A stored block holds at most 65535 bytes, so 70000 bytes become blocks of 65535 and 4465.
    // The test for offset 0 lets empty input still produce its one final block.
    for (std::size_t offset = 0; offset < rgbRows.size() || offset == 0;) {
        const std::size_t length = std::min<std::size_t>(65535, rgbRows.size() - offset);
        const bool last = offset + length == rgbRows.size();
        zlib.push_back(last ? 1 : 0);
        // The length and its complement, low byte first: 4465 is 0x1171 and gives 71 11 8E EE.
        zlib.insert(zlib.end(), {std::uint8_t(length), std::uint8_t(length >> 8), std::uint8_t(~length),
                                 std::uint8_t(~length >> 8)});
        zlib.insert(zlib.end(), rgbRows.begin() + std::ptrdiff_t(offset), rgbRows.begin() + std::ptrdiff_t(offset + length));
        offset += length;
        if (last) break;
    }
    appendBigEndian(zlib, (b << 16) | a);
    appendChunk(png, "IDAT", zlib);
    appendChunk(png, "IEND", {});
    return png;
}

}  // namespace

DebugOutputCapture::DebugOutputCapture() {
    // Set before the handler is registered, so that the first exception already finds its capture.
    // The destructor goes the other way round.
    activeCapture = this;
    handler_ = AddVectoredExceptionHandler(1, &onException);
}

DebugOutputCapture::~DebugOutputCapture() {
    RemoveVectoredExceptionHandler(handler_);
    activeCapture = nullptr;
}

// OutputDebugString raises an exception with the text's length and address as parameters, so fewer
// than two means there is no text to read. The search always continues, which leaves the usual
// handling in place.
LONG CALLBACK DebugOutputCapture::onException(EXCEPTION_POINTERS* exception) {
    const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
    if (activeCapture == nullptr || record.NumberParameters < 2 ||
        (record.ExceptionCode != kDebugPrint && record.ExceptionCode != kDebugPrintWide))
        return EXCEPTION_CONTINUE_SEARCH;
    std::string text;
    if (record.ExceptionCode == kDebugPrint) {
        text = reinterpret_cast<const char*>(record.ExceptionInformation[1]);
    } else {
        const auto* wide = reinterpret_cast<const wchar_t*>(record.ExceptionInformation[1]);
        while (*wide != 0) text += char(*wide++);
    }
    // The handler runs on whichever thread wrote the output, while the test may be reading the
    // lines.
    const std::lock_guard lock(activeCapture->lock_);
    // The narrow call raises once; the wide one, when it converts, may raise the narrow too.
    if (record.ExceptionCode == kDebugPrint) activeCapture->lines_.push_back(std::move(text));
    return EXCEPTION_CONTINUE_SEARCH;
}

// Returns a copy, so the caller can go through it while other threads still log.
std::vector<std::string> DebugOutputCapture::lines() const {
    const std::lock_guard lock(lock_);
    return lines_;
}

bool DebugOutputCapture::contains(const std::string& line) const {
    const std::lock_guard lock(lock_);
    return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
}

void DebugOutputCapture::clear() {
    const std::lock_guard lock(lock_);
    lines_.clear();
}

AudioApiRegistry watchedAudioApis(AudioApiRegistry apis, StreamWatch& watch) {
    for (AudioApiEntry& entry : apis) {
        // The original factory is copied out first; the new one would otherwise call itself. A
        // factory that returns null still does.
        auto create = entry.create;
        entry.create = [create, &watch]() -> std::unique_ptr<AudioBackend> {
            std::unique_ptr<AudioBackend> inner = create();
            if (!inner) return nullptr;
            return std::make_unique<WatchedBackend>(std::move(inner), watch);
        };
    }
    return apis;
}

// Empties the queue, then checks the condition, so both happen at least once even with a timeout
// of 0. WM_QUIT is noted in quit but does not end the wait.
bool pumpUntil(const std::function<bool()>& done, DWORD timeoutMs, HWND dialog, bool* quit) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                if (quit != nullptr) *quit = true;
                continue;
            }
            // A message the dialog has handled must not be dispatched again. IsWindow covers a
            // dialog destroyed meanwhile.
            if (dialog != nullptr && IsWindow(dialog) && IsDialogMessageW(dialog, &message)) continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (done && done()) return true;
        if (GetTickCount64() >= end) return false;
        // Wakes for a new message or after 5 ms, so a condition that another thread fulfils is
        // noticed soon as well.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

void pumpFor(DWORD milliseconds, HWND dialog, bool* quit) { pumpUntil(nullptr, milliseconds, dialog, quit); }

// Copies from the screen, so whatever covers the window is in the picture too. Returns false for
// an invalid or empty window and when the file cannot be written.
bool saveScreenshot(HWND window, const std::wstring& path) {
    RECT rect{};
    if (!GetWindowRect(window, &rect)) return false;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) return false;
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height puts the top row first in memory, the order PNG needs.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    // GDI may still hold the copy in its batch; it has to be finished before the pixels are read
    // through the pointer.
    GdiFlush();
    std::vector<std::uint8_t> rows;
    rows.reserve(std::size_t(height) * (std::size_t(width) * 3 + 1));
    const auto* pixels = static_cast<const std::uint8_t*>(bits);
    for (int y = 0; y < height; ++y) {
        rows.push_back(0);  // no filter
        for (int x = 0; x < width; ++x) {
            // Rows of 32-bit pixels need no padding, so the offset follows from width alone. The
            // bytes are blue, green, red, and are turned round for PNG.
            const std::uint8_t* bgra = pixels + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4;
            rows.insert(rows.end(), {bgra[2], bgra[1], bgra[0]});
        }
    }
    // A bitmap cannot be deleted while it is selected. Deleting it also frees the pixels, which
    // rows already holds by now.
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    const std::vector<std::uint8_t> png = encodePng(width, height, rows);
    std::ofstream file(std::filesystem::path(path), std::ios::binary);
    file.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    return bool(file);
}

}  // namespace korvane::standalone::testing
