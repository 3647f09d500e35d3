#pragma once
// Writes explored-map payloads: bands of 16 rows, each a 16-bit little-endian byte count and
// runs alternating unexplored and explored, unexplored first; a byte of 255 continues a run and
// every run after a band's first is written one shorter than it is.

#include <stddef.h>
#include <stdint.h>
#include <vector>

// The bytes of one band's runs (without the count) for its cells, one bool per cell.
inline std::vector<uint8_t> TestMapBandRuns(const std::vector<bool>& cells) {
    std::vector<uint32_t> runs;
    bool value = false;
    size_t i = 0;
    while (i < cells.size()) {
        uint32_t length = 0;
        while (i < cells.size() && cells[i] == value) {
            ++length;
            ++i;
        }
        runs.push_back(length);
        value = !value;
    }
    std::vector<uint8_t> out;
    for (size_t r = 0; r < runs.size(); ++r) {
        uint32_t length = r ? runs[r] - 1 : runs[r];
        while (length >= 255) {
            out.push_back(255);
            length -= 255;
        }
        out.push_back((uint8_t)length);
    }
    return out;
}

// Appends a band of the given run bytes, count first.
inline void TestMapAppendBand(std::vector<uint8_t>* payload, const std::vector<uint8_t>& runs) {
    payload->push_back((uint8_t)(runs.size() & 0xFF));
    payload->push_back((uint8_t)(runs.size() >> 8));
    payload->insert(payload->end(), runs.begin(), runs.end());
}

// The payload of a whole map given as one bool per cell, row after row.
inline std::vector<uint8_t> TestMapPayload(const std::vector<bool>& cells, uint32_t width, uint32_t height) {
    std::vector<uint8_t> payload;
    const size_t band = (size_t)16 * width;
    for (uint32_t b = 0; b < height / 16; ++b) {
        std::vector<bool> part(cells.begin() + b * band, cells.begin() + (b + 1) * band);
        TestMapAppendBand(&payload, TestMapBandRuns(part));
    }
    return payload;
}
