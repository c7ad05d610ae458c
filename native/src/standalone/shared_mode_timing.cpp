/*
 * Converts between stream time and frames and picks block, period and buffer sizes from them. The
 * functions are pure and take each other's results as plain numbers.
 */
#include "standalone/shared_mode_timing.h"

#include <algorithm>

namespace korvane::standalone {

std::uint32_t framesInDuration(std::uint32_t rate, std::int64_t duration) {
    if (duration <= 0) return 0;
    // Widened to 64 bits before multiplying; half a second's worth of units makes the division
    // round to nearest. 29025 units at 44100 Hz give 128.
    return std::uint32_t((std::int64_t(rate) * duration + kHundredNanosecondsPerSecond / 2) /
                         kHundredNanosecondsPerSecond);
}

std::int64_t durationOfFrames(std::uint32_t rate, std::uint64_t frames) {
    if (rate == 0) return 0;
    // Rounding up keeps the frames covered: 128 at 44100 Hz is 29024.9 units, returned as 29025.
    return std::int64_t((frames * kHundredNanosecondsPerSecond + rate - 1) / rate);
}

std::uint32_t streamBlockFrames(std::uint32_t requestedFrames, std::uint32_t rate,
                                std::int64_t defaultPeriod) {
    if (requestedFrames > 0) return std::min(requestedFrames, kMaxBlockFrames);
    return std::max(framesInDuration(rate, defaultPeriod), 1u);
}

std::uint32_t lowLatencyPeriodFrames(std::uint32_t blockFrames, std::uint32_t fundamental,
                                     std::uint32_t minimum, std::uint32_t maximum) {
    if (fundamental == 0 || maximum <= minimum) return 0;
    std::uint32_t period = std::clamp(blockFrames, minimum, maximum);
    // A block of 200 with fundamental 48 becomes 240. Rounding up can pass the maximum, hence the
    // second clamp.
    period = (period + fundamental - 1) / fundamental * fundamental;
    return std::clamp(period, minimum, maximum);
}

std::uint64_t sharedBufferFrames(std::uint32_t periodFrames, std::uint32_t blockFrames,
                                 bool drivesStream) {
    // Period 480 and block 128 give 736 when driving, 1216 when following.
    return drivesStream ? std::uint64_t(periodFrames) + 2 * std::uint64_t(blockFrames)
                        : 2 * (std::uint64_t(periodFrames) + blockFrames);
}

std::vector<std::uint32_t> endpointSampleRates(std::uint32_t currentRate) {
    static constexpr std::uint32_t kCommonRates[] = {
        4000,  5512,  8000,  9600,   11025,  16000,  22050,  32000,
        44100, 48000, 88200, 96000, 176400, 192000, 352800, 384000};
    constexpr std::uint32_t kHighestOffered = 192000;
    std::vector<std::uint32_t> rates;
    for (const std::uint32_t rate : kCommonRates)
        if (rate <= kHighestOffered) rates.push_back(rate);
    // Added after the filter, so a current rate of 384000 is still offered.
    if (currentRate > 0) rates.push_back(currentRate);
    std::sort(rates.begin(), rates.end());
    rates.erase(std::unique(rates.begin(), rates.end()), rates.end());
    return rates;
}

}  // namespace korvane::standalone
