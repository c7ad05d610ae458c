/*
 * Carries captured audio from interleaved device packets into per-channel rings and out again as
 * whole blocks. All rings share one read index and one fill count, so the write index is worked
 * out as their sum modulo the capacity, and the channels cannot drift apart. Nothing here
 * synchronises, so pushing, dropping and popping must not overlap.
 */
#include "standalone/capture_fifo.h"

#include <algorithm>

namespace korvane::standalone {

void CaptureFifo::allocate(std::uint32_t channels, std::uint32_t capacityFrames) {
    rings_.assign(channels, std::vector<float>(capacityFrames, 0.0f));
    capacity_ = capacityFrames;
    read_ = 0;
    fill_ = 0;
}

void CaptureFifo::release() {
    rings_ = {};
    capacity_ = 0;
    read_ = 0;
    fill_ = 0;
}

std::uint32_t CaptureFifo::pushDeviceFrames(const std::uint8_t* packet, std::uint32_t frames,
                                            const InterleavedLayout& layout) {
    const std::uint32_t taken = std::min(frames, freeFrames());
    const std::uint32_t sampleBytes = bytesPerSample(layout.kind);
    const std::uint32_t frameBytes = sampleBytes * layout.streamChannels;
    // The max avoids a modulo by zero while no rings are allocated; taken is 0 then. With capacity
    // 8, read_ 6 and fill_ 3, writing starts at index 1.
    std::uint32_t position = (read_ + fill_) % std::max(capacity_, 1u);
    for (std::uint32_t i = 0; i < taken; ++i) {
        const std::uint8_t* frame = packet ? packet + std::size_t(i) * frameBytes : nullptr;
        for (std::uint32_t j = 0; j < rings_.size(); ++j)
            rings_[j][position] =
                frame ? readDeviceSample(frame + (layout.firstChannel + j) * sampleBytes,
                                         layout.kind)
                      : 0.0f;
        if (++position == capacity_) position = 0;
    }
    fill_ += taken;
    return taken;
}

void CaptureFifo::dropExcess(std::uint32_t blockFrames, std::uint32_t captureBufferFrames) {
    const std::uint32_t kept = blockFrames + captureBufferFrames / 2;
    // With blocks of 128 and a capture buffer of 256, kept is 256 and the limit 384: at 500 held
    // frames, read_ skips the oldest 244.
    if (fill_ <= blockFrames + kept || capacity_ == 0) return;
    read_ = (read_ + fill_ - kept) % capacity_;
    fill_ = kept;
}

bool CaptureFifo::popBlock(float* const* channels, std::uint32_t blockFrames) {
    const bool whole = fill_ >= blockFrames;
    for (std::uint32_t j = 0; j < rings_.size(); ++j) {
        if (!whole) {
            std::fill_n(channels[j], blockFrames, 0.0f);
            continue;
        }
        // A block may wrap: with capacity 8, read_ 6 and a block of 4, two frames come from the
        // end and two from the start.
        const std::uint32_t first = std::min(blockFrames, capacity_ - read_);
        std::copy_n(rings_[j].data() + read_, first, channels[j]);
        std::copy_n(rings_[j].data(), blockFrames - first, channels[j] + first);
    }
    // The shared position moves only after the loop, because each ring has to be read from the
    // same place.
    if (whole) {
        read_ = (read_ + blockFrames) % capacity_;
        fill_ -= blockFrames;
    }
    return whole;
}

}  // namespace korvane::standalone
