#include "Engine/Sound/Mp3/Mp3.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Mem.h"
#include "Engine/Sound/SndFormat.h"

#include <mpg123.h>
#include <xmmintrin.h>
#include <emmintrin.h>

bool s_mp3Started;

namespace {

// The search gives up once it has taken this many bytes without finding a frame.
constexpr uint32_t SEARCH_LIMIT = 4096;
// The bit reservoir a frame's main data may reach back into.
constexpr uint32_t RESERVOIR_BYTES = 8192;
constexpr uint32_t SYNC_MASK = 0xFFE00000;

// Layer III bit rates in kbit/s: MPEG-1, then MPEG-2 and 2.5. Index 0 is free format.
constexpr uint16_t BITRATES[2][15] = {
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
};
// Sampling rates by sampling index: MPEG-1, MPEG-2, MPEG-2.5.
constexpr uint32_t SAMPLE_RATES[3][3] = {
    {44100, 48000, 32000},
    {22050, 24000, 16000},
    {11025, 12000, 8000},
};

uint32_t ReadU32Be(const uint8_t* p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

// The frame's figures from the fields of its header.
void SetFigures(Mp3Stream* mp) {
    bool mpeg1 = mp->id == 1;
    // ID 1 with the 2.5 bit is a reserved version; it takes the MPEG-1 rates.
    int rateRow = mpeg1 ? 0 : (mp->mpeg25 ? 2 : 1);
    mp->bitrate = BITRATES[mpeg1 ? 0 : 1][mp->bitrateIndex] * 1000u;
    mp->sampleRate = SAMPLE_RATES[rateRow][mp->samplingIndex];
    mp->channels = mp->mode == 3 ? 1 : 2;
    mp->granules = mpeg1 ? 2 : 1;
    mp->sideBytes = mpeg1 ? (mp->channels == 1 ? 17 : 32) : (mp->channels == 1 ? 9 : 17);
}

// A free-format frame is as long as the distance to the next header of the stream's kind;
// the stream's frames keep that length (padding aside). Without a next header within a
// frame's reach, the frame runs to the end of the data when that is within reach; else it
// has no length.
uint32_t MeasureFreeFrame(const Mp3Stream* mp, uint32_t headerPos, uint32_t header) {
    constexpr uint32_t KIND_MASK = 0xFFFE0C00;
    // One byte short of the buffer, so a padded frame of the same length fits too.
    uint32_t reach = headerPos + MP3_FRAME_MAX_BYTES - 1;
    for (uint32_t pos = mp->readPos; pos + 4 <= mp->sourceBytes && pos <= reach; ++pos) {
        uint32_t next = ReadU32Be(mp->source + pos);
        if ((next & KIND_MASK) == (header & KIND_MASK) && (next & 0xF000) == 0)
            return pos - headerPos - mp->padding;
    }
    if (mp->sourceBytes <= reach)
        return mp->sourceBytes - headerPos - mp->padding;
    return 0;
}

// Finds the next frame from start: its header, CRC and side information read, its figures
// set. False when no frame begins within the search limit, or its side information is cut off.
bool Search(Mp3Stream* mp, uint32_t start) {
    uint32_t pos = start;
    uint32_t taken = 0;
    uint32_t window = 0;
    for (;;) {
        if (taken > SEARCH_LIMIT || pos >= mp->sourceBytes)
            return false;
        window = window << 8 | mp->source[pos++];
        if (++taken < 4 || (window & SYNC_MASK) != SYNC_MASK)
            continue;
        bool mpeg25 = !(window >> 20 & 1);
        uint32_t id = window >> 19 & 1;
        uint32_t layer = window >> 17 & 3;
        uint32_t bitrateIndex = window >> 12 & 15;
        uint32_t samplingIndex = window >> 10 & 3;
        if (bitrateIndex == 15 || samplingIndex == 3 || layer != 1)
            continue;
        if (mp->refPresent && (id != mp->refId || mpeg25 != mp->refMpeg25 ||
                               samplingIndex != mp->refSamplingIndex))
            continue;
        if (!mp->refPresent) {
            mp->refPresent = true;
            mp->refId = id;
            mp->refMpeg25 = mpeg25;
            mp->refSamplingIndex = samplingIndex;
        }
        uint32_t headerPos = pos - 4;
        mp->mpeg25 = mpeg25;
        mp->id = id;
        mp->bitrateIndex = bitrateIndex;
        mp->samplingIndex = samplingIndex;
        mp->padding = window >> 9 & 1;
        mp->mode = window >> 6 & 3;
        SetFigures(mp);
        // The decoder gets the reserved version as the MPEG-1 frame it is read as.
        uint32_t fed = id ? window | 1u << 20 : window;
        mp->frame[0] = (uint8_t)(fed >> 24);
        mp->frame[1] = (uint8_t)(fed >> 16);
        mp->frame[2] = (uint8_t)(fed >> 8);
        mp->frame[3] = (uint8_t)fed;
        // The CRC is carried to the decoder but never checked.
        mp->headerBytes = (window >> 16 & 1) ? 4 : 6;
        uint32_t extra = mp->headerBytes - 4 + mp->sideBytes;
        if (mp->sourceBytes - pos < extra)
            return false;
        MemCopy(mp->frame + 4, mp->source + pos, extra);
        mp->readPos = pos + extra;
        const uint8_t* side = mp->frame + mp->headerBytes;
        mp->mainDataBegin = id ? (side[0] << 1 | side[1] >> 7) : side[0];

        uint32_t length = 0;
        if (bitrateIndex != 0) {
            length = mp->bitrate * (id ? 144 : 72) / mp->sampleRate;
        } else {
            if (mp->freeBytes == 0)
                mp->freeBytes = MeasureFreeFrame(mp, headerPos, window);
            length = mp->freeBytes;
        }
        uint32_t total = length + mp->padding;
        uint32_t head = mp->headerBytes + mp->sideBytes;
        mp->mainDataBytes = total > head ? total - head : 0;
        mp->frameBytes = head + mp->mainDataBytes;
        return true;
    }
}

bool OpenDecoder(Mp3Stream* mp) {
    mpg123_handle* decoder = mp->decoder;
    long freeSize = mp->freeBytes ? (long)mp->freeBytes - 4 : -1;
    if (mpg123_param(decoder, MPG123_FREEFORMAT_SIZE, freeSize, 0) != MPG123_OK ||
        mpg123_open_feed(decoder) != MPG123_OK) {
        LogWrite(LOG_TYPE_ERROR, "Mp3: the decoder cannot open a stream: %s", mpg123_strerror(decoder));
        return false;
    }
    mp->decoderOpen = true;
    mp->decoderFreeBytes = mp->freeBytes;
    return true;
}

// One frame through the decoder into the PCM buffer. A frame the decoder refuses (or
// answers with other than one frame of samples) becomes a frame of silence, and the
// decoder starts afresh with the next frame.
bool DecodeFrame(Mp3Stream* mp, bool keep) {
    uint32_t samples = 576 * mp->granules * mp->channels;
    if (!mp->decoderOpen || mp->decoderFreeBytes != mp->freeBytes) {
        if (!OpenDecoder(mp))
            return false;
    }
    mpg123_handle* decoder = mp->decoder;
    int result = MPG123_ERR;
    unsigned char* audio = nullptr;
    size_t bytes = 0;
    // A free-format frame without a length has nothing the decoder could take.
    bool fed = mp->bitrateIndex != 0 || mp->freeBytes != 0;
    if (fed && mpg123_feed(decoder, mp->frame, mp->frameBytes) == MPG123_OK) {
        off_t frameNumber = 0;
        result = mpg123_decode_frame(decoder, &frameNumber, &audio, &bytes);
        // A new format is announced once, before the frame's samples.
        if (result == MPG123_NEW_FORMAT)
            result = mpg123_decode_frame(decoder, &frameNumber, &audio, &bytes);
    }
    bool decoded = result == MPG123_OK && bytes == samples * sizeof(float);
    if (!decoded) {
        mp->decoderOpen = false;
        if (keep && !mp->refusalLogged) {
            mp->refusalLogged = true;
            const char* reason = !fed ? "a free-format frame without a next header"
                                 : result == MPG123_OK ? "not one frame of samples"
                                                       : mpg123_plain_strerror(result);
            LogWrite(LOG_TYPE_ERROR, "Mp3: a frame the decoder refused is played as silence (%s)", reason);
        }
    }
    if (!keep)
        return true;
    if (decoded)
        IMp3ConvertPcm(reinterpret_cast<const float*>(audio), reinterpret_cast<int16_t*>(mp->pcm), samples);
    else
        MemZero(mp->pcm, samples * 2);
    mp->pcmEnd = samples * 2;
    return true;
}

}  // namespace

Mp3Stream::Mp3Stream() {
    MemZero(static_cast<void*>(this), sizeof(*this));
}

Mp3Stream::~Mp3Stream() {
    if (decoder)
        mpg123_delete(decoder);
}

int Mp3Startup() {
    if (!s_mp3Started) {
        s_mp3Started = true;
        mpg123_init();
    }
    return 1;
}

int Mp3Shutdown() {
    return 1;
}

int Mp3Open(Mp3Stream* mp, const void* data, uint32_t bytes, WaveFormat* format) {
    ASSERT(s_mp3Started);
    mpg123_handle* decoder = mp->decoder;
    MemZero(static_cast<void*>(mp), sizeof(*mp));
    if (!decoder) {
        int error = MPG123_OK;
        decoder = mpg123_new(nullptr, &error);
        if (!decoder) {
            LogWrite(LOG_TYPE_ERROR, "Mp3: no decoder: %s", mpg123_plain_strerror(error));
            return 0;
        }
        // Whole frames as our search hands them over, floats at the stream's own rate, and
        // no trimming: every frame's samples come out as decoded.
        mpg123_param(decoder, MPG123_FLAGS,
                     MPG123_QUIET | MPG123_FORCE_FLOAT | MPG123_NO_READAHEAD | MPG123_NO_RESYNC |
                         MPG123_IGNORE_INFOFRAME | MPG123_IGNORE_STREAMLENGTH,
                     0);
        mpg123_param(decoder, MPG123_FEEDPOOL, 4, 0);
        mpg123_param(decoder, MPG123_FEEDBUFFER, MP3_FRAME_MAX_BYTES, 0);
        mpg123_format_none(decoder);
        const long* rates = nullptr;
        size_t rateCount = 0;
        mpg123_rates(&rates, &rateCount);
        for (size_t i = 0; i < rateCount; ++i)
            mpg123_format(decoder, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    }
    mp->decoder = decoder;
    mp->source = static_cast<const uint8_t*>(data);
    mp->sourceBytes = data ? bytes : 0;
    if (!Search(mp, 0))
        return 0;
    mp->nextSearch = 0;
    if (format) {
        format->formatTag = WAVE_FORMAT_PCM;
        format->channels = (uint16_t)mp->channels;
        format->samplesPerSec = mp->sampleRate;
        format->blockAlign = (uint16_t)(mp->channels * 2);
        format->bitsPerSample = 16;
        format->avgBytesPerSec = mp->channels * mp->sampleRate * 2;
        format->extraSize = 0;
    }
    return 1;
}

int Mp3Decode(Mp3Stream* mp, uint8_t** dstPtr, uint32_t* dstBytes) {
    ASSERT(s_mp3Started);
    ASSERT(mp);
    ASSERT(dstPtr);
    ASSERT(dstBytes);
    mp->pcmEnd = 0;
    mp->pcmRead = 0;
    if (!Search(mp, mp->nextSearch == 0 ? 0 : mp->readPos))
        return 0;
    mp->nextSearch = -1;

    // The main data follows the side information; what the data cannot supply is zero.
    uint32_t head = mp->headerBytes + mp->sideBytes;
    uint32_t avail = mp->sourceBytes - mp->readPos;
    uint32_t copied = avail < mp->mainDataBytes ? avail : mp->mainDataBytes;
    MemCopy(mp->frame + head, mp->source + mp->readPos, copied);
    MemZero(mp->frame + head + copied, mp->mainDataBytes - copied);
    mp->readPos += copied;
    // A frame whose main data begins before the bytes received gives no PCM; the decoder
    // still takes it, so its reservoir stays in step with ours.
    bool keep = mp->mainDataBegin <= mp->reservoirBytes;
    mp->reservoirBytes += mp->mainDataBytes;
    if (mp->reservoirBytes > RESERVOIR_BYTES)
        mp->reservoirBytes = RESERVOIR_BYTES;
    if (!DecodeFrame(mp, keep))
        return 0;

    uint32_t n = mp->pcmEnd - mp->pcmRead;
    if (n > *dstBytes)
        return -2;
    MemCopy(*dstPtr, mp->pcm + mp->pcmRead, n);
    mp->pcmRead += n;
    *dstPtr += n;
    *dstBytes -= n;
    return n ? 1 : 0;
}

int Mp3FrameBytes(uint32_t samplesPerSec, uint32_t channels, uint32_t bytesPerSample) {
    ASSERT(channels==1 || channels==2);
    ASSERT(bytesPerSample == 2);
    return (int)((samplesPerSec < 32000 ? 576 : 1152) * channels * bytesPerSample);
}

void IMp3ConvertPcm(const float* src, int16_t* dst, size_t count) {
    // Clamped before the conversion, which would give INT_MIN for anything out of range (and
    // NaN clamps to the top); converted in the processor's default rounding, nearest-even.
    const __m128 scale = _mm_set1_ps(32768.0f);
    const __m128 high = _mm_set1_ps(32767.0f);
    const __m128 low = _mm_set1_ps(-32768.0f);
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        __m128 a = _mm_max_ps(_mm_min_ps(_mm_mul_ps(_mm_loadu_ps(src + i), scale), high), low);
        __m128 b = _mm_max_ps(_mm_min_ps(_mm_mul_ps(_mm_loadu_ps(src + i + 4), scale), high), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                         _mm_packs_epi32(_mm_cvtps_epi32(a), _mm_cvtps_epi32(b)));
    }
    for (; i < count; ++i) {
        __m128 a = _mm_max_ss(_mm_min_ss(_mm_mul_ss(_mm_load_ss(src + i), scale), high), low);
        dst[i] = (int16_t)_mm_cvtss_si32(a);
    }
}
