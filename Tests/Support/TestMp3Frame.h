#pragma once
// MPEG audio frames written from their header fields, for the MP3 decoder's tests: silent
// Layer III frames (every granule's side information zero but main_data_begin, the main data
// zero), or any other layer's header with a zero body.

#include <stdint.h>

#include <string>

struct TestMp3Spec {
    uint32_t version = 3;       // the two version bits: 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5, 1 reserved
    uint32_t layer = 1;         // the layer code: 1 Layer III, 2 Layer II, 3 Layer I
    bool crc = false;
    uint32_t bitrateIndex = 9;  // 0 free format
    uint32_t samplingIndex = 0;
    uint32_t padding = 0;
    uint32_t mode = 0;          // 3 mono
    uint32_t mainDataBegin = 0;
    // The length without padding of a frame whose bit rate index gives none (0 free
    // format, 15 invalid).
    uint32_t freeBytes = 0;
};

// The frame's length in bytes, padding included.
uint32_t TestMp3FrameLength(const TestMp3Spec& spec);
std::string TestMp3Frame(const TestMp3Spec& spec);
// The length of the frame whose header is at data (standard bit rates only), 0 when the
// four bytes are not a Layer III header.
uint32_t TestMp3FrameLengthAt(const uint8_t* data);
