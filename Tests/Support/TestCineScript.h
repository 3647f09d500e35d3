#pragma once
// Writes cinematic script bytes for tests, as the format lays them out: a header byte, then
// statements back to back, each its id and its arguments, little-endian, without padding;
// strings are UTF-16 with a 0 unit after them. Every statement but 8 and 9 starts with id,
// group (only when the header is not 0), track and time in milliseconds.

#include <stdint.h>
#include <string>
#include <vector>

class TestCineScript {
public:
    explicit TestCineScript(uint8_t header = 0) : m_grouped(header != 0) { m_bytes.push_back(header); }

    TestCineScript& U8(uint32_t value) {
        m_bytes.push_back((uint8_t)value);
        return *this;
    }
    TestCineScript& U16(uint32_t value) { return U8(value).U8(value >> 8); }
    TestCineScript& U32(uint32_t value) { return U16(value).U16(value >> 16); }
    TestCineScript& Str(const std::u16string& text) {
        for (char16_t c : text)
            U16(c);
        return U16(0);
    }
    // The common prefix of a statement.
    TestCineScript& Statement(uint32_t id, uint32_t track, uint32_t timeMs, uint32_t group = 0) {
        U8(id);
        if (m_grouped)
            U8(group);
        return U8(track).U32(timeMs);
    }
    TestCineScript& Point(uint32_t key, int32_t x, int32_t y, int32_t z) {
        return U8(8).U8(key).U32((uint32_t)x).U32((uint32_t)y).U32((uint32_t)z);
    }
    TestCineScript& GroundPoint(uint32_t key, int32_t x, int32_t y) {
        return U8(9).U8(key).U32((uint32_t)x).U32((uint32_t)y);
    }
    // Keyframes and the events tests use most.
    TestCineScript& Angle(uint32_t track, uint32_t timeMs, uint32_t distance, int32_t yawDegrees,
                          int32_t pitchDegrees, uint32_t mode, uint32_t group = 0) {
        return Statement(23, track, timeMs, group).U16(distance).U16((uint32_t)yawDegrees).U8((uint32_t)pitchDegrees).U8(mode);
    }
    TestCineScript& Fov(uint32_t track, uint32_t timeMs, int32_t degrees, uint32_t mode, uint32_t group = 0) {
        return Statement(25, track, timeMs, group).U8((uint32_t)degrees).U8(mode);
    }
    TestCineScript& LookAtPoint(uint32_t track, uint32_t timeMs, uint32_t key, uint32_t mode) {
        return Statement(30, track, timeMs).U8(key).U8(mode);
    }
    TestCineScript& LookAtCharacter(uint32_t track, uint32_t timeMs, uint32_t token, uint32_t mode) {
        return Statement(29, track, timeMs).U8(token).U8(mode);
    }
    TestCineScript& Caption(uint32_t track, uint32_t timeMs, const std::u16string& text, uint32_t seconds,
                            uint32_t group = 0) {
        return Statement(34, track, timeMs, group).Str(text).U8(seconds);
    }
    TestCineScript& Wait(uint32_t track, uint32_t timeMs, uint32_t ms, uint32_t group = 0) {
        return Statement(10, track, timeMs, group).U16(ms);
    }
    TestCineScript& Repeat(uint32_t track, uint32_t timeMs, uint32_t count, uint32_t group) {
        return Statement(90, track, timeMs, group).U8(count);
    }

    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    const uint8_t* Data() const { return m_bytes.data(); }
    unsigned Size() const { return (unsigned)m_bytes.size(); }

private:
    bool m_grouped;
    std::vector<uint8_t> m_bytes;
};
