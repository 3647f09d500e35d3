#pragma once
// libmpg123 alone, the reference the MP3 decoder's tests and benchmark measure ours against:
// a whole file fed at once, every frame's samples as it decodes them, no gapless trimming,
// no resampling, the info frame decoded as audio.

#include <mpg123.h>

#include <stddef.h>

// A handle whose output is encoding (MPG123_ENC_FLOAT_32, MPG123_ENC_SIGNED_16) at every rate.
inline mpg123_handle* TestMpg123New(int encoding) {
    mpg123_handle* h = mpg123_new(nullptr, nullptr);
    mpg123_param(h, MPG123_FLAGS, MPG123_QUIET | MPG123_IGNORE_INFOFRAME, 0);
    mpg123_format_none(h);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
        mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, encoding);
    return h;
}

// Decodes the file from its start, calling frame(audio, bytes) for each frame; returns the
// frame count.
template <class Frame>
int TestMpg123Decode(mpg123_handle* h, const void* data, size_t bytes, Frame&& frame) {
    mpg123_open_feed(h);
    mpg123_feed(h, static_cast<const unsigned char*>(data), bytes);
    int frames = 0;
    for (;;) {
        off_t num = 0;
        unsigned char* audio = nullptr;
        size_t n = 0;
        int result = mpg123_decode_frame(h, &num, &audio, &n);
        if (result == MPG123_NEW_FORMAT)
            continue;
        if (result != MPG123_OK)
            return frames;
        ++frames;
        frame(audio, n);
    }
}
