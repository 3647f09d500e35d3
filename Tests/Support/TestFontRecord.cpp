#include "Tests/Support/TestFontRecord.h"

#include "Engine/Gr/Fnt/FntGlyph.h"

#include <stdexcept>

void TestFontNibbles::Put(uint32_t nibble) {
    if (nibble > 15)
        throw std::invalid_argument("nibble above 15");
    m_nibbles.push_back((uint8_t)nibble);
}

void TestFontNibbles::PutVariable(uint32_t value) {
    if (value < 8) {
        Put(value);
    } else if (value < 120) {
        Put(8 | (value & 7));
        Put(value >> 3);
    } else if (value < 2048) {
        Put(8 | (value & 7));
        Put(15);
        Put((value >> 3) & 15);
        Put(value >> 7);
    } else {
        throw std::invalid_argument("variable number above 2047");
    }
}

void TestFontNibbles::PutRun(uint32_t length) {
    if (!length)
        throw std::invalid_argument("empty run");
    if (length < 16) {
        Put(length - 1);
        return;
    }
    Put(15);
    uint32_t rest = length - 16;
    while (rest >= 15) {
        Put(15);
        rest -= 15;
    }
    Put(rest);
}

std::vector<uint8_t> TestFontNibbles::Bytes() const {
    std::vector<uint8_t> bytes((m_nibbles.size() + 1) / 2, 0);
    for (size_t i = 0; i < m_nibbles.size(); ++i)
        bytes[i / 2] |= (uint8_t)(m_nibbles[i] << (i % 2 ? 4 : 0));
    return bytes;
}

std::vector<uint8_t> TestFontRecordEncode(uint32_t top, uint32_t width, uint32_t height,
                                          const std::vector<uint8_t>& levels, int type) {
    if (!width || !height || levels.size() != (size_t)width * height)
        throw std::invalid_argument("levels do not match the glyph's size");
    bool twoLevel = true;
    for (uint8_t level : levels) {
        if (level > 15)
            throw std::invalid_argument("level above 15");
        twoLevel = twoLevel && (level == 0 || level == 15);
    }
    if (type == TEST_FONT_TYPE_AUTO)
        type = twoLevel ? levels[0] : (int)FNT_RLE_TYPE_GRADED;
    TestFontNibbles out;
    out.PutVariable(top);
    out.PutVariable(width - 1);
    out.PutVariable(height - 1);
    out.Put((uint32_t)type);
    size_t i = 0;
    if (type == (int)FNT_RLE_TYPE_GRADED) {
        while (i < levels.size()) {
            uint8_t k = levels[i];
            if (k != 0 && k != 15) {
                out.Put(k);
                ++i;
                continue;
            }
            size_t j = i;
            while (j < levels.size() && levels[j] == k)
                ++j;
            out.Put(k);
            out.PutRun((uint32_t)(j - i));
            i = j;
        }
    } else {
        if (!twoLevel || (type != 0 && type != 15) || levels[0] != type)
            throw std::invalid_argument("a two-level record starts with its type's level");
        while (i < levels.size()) {
            size_t j = i;
            while (j < levels.size() && levels[j] == levels[i])
                ++j;
            out.PutRun((uint32_t)(j - i));
            i = j;
        }
    }
    return out.Bytes();
}

uint8_t TestFontLevelOf(uint8_t coverage) {
    uint8_t best = 0;
    for (uint8_t k = 1; k < 16; ++k) {
        int d = coverage - FNT_LEVELS[k];
        int bestD = coverage - FNT_LEVELS[best];
        if ((d < 0 ? -d : d) < (bestD < 0 ? -bestD : bestD))
            best = k;
    }
    return best;
}
