#include "Engine/Gr/Fnt/FntDefaultSet.h"
#include "Engine/Gr/Fnt/FntGlyph.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct GlyphSet {
    std::string name;
    std::vector<uint8_t> data;
    uint32_t first, term;
    uint32_t cellX, cellY;
};

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<GlyphSet> CommittedSets() {
    std::vector<GlyphSet> sets;
    sets.push_back({"built-in set", std::vector<uint8_t>(FNT_DEFAULT_SET, FNT_DEFAULT_SET + FNT_DEFAULT_SET_BYTES),
                    FNT_DEFAULT_SET_FIRST_CHAR, FNT_DEFAULT_SET_TERM_CHAR, FNT_DEFAULT_SET_CELL_X,
                    FNT_DEFAULT_SET_CELL_Y});
    const uint32_t cells[][2] = {{16, 14}, {22, 21}, {33, 33}};
    const uint32_t ranges[][2] = {{0x21, 0x7F}, {0xA1, 0xFF}, {0x100, 0x180}};
    for (const auto& cell : cells)
        for (const auto& range : ranges) {
            char name[64];
            snprintf(name, sizeof(name), "Latin%ux%u_%04X.fnt", cell[0], cell[1], range[0]);
            sets.push_back({name, ReadFile(std::string(MG_FNT_TEST_DATA "/") + name), range[0], range[1], cell[0],
                            cell[1]});
        }
    return sets;
}

TEST(FntGlyphSetTest, EveryCommittedRecordDecodesToItsBoxInsideItsFile) {
    for (const GlyphSet& set : CommittedSets()) {
        SCOPED_TRACE(set.name);
        ASSERT_FALSE(set.data.empty());
        const uint8_t* record = set.data.data();
        const uint8_t* term = set.data.data() + set.data.size();
        uint32_t code = set.first;
        while (record < term) {
            SCOPED_TRACE(code);
            FntGlyphHeader header;
            const uint8_t* end = nullptr;
            ASSERT_TRUE(FntGlyphCheck(record, term, &header, &end));
            EXPECT_LE(header.m_width, set.cellX);
            EXPECT_LE(header.m_top + header.m_height, set.cellY);
            EXPECT_GT(end, record);
            EXPECT_LE(end, term);
            // Every code of these ranges is a visible character: a glyph without ink is a
            // fault of the tool.
            FntRle rle;
            ASSERT_TRUE(rle.Open(record, term));
            uint32_t ink = 0;
            for (uint32_t i = 0; i < header.m_width * header.m_height; ++i)
                ink += rle.NextPixel() != 0;
            EXPECT_GT(ink, 0u);
            record = end;
            ++code;
        }
        EXPECT_EQ(record, term);
        EXPECT_EQ(code, set.term);
    }
}

}  // namespace
