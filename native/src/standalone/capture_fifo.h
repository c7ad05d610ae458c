#pragma once

// Captured input waiting for the render side: one float ring per input channel, all sharing
// one read position and one fill count. The capture device delivers packets of its own size
// and at its own clock; the render side takes whole blocks. Sized once when a stream opens;
// after that nothing here allocates, locks or calls the system.

#include <cstdint>
#include <vector>

#include "standalone/sample_format.h"

namespace korvane::standalone {

class CaptureFifo {
public:
    // Allocates `channels` rings of `capacityFrames` frames, empty. Not on the audio thread.
    void allocate(std::uint32_t channels, std::uint32_t capacityFrames);
    void release();

    std::uint32_t filledFrames() const { return fill_; }
    std::uint32_t freeFrames() const { return capacity_ - fill_; }

    // Appends min(frames, free space) frames from an interleaved device packet, converted to
    // float; null `packet` appends silence. Answers how many frames it took: the rest of the
    // packet is dropped.
    std::uint32_t pushDeviceFrames(const std::uint8_t* packet, std::uint32_t frames,
                                   const InterleavedLayout& layout);

    // When the capture clock runs ahead of the render clock the ring fills up: once it holds
    // more than two blocks plus half the capture buffer, the oldest frames are dropped so that
    // one block plus half the capture buffer is left.
    void dropExcess(std::uint32_t blockFrames, std::uint32_t captureBufferFrames);

    // Copies the oldest block into `channels` (one pointer per ring) and consumes it, or
    // writes zeros and consumes nothing when less than a block is held. Answers whether the
    // block was there.
    bool popBlock(float* const* channels, std::uint32_t blockFrames);

private:
    std::vector<std::vector<float>> rings_;
    std::uint32_t capacity_ = 0;
    std::uint32_t read_ = 0;  // frame index of the oldest frame in every ring
    std::uint32_t fill_ = 0;
};

}  // namespace korvane::standalone
