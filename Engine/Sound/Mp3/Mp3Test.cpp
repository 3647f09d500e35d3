#include "Engine/Sound/Mp3/Mp3.h"
#include "Engine/Sound/SndFormat.h"

#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestMp3Frame.h"
#include "Tests/Support/TestSupport.h"

#include <mpg123.h>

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
    mpg123_handle* h = mpg123_new(nullptr, nullptr);
    mpg123_param(h, MPG123_FLAGS, MPG123_QUIET | MPG123_FORCE_FLOAT | MPG123_IGNORE_INFOFRAME, 0);
    mpg123_format_none(h);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
        mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    mpg123_open_feed(h);
    mpg123_feed(h, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    std::vector<int16_t> pcm;
    *frames = 0;
    for (;;) {
        off_t num = 0;
        unsigned char* audio = nullptr;
        size_t n = 0;
        int result = mpg123_decode_frame(h, &num, &audio, &n);
        if (result == MPG123_NEW_FORMAT)
            continue;
        if (result != MPG123_OK)
            break;
        ++*frames;
        size_t samples = n / sizeof(float);
        size_t at = pcm.size();
        pcm.resize(at + samples);
        IMp3ConvertPcm(reinterpret_cast<const float*>(audio), pcm.data() + at, samples);
    }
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

}  // namespace
