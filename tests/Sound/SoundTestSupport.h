/*
 * Makes test sounds on demand and measures what was rendered from them. A tone shape becomes
 * interleaved 16-bit samples, libsndfile writes those to a file, and the file can be read back as
 * bytes, so a test may use either a path or a memory image. The makers of memory images work in a
 * temporary folder object local to the call and return an empty vector when the folder or file
 * can't be opened. The measuring functions take interleaved stereo floats and look at one channel
 * at a time.
 */
#pragma once

#include "support/TempDir.h"

#include <sndfile.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <string>
#include <vector>

// Test sounds are made here rather than stored: sine tones written as 16-bit
// WAV by libsndfile, and measurements of what the mixer rendered.
namespace SoundTestSupport {

using TempDir = TestSupport::TempDir;

// The defaults give 50 samples per cycle (22050 / 441) and 5512 frames, since 0.25 * 22050 =
// 5512.5 is cut to a whole number.
struct ToneShape {
    float frequency = 441.0f;
    float seconds = 0.25f;
    int sampleRate = 22050;
    int channels = 1;
    float amplitude = 0.5f;
};

inline std::vector<short> toneSamples(const ToneShape& shape) {
    const int frames = static_cast<int>(shape.seconds * shape.sampleRate);
    std::vector<short> samples(static_cast<size_t>(frames) * shape.channels);
    for (int i = 0; i < frames; ++i) {
        double value = shape.amplitude * std::sin(2.0 * M_PI * shape.frequency * i / shape.sampleRate);
        // Each channel of a frame gets the same value. Amplitude has to stay within 1, or the
        // scaled value no longer fits a short.
        for (int c = 0; c < shape.channels; ++c) samples[static_cast<size_t>(i) * shape.channels + c] = static_cast<short>(value * 32767.0);
    }
    return samples;
}

inline bool writeSamplesFile(const std::string& path, const std::vector<short>& samples, int sampleRate,
                             int channels) {
    SF_INFO info = {};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) return false;
    // libsndfile counts frames here, not samples: 200 stereo samples are 100 frames.
    sf_writef_short(file, samples.data(), static_cast<sf_count_t>(samples.size() / channels));
    sf_close(file);
    return true;
}

inline bool writeToneFile(const std::string& path, const ToneShape& shape) {
    return writeSamplesFile(path, toneSamples(shape), shape.sampleRate, shape.channels);
}

inline std::vector<char> readWholeFile(const std::string& path) {
    std::vector<char> bytes;
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) return bytes;
    char chunk[4096];
    size_t got = 0;
    while ((got = fread(chunk, 1, sizeof(chunk), file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    fclose(file);
    return bytes;
}

// A WAV image in memory, by way of a temporary file.
inline std::vector<char> toneWav(const ToneShape& shape) {
    const TestSupport::TempDir dir;
    const std::string path = dir / "tone.wav";
    std::vector<char> bytes;
    if (!dir.path().empty() && writeToneFile(path, shape)) bytes = readWholeFile(path);
    return bytes;
}

// A file image in memory in any format libsndfile writes (SF_FORMAT_FLAC |
// SF_FORMAT_PCM_16, SF_FORMAT_OGG | SF_FORMAT_VORBIS, ...) holding frames
// mono frames of a tone, or of silence when silent.
inline std::vector<char> encodedSound(int format, long long frames, bool silent, int sampleRate = 22050) {
    const TestSupport::TempDir dir;
    if (dir.path().empty()) return {};
    const std::string path = dir / "sound";
    SF_INFO info = {};
    info.samplerate = sampleRate;
    info.channels = 1;
    info.format = format;
    std::vector<char> bytes;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file != nullptr) {
        // Long sounds are written in pieces to bound memory: 70000 frames go out as 65536 and then
        // 4464. For silence the zeros are never overwritten.
        std::vector<short> chunk(65536, 0);
        for (long long done = 0; done < frames;) {
            const long long n = std::min<long long>(frames - done, static_cast<long long>(chunk.size()));
            // The phase is taken from done + i, so the wave runs on unbroken from one chunk to the
            // next.
            for (long long i = 0; i < n && !silent; ++i)
                chunk[size_t(i)] = static_cast<short>(8000.0 * std::sin(2.0 * M_PI * 441.0 * double(done + i) / sampleRate));
            sf_writef_short(file, chunk.data(), n);
            done += n;
        }
        // The file must be closed before it is read back, because closing completes the header and
        // flushes the data.
        sf_close(file);
        bytes = readWholeFile(path);
    }
    return bytes;
}

// Interleaved stereo float as the loopback output renders it.
inline double rms(const std::vector<float>& stereo, int channel, size_t firstFrame = 0, size_t frameCount = SIZE_MAX) {
    const size_t frames = stereo.size() / 2;
    if (firstFrame >= frames) return 0.0;
    // SIZE_MAX means "to the end" and is tested apart, since adding it to a firstFrame of 100
    // would wrap round to 99.
    const size_t end = frameCount == SIZE_MAX ? frames : std::min(frames, firstFrame + frameCount);
    double sum = 0.0;
    for (size_t i = firstFrame; i < end; ++i) sum += double(stereo[i * 2 + channel]) * stereo[i * 2 + channel];
    return end > firstFrame ? std::sqrt(sum / double(end - firstFrame)) : 0.0;
}

// Frequency of a tone from its rising zero crossings, in Hz.
inline double toneFrequency(const std::vector<float>& stereo, int channel, int sampleRate) {
    const size_t frames = stereo.size() / 2;
    int crossings = 0;
    size_t first = 0, last = 0;
    for (size_t i = 1; i < frames; ++i) {
        if (stereo[(i - 1) * 2 + channel] < 0.0f && stereo[i * 2 + channel] >= 0.0f) {
            if (crossings == 0) first = i;
            last = i;
            ++crossings;
        }
    }
    if (crossings < 2) return 0.0;
    // N crossings span N - 1 periods: 5 crossings over 200 frames at 22050 Hz give 4 * 22050 / 200
    // = 441 Hz.
    return double(crossings - 1) * sampleRate / double(last - first);
}

}  // namespace SoundTestSupport
