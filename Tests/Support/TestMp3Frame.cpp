#include "Tests/Support/TestMp3Frame.h"

namespace {

// Layer III bit rates in kbit/s, MPEG-1 and then MPEG-2 and 2.5.
constexpr uint32_t BITRATES[2][15] = {
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
};
constexpr uint32_t RATES[4][3] = {
    {11025, 12000, 8000},  // 2.5
    {44100, 48000, 32000}, // reserved: read as MPEG-1
    {22050, 24000, 16000},
    {44100, 48000, 32000},
};

bool IsMpeg1(uint32_t version) {
    return version & 1;
}

}  // namespace

uint32_t TestMp3FrameLength(const TestMp3Spec& spec) {
    if (spec.bitrateIndex == 0 || spec.bitrateIndex == 15)
        return spec.freeBytes + spec.padding;
    bool mpeg1 = IsMpeg1(spec.version);
    uint32_t bitrate = BITRATES[mpeg1 ? 0 : 1][spec.bitrateIndex] * 1000;
    return bitrate * (mpeg1 ? 144 : 72) / RATES[spec.version][spec.samplingIndex] + spec.padding;
}

std::string TestMp3Frame(const TestMp3Spec& spec) {
    uint32_t header = 0xFFE00000 | spec.version << 19 | spec.layer << 17 | (spec.crc ? 0 : 1) << 16 |
                      spec.bitrateIndex << 12 | spec.samplingIndex << 10 | spec.padding << 9 |
                      spec.mode << 6;
    std::string frame(TestMp3FrameLength(spec), '\0');
    for (int i = 0; i < 4 && i < (int)frame.size(); ++i)
        frame[i] = (char)(header >> (24 - 8 * i));
    size_t side = spec.crc ? 6 : 4;
    if (spec.crc && frame.size() > 5) {
        frame[4] = (char)0x5A;  // a CRC nobody checks
        frame[5] = (char)0xA5;
    }
    if (spec.layer == 1 && frame.size() > side + 1) {
        if (IsMpeg1(spec.version)) {
            frame[side] = (char)(spec.mainDataBegin >> 1);
            frame[side + 1] = (char)((spec.mainDataBegin & 1) << 7);
        } else {
            frame[side] = (char)spec.mainDataBegin;
        }
    }
    return frame;
}

uint32_t TestMp3FrameLengthAt(const uint8_t* p) {
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0 || ((p[1] >> 1) & 3) != 1)
        return 0;
    TestMp3Spec spec;
    spec.version = p[1] >> 3 & 3;
    spec.bitrateIndex = p[2] >> 4;
    spec.samplingIndex = p[2] >> 2 & 3;
    spec.padding = p[2] >> 1 & 1;
    if (spec.bitrateIndex == 0 || spec.bitrateIndex == 15 || spec.samplingIndex == 3)
        return 0;
    return TestMp3FrameLength(spec);
}
