#pragma once
// The MPEG audio Layer III decoder: interleaved 16-bit PCM, one frame per call, from a block
// of memory that holds the whole file. Ours is the frame layer: the frame search, the frame
// figures, the reads from memory, the PCM buffer and its copy. The spectral work beneath
// (Huffman decoding, requantisation, stereo, filter bank and synthesis) is libmpg123's,
// one handle per stream, fed exactly the frames our search accepts. Used from the decode
// thread only; Mp3Startup runs before it starts.

#include <stddef.h>
#include <stdint.h>

struct WaveFormat;
struct mpg123_handle_struct;

// Set by the first Mp3Startup, never cleared.
extern bool s_mp3Started;

// One frame of PCM at most: 1,152 samples x 2 channels x 2 bytes.
constexpr uint32_t MP3_PCM_BYTES = 4608;
// The largest frame the layer hands to the decoder (a free-format frame included).
constexpr uint32_t MP3_FRAME_MAX_BYTES = 3456;

// The state of one stream. Mp3Open (re)starts it on a block of data, which the caller keeps
// alive; the stream owns its decoder handle until it is destroyed.
struct Mp3Stream {
    Mp3Stream();
    ~Mp3Stream();
    Mp3Stream(const Mp3Stream&) = delete;
    Mp3Stream& operator=(const Mp3Stream&) = delete;

    mpg123_handle_struct* decoder;
    bool decoderOpen;         // the handle's feed is open and in step with our frames
    bool refusalLogged;       // one log line per stream for frames the decoder refuses
    uint32_t decoderFreeBytes;  // free-format length the handle was opened with, 0 for none

    const uint8_t* source;
    uint32_t sourceBytes;
    uint32_t readPos;
    int32_t nextSearch;       // 0: search from the data's start; -1: go on after the last frame
    uint32_t reservoirBytes;  // main data received since the open (capped at the reservoir's size)

    // The current frame: its bytes as the decoder gets them, and its figures.
    alignas(16) uint8_t frame[MP3_FRAME_MAX_BYTES];
    uint32_t frameBytes;
    uint32_t headerBytes;     // 4, or 6 with the CRC
    uint32_t sideBytes;       // 9, 17 or 32
    uint32_t mainDataBegin;
    bool mpeg25;
    uint32_t id;
    uint32_t bitrateIndex;
    uint32_t samplingIndex;
    uint32_t padding;
    uint32_t mode;
    uint32_t bitrate;
    uint32_t sampleRate;
    uint32_t channels;
    uint32_t granules;
    uint32_t mainDataBytes;

    // Set by the first frame found after an open.
    bool refPresent;
    bool refMpeg25;
    uint32_t refId;
    uint32_t refSamplingIndex;
    // The unpadded length of the stream's free-format frames, from the distance to the next
    // matching header; 0 until one is measured.
    uint32_t freeBytes;

    alignas(16) uint8_t pcm[MP3_PCM_BYTES];
    uint32_t pcmEnd;
    uint32_t pcmRead;
};

// Always 1.
int Mp3Startup();
int Mp3Shutdown();

// 1 when a frame is found in the data (format, if given, is filled from it), else 0.
int Mp3Open(Mp3Stream* mp, const void* data, uint32_t bytes, WaveFormat* format);

// Decodes the next frame and appends its PCM at *dstPtr, advancing *dstPtr and reducing
// *dstBytes. 1: PCM copied; 0: the end, or a frame that gave no PCM; -2: the frame's PCM is
// larger than *dstBytes (it is dropped).
int Mp3Decode(Mp3Stream* mp, uint8_t** dstPtr, uint32_t* dstBytes);

// PCM bytes of one frame.
int Mp3FrameBytes(uint32_t samplesPerSec, uint32_t channels, uint32_t bytesPerSample);

// Samples in 16-bit units to 16-bit PCM: rounded to nearest, ties to even, saturated.
void IMp3ConvertPcm(const float* src, int16_t* dst, size_t count);
