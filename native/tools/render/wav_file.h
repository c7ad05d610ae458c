#pragma once

// A stereo WAV file written through libsndfile.

#include <cstdint>
#include <string>
#include <vector>

#include "render/options.h"

typedef struct sf_private_tag SNDFILE;

namespace korvane::render {

class WavFile {
public:
    // Throws host::HostError when the file cannot be created.
    WavFile(const std::string& path, std::uint32_t sampleRate, SampleFormat format);
    ~WavFile();
    WavFile(const WavFile&) = delete;
    WavFile& operator=(const WavFile&) = delete;

    // Appends frames of the two channels. Throws host::HostError when the write fails.
    void write(const float* left, const float* right, std::uint32_t frames);
    // Flushes and closes; throws host::HostError when that fails. The destructor closes
    // quietly when close was not called.
    void close();

private:
    std::string path_;
    SNDFILE* file_;
    std::vector<float> interleaved_;
};

}  // namespace korvane::render
