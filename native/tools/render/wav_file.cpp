/*
 * Writes two separate float channels to a stereo WAV file, interleaving them in a buffer kept
 * between calls. The object owns the libsndfile handle from construction until close or the
 * destructor releases it, so writes must come before close.
 */
#include "render/wav_file.h"

#include <sndfile.h>

#include "host/host_error.h"

namespace korvane::render {

WavFile::WavFile(const std::string& path, std::uint32_t sampleRate, SampleFormat format)
    : path_(path) {
    SF_INFO info{};
    info.samplerate = int(sampleRate);
    info.channels = 2;
    info.format = SF_FORMAT_WAV | (format == SampleFormat::Pcm24 ? SF_FORMAT_PCM_24 : SF_FORMAT_FLOAT);
    file_ = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file_ == nullptr)
        throw host::HostError(path + ": cannot create the WAV file (" + sf_strerror(nullptr) + ")");
    // Integer formats clip what lies beyond full scale instead of wrapping it around.
    sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

WavFile::~WavFile() {
    if (file_ != nullptr) sf_close(file_);
}

void WavFile::write(const float* left, const float* right, std::uint32_t frames) {
    // Frame i takes slots 2i and 2i + 1, so frame 3 lands in 6 and 7.
    interleaved_.resize(std::size_t(frames) * 2);
    for (std::uint32_t i = 0; i < frames; ++i) {
        interleaved_[2 * i] = left[i];
        interleaved_[2 * i + 1] = right[i];
    }
    if (sf_writef_float(file_, interleaved_.data(), frames) != sf_count_t(frames))
        throw host::HostError(path_ + ": cannot write the WAV file (" + sf_strerror(file_) + ")");
}

void WavFile::close() {
    SNDFILE* file = file_;
    // Cleared before closing, so the destructor does not close the handle a second time, even when
    // the throw below is taken.
    file_ = nullptr;
    if (sf_close(file) != 0) throw host::HostError(path_ + ": cannot finish the WAV file");
}

}  // namespace korvane::render
