#include "Engine/Sound/Mp3/Mp3.h"
#include "Engine/Sound/SndFormat.h"

#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestMp3Frame.h"
#include "Tests/Support/TestMpg123.h"
#include "Tests/Support/TestSupport.h"

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string FixturePath(const std::string& name) {
    return std::string(MG_MP3_TEST_DATA) + "/" + name;
}

std::string Fixture(const std::string& name) {
    std::string bytes = TestReadFile(FixturePath(name + ".mp3"));
    EXPECT_FALSE(bytes.empty()) << name;
    return bytes;
}

struct Decoded {
    int opened = 0;
    WaveFormat format{};
    std::vector<int16_t> pcm;
    std::vector<uint32_t> frameBytes;  // the PCM of each call that gave some
    std::vector<int> results;
};

// Every frame through Mp3Decode, each call offered dstSize bytes.
Decoded DecodeAll(const std::string& bytes, uint32_t dstSize = MP3_PCM_BYTES, Mp3Stream* stream = nullptr) {
    Mp3Stream own;
    Mp3Stream* mp = stream ? stream : &own;
    Decoded out;
    out.opened = Mp3Open(mp, bytes.data(), (uint32_t)bytes.size(), &out.format);
    if (!out.opened)
        return out;
    std::vector<uint8_t> dst(dstSize);
    for (int guard = 0; guard < 100000; ++guard) {
        uint8_t* ptr = dst.data();
        uint32_t left = dstSize;
        int result = Mp3Decode(mp, &ptr, &left);
        out.results.push_back(result);
        if (result == 0)
            break;
        if (result == 1) {
            uint32_t n = dstSize - left;
            EXPECT_EQ(ptr, dst.data() + n);
            out.frameBytes.push_back(n);
            const int16_t* samples = reinterpret_cast<const int16_t*>(dst.data());
            out.pcm.insert(out.pcm.end(), samples, samples + n / 2);
        }
    }
    return out;
}

// libmpg123 alone on the same bytes, floats converted by our rule.
std::vector<int16_t> ReferenceDecode(const std::string& bytes, int* frames) {
    mpg123_handle* h = TestMpg123New(MPG123_ENC_FLOAT_32);
    std::vector<int16_t> pcm;
    *frames = TestMpg123Decode(h, bytes.data(), bytes.size(), [&](const unsigned char* audio, size_t n) {
        size_t samples = n / sizeof(float), at = pcm.size();
        pcm.resize(at + samples);
        IMp3ConvertPcm(reinterpret_cast<const float*>(audio), pcm.data() + at, samples);
    });
    mpg123_delete(h);
    return pcm;
}

struct Signal {
    std::string kind;
    uint32_t rate = 0, channels = 0;
    double f0 = 0, f1 = 0, amp = 0, seconds = 0;
};

std::map<std::string, Signal> ReadSignals() {
    std::map<std::string, Signal> signals;
    std::istringstream in(TestReadFile(FixturePath("fixtures.txt")));
    std::string name;
    Signal s;
    while (in >> name >> s.kind >> s.rate >> s.channels >> s.f0 >> s.f1 >> s.amp >> s.seconds)
        signals[name] = s;
    return signals;
}

// The source signal of a fixture, made as tools/mp3-fixtures.py makes it.
std::vector<double> MakeSignal(const Signal& s) {
    uint32_t frames = (uint32_t)(s.rate * s.seconds);
    std::vector<double> out;
    uint64_t x = 12345;
    for (uint32_t n = 0; n < frames; ++n) {
        double t = (double)n / s.rate;
        for (uint32_t c = 0; c < s.channels; ++c) {
            double v = 0;
            if (s.kind == "tone") {
                v = std::sin(2 * M_PI * (c == 0 ? s.f0 : s.f1) * t);
            } else if (s.kind == "chirp") {
                v = std::sin(2 * M_PI * (s.f0 * t + (s.f1 - s.f0) * t * t / (2 * s.seconds)));
            } else if (s.kind == "noise") {
                x = (x * 1103515245 + 12345) % 2147483648u;
                v = x / 2147483648.0 * 2.0 - 1.0;
            } else if (s.kind == "clicks") {
                v = n % (s.rate / (uint32_t)s.f0) < 4 ? 1.0 : 0.0;
            }
            out.push_back(std::round(v * s.amp * 32767));
        }
    }
    return out;
}

// The signal-to-noise ratio in dB of decoded PCM against its source, at the delay that
// fits best (encoder and decoder delays), over the source's middle half.
double MeasureSnr(const std::vector<double>& source, const std::vector<int16_t>& pcm, uint32_t channels) {
    size_t frames = source.size() / channels;
    size_t from = frames / 4, to = frames * 3 / 4;
    double best = -100;
    for (size_t lag = 0; lag < 4000; ++lag) {
        if ((to + lag) * channels > pcm.size())
            break;
        double signal = 0, noise = 0;
        for (size_t i = from * channels; i < to * channels; ++i) {
            double d = pcm[i + lag * channels] - source[i];
            signal += source[i] * source[i];
            noise += d * d;
        }
        best = std::max(best, 10 * std::log10(signal / std::max(noise, 1e-9)));
    }
    return best;
}

// Granules with short blocks in an MPEG-1 mono file without CRC (the side information's
// window switching flag and block type 2).
int ShortGranules(const std::string& bytes) {
    int count = 0;
    for (size_t pos = 0; pos + 21 <= bytes.size();) {
        const uint8_t* frame = reinterpret_cast<const uint8_t*>(bytes.data() + pos);
        uint32_t length = TestMp3FrameLengthAt(frame);
        if (length == 0)
            break;
        for (int granule = 0; granule < 2; ++granule) {
            size_t bit = 32 + 51 + 59 * granule;
            auto at = [&](size_t b) { return frame[b / 8] >> (7 - b % 8) & 1; };
            count += at(bit) && at(bit + 1) && !at(bit + 2);
        }
        pos += length;
    }
    return count;
}

class Mp3Test : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Mp3Startup(); }
};

struct FixtureCase {
    const char* name;
    uint32_t frames;
    uint32_t channels;
    uint32_t rate;
    double snr;  // dB, measured once with a margin below
};

TEST_F(Mp3Test, FixturesDecodeToTheirSignalsAndAsLibmpg123Alone) {
    const FixtureCase cases[] = {
        {"tone44m", 14, 1, 44100, 24},
        {"tone48j", 15, 2, 48000, 28.5},
        {"noise32s", 11, 2, 32000, 10.5},
        {"clicks44m", 14, 1, 44100, 11},
        {"dual22d", 15, 2, 22050, 24},
        {"tone16m", 11, 1, 16000, 24},
        {"mpeg25m8", 9, 1, 8000, 24},
        {"mpeg25j11", 13, 2, 11025, 24},
        {"crc44s", 14, 2, 44100, 24},
        {"vbr44j", 14, 2, 44100, 57},
        {"free44j", 14, 2, 44100, 28.5},
        {"amp44m", 14, 1, 44100, 24},
    };
    std::map<std::string, Signal> signals = ReadSignals();
    EXPECT_GE(ShortGranules(Fixture("clicks44m")), 3);  // one at each click at least
    for (const FixtureCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = Fixture(c.name);
        Decoded d = DecodeAll(bytes);
        ASSERT_EQ(d.opened, 1);
        EXPECT_EQ(d.format.channels, c.channels);
        EXPECT_EQ(d.format.samplesPerSec, c.rate);
        uint32_t perFrame = Mp3FrameBytes(c.rate, c.channels, 2);
        for (uint32_t n : d.frameBytes)
            EXPECT_EQ(n, perFrame);
        int refFrames = 0;
        std::vector<int16_t> ref = ReferenceDecode(bytes, &refFrames);
        double snr = MeasureSnr(MakeSignal(signals[c.name]), d.pcm, c.channels);
        EXPECT_EQ(d.frameBytes.size(), c.frames);
        EXPECT_GE(snr, c.snr);
        EXPECT_EQ(refFrames, (int)c.frames);
        EXPECT_TRUE(d.pcm == ref);
    }
}

// Silent frames, one spec each, end to end.
std::string Frames(std::initializer_list<TestMp3Spec> specs) {
    std::string bytes;
    for (const TestMp3Spec& spec : specs)
        bytes += TestMp3Frame(spec);
    return bytes;
}

TestMp3Spec Spec(uint32_t version, uint32_t mode, uint32_t mainDataBegin = 0) {
    TestMp3Spec spec;
    spec.version = version;
    spec.mode = mode;
    spec.mainDataBegin = mainDataBegin;
    spec.bitrateIndex = version == 3 ? 9 : 8;  // 128 and 64 kbit/s
    return spec;
}

const TestMp3Spec MONO1 = Spec(3, 3);
const TestMp3Spec STEREO1 = Spec(3, 0);

TEST_F(Mp3Test, ShortDestinationsDropEachFrameAndLargerOnesGiveTheSamePcm) {
    for (const char* name : {"tone44m", "tone48j", "dual22d"}) {
        SCOPED_TRACE(name);
        std::string bytes = Fixture(name);
        Decoded whole = DecodeAll(bytes);
        uint32_t perFrame = whole.frameBytes.at(0);
        for (uint32_t size : {1u, perFrame - 1, perFrame, perFrame + 1, MP3_PCM_BYTES}) {
            SCOPED_TRACE(size);
            Decoded d = DecodeAll(bytes, size);
            if (size < perFrame) {
                std::vector<int> dropped(whole.frameBytes.size(), -2);
                dropped.push_back(0);
                EXPECT_EQ(d.results, dropped);
            } else {
                EXPECT_TRUE(d.pcm == whole.pcm);
                EXPECT_EQ(d.frameBytes, whole.frameBytes);
            }
        }
    }
}

TEST_F(Mp3Test, TheSearchLooksAtMost4097BytesFarPastAnyPrefix) {
    std::string frames = Frames({MONO1, MONO1});
    std::string amp = std::string("AMP") + std::string("\x51\x04\0\0\xFF\xFF\xFF\xFF", 8);
    std::string id3 = std::string("ID3\x04\0\0\0\0\x10\0", 10) + std::string(0x800, '\0');
    struct Case {
        std::string prefix;
        int opened;
    } cases[] = {
        {"", 1},
        {std::string(4093, '\0'), 1},  // the header's fourth byte is byte 4,097
        {std::string(4094, '\0'), 0},
        {std::string(4093, '\xFF'), 1},
        {amp, 1},
        {amp + std::string(4093 - amp.size(), '\0'), 1},
        {amp + std::string(4094 - amp.size(), '\0'), 0},
        {id3, 1},
        {"TAG" + std::string(125, 'x'), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix.size());
        Decoded d = DecodeAll(c.prefix + frames);
        EXPECT_EQ(d.opened, c.opened);
        if (c.opened) {
            EXPECT_EQ(d.results, (std::vector<int>{1, 1, 0}));
        }
    }
    // Between frames the search counts from the end of the last one.
    for (auto [gap, results] : {std::pair<size_t, std::vector<int>>{4093, {1, 1, 0}}, {4094, {1, 0}}}) {
        SCOPED_TRACE(gap);
        std::string bytes = TestMp3Frame(MONO1) + std::string(gap, '\0') + TestMp3Frame(MONO1);
        EXPECT_EQ(DecodeAll(bytes).results, results);
    }
}

TEST_F(Mp3Test, MainDataReachingBeforeTheBytesReceivedGivesNoPcm) {
    TestMp3Spec small;  // MPEG-2.5, 8 kHz, 8 kbit/s, mono: 59 bytes of main data
    small.version = 0;
    small.bitrateIndex = 1;
    small.samplingIndex = 2;
    small.mode = 3;
    TestMp3Spec reach59 = small, reach60 = small;
    reach59.mainDataBegin = 59;
    reach60.mainDataBegin = 60;
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<int> results;
    } cases[] = {
        {"first frame reaching back", Frames({Spec(3, 3, 1), MONO1}), {0}},
        {"later frames within the reservoir", Frames({MONO1, Spec(3, 3, 396), Spec(3, 3, 511)}), {1, 1, 1, 0}},
        {"all the first frame's main data", Frames({small, reach59, small}), {1, 1, 1, 0}},
        {"one byte more", Frames({small, reach60, small}), {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DecodeAll(c.bytes).results, c.results);
    }
}

TEST_F(Mp3Test, DamagedCrcsDecodeAsTheUndamagedFile) {
    std::string bytes = Fixture("crc44s");
    std::string damaged = bytes;
    size_t frames = 0;
    for (size_t pos = 0; pos + 6 <= damaged.size();) {
        uint32_t length = TestMp3FrameLengthAt(reinterpret_cast<const uint8_t*>(damaged.data() + pos));
        ASSERT_NE(length, 0u) << pos;
        damaged[pos + 4] ^= 0x5A;
        damaged[pos + 5] ^= 0xC3;
        pos += length;
        ++frames;
    }
    EXPECT_EQ(frames, 14u);
    Decoded plain = DecodeAll(bytes), broken = DecodeAll(damaged);
    EXPECT_EQ(broken.frameBytes.size(), 14u);
    EXPECT_TRUE(plain.pcm == broken.pcm);
}

TEST_F(Mp3Test, FramesOfAnotherKindAreSkippedAndEachFrameHasItsOwnSize) {
    TestMp3Spec mpeg2 = Spec(2, 0), mpeg25 = Spec(0, 0), reserved = Spec(1, 0);
    TestMp3Spec rate32k = STEREO1, layer2 = STEREO1, layer1 = STEREO1, badRate = STEREO1;
    rate32k.samplingIndex = 2;
    layer2.layer = 2;
    layer1.layer = 3;
    badRate.bitrateIndex = 15;
    badRate.freeBytes = 417;
    TestMp3Spec crc = STEREO1;
    crc.crc = true;
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<uint32_t> frameBytes;
        uint32_t rate;
    } cases[] = {
        {"MPEG-2 among MPEG-1", Frames({STEREO1, mpeg2, STEREO1}), {4608, 4608}, 44100},
        {"MPEG-1 among MPEG-2", Frames({mpeg2, STEREO1, mpeg2}), {2304, 2304}, 22050},
        {"MPEG-2 among MPEG-2.5", Frames({mpeg25, mpeg2, mpeg25}), {2304, 2304}, 11025},
        {"another sampling rate", Frames({STEREO1, rate32k, STEREO1}), {4608, 4608}, 44100},
        {"Layers I and II", Frames({layer2, STEREO1, layer1, STEREO1}), {4608, 4608}, 44100},
        {"bit rate index 15", Frames({STEREO1, badRate, STEREO1}), {4608, 4608}, 44100},
        {"mono and stereo", Frames({STEREO1, MONO1, STEREO1, MONO1}), {4608, 2304, 4608, 2304}, 44100},
        {"CRC", Frames({crc, STEREO1, crc}), {4608, 4608, 4608}, 44100},
        {"the reserved version as MPEG-1", Frames({reserved, reserved}), {4608, 4608}, 44100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Decoded d = DecodeAll(c.bytes);
        EXPECT_EQ(d.frameBytes, c.frameBytes);
        EXPECT_EQ(d.format.samplesPerSec, c.rate);
        EXPECT_EQ(d.pcm, std::vector<int16_t>(d.pcm.size(), 0));
    }
    EXPECT_EQ(DecodeAll(Frames({layer2, layer1, layer2})).opened, 0);
}

TEST_F(Mp3Test, FrameBytesAndFormat) {
    struct Case {
        uint32_t rate, channels, bytes;
    } cases[] = {{22050, 2, 2304}, {44100, 1, 2304}, {32000, 2, 4608}, {31999, 1, 1152}, {8000, 2, 2304}};
    for (const Case& c : cases)
        EXPECT_EQ(Mp3FrameBytes(c.rate, c.channels, 2), (int)c.bytes) << c.rate << " " << c.channels;
    Decoded d = DecodeAll(Fixture("dual22d"));
    EXPECT_EQ(d.format.formatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(d.format.channels, 2);
    EXPECT_EQ(d.format.samplesPerSec, 22050u);
    EXPECT_EQ(d.format.avgBytesPerSec, 22050u * 4);
    EXPECT_EQ(d.format.blockAlign, 4);
    EXPECT_EQ(d.format.bitsPerSample, 16);
    EXPECT_EQ(d.format.extraSize, 0);
}

TEST_F(Mp3Test, ProgrammingErrorsStop) {
    TestSupportUseSafeDeathTests();
    Mp3Stream mp;
    uint8_t buffer[4];
    uint8_t* ptr = buffer;
    uint32_t bytes = 4;
    EXPECT_ASSERT(Mp3FrameBytes(44100, 3, 2), "channels==1 || channels==2");
    EXPECT_ASSERT(Mp3FrameBytes(44100, 2, 1), "bytesPerSample == 2");
    EXPECT_ASSERT(Mp3Decode(nullptr, &ptr, &bytes), "mp");
    EXPECT_ASSERT(Mp3Decode(&mp, nullptr, &bytes), "dstPtr");
    EXPECT_ASSERT(Mp3Decode(&mp, &ptr, nullptr), "dstBytes");
}

TEST_F(Mp3Test, FreeFormatFramesTakeTheirLengthFromTheNextHeader) {
    TestMp3Spec free = STEREO1, padded;
    free.bitrateIndex = 0;
    free.freeBytes = 600;
    padded = free;
    padded.padding = 1;
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<int> results;
        size_t logLines;
    } cases[] = {
        {"free frames", Frames({free, padded, free, padded}), {1, 1, 1, 1, 0}, 0},
        {"one free frame to the end", Frames({free}), {1, 0}, 0},
        // No next header within a frame's reach: the frame has no length, so it is silence
        // (logged once), and the search goes on after its side information.
        {"no next header in reach",
         TestMp3Frame(free).substr(0, 40) + std::string(3500, '\0') + TestMp3Frame(free).substr(0, 40) +
             std::string(3500, '\0') + TestMp3Frame(STEREO1),
         {1, 1, 1, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestLogLines log;
        Decoded d = DecodeAll(c.bytes);
        EXPECT_EQ(d.results, c.results);
        EXPECT_EQ(d.pcm, std::vector<int16_t>(d.pcm.size(), 0));
        EXPECT_EQ(log.ReadErrors().size(), c.logLines);
    }
}

TEST_F(Mp3Test, SamplesRoundToNearestEvenAndSaturate) {
    struct Case {
        float value;  // in 16-bit units
        int16_t pcm;
    } cases[] = {
        {0.5f, 0}, {1.5f, 2}, {2.5f, 2}, {-0.5f, 0}, {-1.5f, -2}, {-2.5f, -2}, {0.49f, 0}, {-0.51f, -1},
        {32767.0f, 32767}, {32767.5f, 32767}, {-32768.0f, -32768}, {-32768.5f, -32768},
        {40000.0f, 32767}, {-40000.0f, -32768}, {3e9f, 32767}, {-3e9f, -32768},
        {INFINITY, 32767}, {-INFINITY, -32768},
    };
    // Each value in every lane of the vector loop and in the tail.
    for (const Case& c : cases) {
        for (size_t at = 0; at < 9; ++at) {
            float src[9] = {};
            int16_t out[9];
            src[at] = c.value / 32768.0f;
            IMp3ConvertPcm(src, out, 9);
            for (size_t i = 0; i < 9; ++i)
                EXPECT_EQ(out[i], i == at ? c.pcm : 0) << c.value << " at " << at;
        }
    }
}

TEST_F(Mp3Test, CutAndDamagedDataNeverReadsOutside) {
    std::string bytes = Fixture("tone44m");
    Decoded whole = DecodeAll(bytes);
    std::vector<size_t> starts;
    for (size_t pos = 0; pos < bytes.size();) {
        starts.push_back(pos);
        pos += TestMp3FrameLengthAt(reinterpret_cast<const uint8_t*>(bytes.data() + pos));
    }
    ASSERT_EQ(starts.size(), 14u);
    size_t last = starts.back();
    struct Case {
        const char* what;
        size_t cut;
        size_t frames;
    } cases[] = {
        {"in the last frame's main data", last + 100, 14},
        {"in its side information", last + 10, 13},
        {"in its header", last + 2, 13},
        {"after the first frame's header", starts[0] + 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy of the exact length, so reads past it are caught.
        std::vector<char> cut(bytes.begin(), bytes.begin() + c.cut);
        Decoded d = DecodeAll(std::string(cut.begin(), cut.end()));
        EXPECT_EQ(d.frameBytes.size(), c.frames);
        size_t kept = std::min<size_t>(13, c.frames) * 2304 / 2;
        EXPECT_TRUE(std::equal(d.pcm.begin(), d.pcm.begin() + std::min(kept, d.pcm.size()), whole.pcm.begin()));
    }
    // Noise over every frame's main data: every frame still gives its PCM.
    std::string damaged = bytes;
    std::mt19937 random(7);
    for (size_t start : starts)
        for (size_t i = start + 21; i < start + TestMp3FrameLengthAt(reinterpret_cast<const uint8_t*>(bytes.data() + start)); ++i)
            damaged[i] = (char)random();
    EXPECT_EQ(DecodeAll(damaged).frameBytes.size(), 14u);
}

TEST_F(Mp3Test, ReopeningStartsTheStreamAfresh) {
    std::string bytes = Fixture("vbr44j");
    std::string other = Fixture("dual22d");
    Mp3Stream mp;
    Decoded first = DecodeAll(bytes, MP3_PCM_BYTES, &mp);
    // Half of another stream, then the first again from its start.
    ASSERT_EQ(Mp3Open(&mp, other.data(), (uint32_t)other.size(), nullptr), 1);
    std::vector<uint8_t> dst(MP3_PCM_BYTES);
    for (int i = 0; i < 7; ++i) {
        uint8_t* ptr = dst.data();
        uint32_t left = MP3_PCM_BYTES;
        ASSERT_EQ(Mp3Decode(&mp, &ptr, &left), 1);
    }
    Decoded again = DecodeAll(bytes, MP3_PCM_BYTES, &mp);
    EXPECT_EQ(again.frameBytes, first.frameBytes);
    EXPECT_TRUE(again.pcm == first.pcm);
    EXPECT_EQ(Mp3Open(&mp, nullptr, 0, nullptr), 0);
    EXPECT_EQ(Mp3Open(&mp, bytes.data(), 3, nullptr), 0);
}

// MSB-first bits into a byte string.
struct BitWriter {
    std::string bytes;
    size_t bits = 0;
    void Put(uint64_t value, int count) {
        for (int i = count - 1; i >= 0; --i, ++bits) {
            if (bits % 8 == 0)
                bytes.push_back('\0');
            if (value >> i & 1)
                bytes.back() = (char)(bytes.back() | 0x80 >> bits % 8);
        }
    }
};

// A mono MPEG-1 frame whose first granule holds one spectral line, line 17 (the top of
// subband 0) = 1, coded with Huffman table 1 in region 0; the second granule is silent.
std::string OneLineFrame(bool mixed) {
    BitWriter side;
    side.Put(0, 9);   // main_data_begin
    side.Put(0, 5);   // private bits
    side.Put(0, 4);   // scfsi
    side.Put(12, 12); // part2_3_length: no scale factor bits, 12 Huffman bits
    side.Put(9, 9);   // big_values: pairs 0..8 reach line 17
    side.Put(210, 8); // global_gain: a gain of 1
    side.Put(0, 4);   // scalefac_compress: slen 0 and 0
    if (mixed) {
        side.Put(1, 1);  // window switching
        side.Put(2, 2);  // short blocks...
        side.Put(1, 1);  // ...above two long subbands
        side.Put(1, 5);
        side.Put(0, 5);
        side.Put(0, 9);  // subblock gains
    } else {
        side.Put(0, 1);
        side.Put(1, 5);
        side.Put(0, 5);
        side.Put(0, 5);
        side.Put(15, 4);  // region 0 covers every long band
        side.Put(7, 3);
    }
    side.Put(0, 3);   // preflag, scalefac_scale, count1table_select
    side.Put(0, 59);  // the second granule: nothing
    EXPECT_EQ(side.bits, 136u);
    BitWriter main;
    for (int pair = 0; pair < 8; ++pair)
        main.Put(1, 1);  // (0, 0)
    main.Put(1, 3);      // (0, 1)
    main.Put(0, 1);      // positive
    std::string frame = TestMp3Frame(MONO1);
    frame.replace(4, side.bytes.size(), side.bytes);
    frame.replace(21, main.bytes.size(), main.bytes);
    return frame;
}

// The butterflies between the two long subbands of a mixed block are those of a long block:
// with nothing above subband 1, a mixed granule sounds as the same lines in a long block.
TEST_F(Mp3Test, MixedBlocksGetAliasReductionBetweenTheirLongSubbands) {
    Decoded mixed = DecodeAll(OneLineFrame(true) + TestMp3Frame(MONO1));
    Decoded plain = DecodeAll(OneLineFrame(false) + TestMp3Frame(MONO1));
    ASSERT_EQ(mixed.frameBytes, (std::vector<uint32_t>{2304, 2304}));
    EXPECT_NE(mixed.pcm, std::vector<int16_t>(mixed.pcm.size(), 0));
    EXPECT_TRUE(mixed.pcm == plain.pcm);
}

}  // namespace
