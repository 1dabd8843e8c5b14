#pragma once

#include <sndfile.h>

namespace Quendal {
namespace Audio {

// libsndfile reading a sound from a memory block or a file, as 16-bit frames.
class Decoder {
public:
    Decoder() = default;
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // The block must outlive the decoder.
    bool openMemory(const char* data, unsigned length);
    bool openPath(const char* path);

    // Frames read (0 at the end or on error); out holds frames x channels values.
    long long read(short* out, long long frames);
    bool rewind();
    const char* errorText() const;

    int channels() const { return mInfo.channels; }
    int sampleRate() const { return mInfo.samplerate; }
    long long frames() const { return mInfo.frames; }

private:
    static sf_count_t _length(void* user);
    static sf_count_t _seek(sf_count_t offset, int whence, void* user);
    static sf_count_t _read(void* out, sf_count_t count, void* user);
    static sf_count_t _write(const void* data, sf_count_t count, void* user);
    static sf_count_t _tell(void* user);

    SNDFILE* mFile = nullptr;
    SF_INFO mInfo = {};
    SF_VIRTUAL_IO mIO = {};
    const char* mData = nullptr;
    sf_count_t mLength = 0;
    sf_count_t mPosition = 0;
};

}  // namespace Audio
}  // namespace Quendal
