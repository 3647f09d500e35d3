#include "Client/Const/Tool/ConstText.h"

#include "Base/Rtl/Prop.h"
#include "Client/Const/Const.h"
#include "Engine/Text/Text.h"
#include "Engine/Text/TextContext.h"
#include "Tests/Support/TestSupport.h"

#include <vector>

static uint32_t FileIdOfPath(const char16_t* path) {
    EXPECT_GE(path[0], 0x100);
    EXPECT_GE(path[1], 0x100);
    EXPECT_EQ(path[2], 0);
    EXPECT_EQ(path[3], 0);
    return (uint32_t)path[0] + (uint32_t)path[1] * 65280u - 0xFF00FFu;
}

static std::vector<uint32_t> IdRun(uint32_t first, uint32_t last) {
    std::vector<uint32_t> ids;
    for (uint32_t id = first; id <= last; ++id)
        ids.push_back(id);
    return ids;
}

TEST(ConstText, LanguagesStartWithTheirGivenFiles) {
    struct Case {
        unsigned language;
        std::vector<uint32_t> first;
    };
    std::vector<uint32_t> language0 = {13230};
    for (uint32_t id : IdRun(185424, 185450))
        language0.push_back(id);
    for (uint32_t id : IdRun(191702, 191705))
        language0.push_back(id);
    const Case cases[] = {
        {0, language0},
        {1, {13231, 185452}},
        {17, {13232, 185676}},
        {9, IdRun(276723, 276779)},
        {10, IdRun(286239, 286301)},
    };
    for (const Case& c : cases) {
        const char16_t* const* files = ConstTextGetLanguageFiles(c.language);
        for (size_t k = 0; k < c.first.size(); ++k)
            EXPECT_EQ(FileIdOfPath(files[k]), c.first[k]) << c.language << " file " << k;
        for (unsigned k = 0; k < CONST_TEXT_FILES; ++k)
            EXPECT_NE(files[k], nullptr);
    }
}

TEST(ConstText, LanguagesWithoutTextsHaveOnlyNullFiles) {
    for (unsigned language = 11; language <= 16; ++language) {
        const char16_t* const* files = ConstTextGetLanguageFiles(language);
        for (unsigned k = 0; k < CONST_TEXT_FILES; ++k)
            EXPECT_EQ(files[k], nullptr) << language;
    }
    EXPECT_ASSERT(ConstTextGetLanguageFiles(18), "index < arrsize(s_fileId)");
}

// Only the ids named so far are in the set: any other would be encoded as string id 0.
TEST(ConstText, SecurityBitsHoldOnlyTheNamedIds) {
    std::vector<uint32_t> expected = {115, 371, 372};
    for (uint32_t id : IdRun(398, 407))
        expected.push_back(id);
    for (uint32_t id : IdRun(100262, 100266))
        expected.push_back(id);

    const uint32_t* bits = ConstTextGetSecurityBits();
    std::vector<uint32_t> set;
    for (uint32_t id = 0; id < (CONST_TEXT_STRINGS + 31) / 32 * 32; ++id)
        if (bits[id / 32] >> (id % 32) & 1)
            set.push_back(id);
    EXPECT_EQ(set, expected);
}

TEST(ConstText, TheEncoderWritesStringIdZeroForEnciphered) {
    PropContext* context = PropContextCreate(0);
    PropContextSet(context);
    TextSetSecurityBits(CONST_TEXT_STRINGS, ConstTextGetSecurityBits());
    EXPECT_EQ(TextBuildCoded(115)[0], 0x0100);
    EXPECT_EQ(TextBuildCoded(116)[0], 0x0100 + 116);
    EXPECT_EQ(TextBuildCoded(397)[0], 0x0100 + 397);
    PropContextSet(nullptr);
    PropContextDestroy(context);
}
