#include "Client/Const/Const.h"

#include "Client/Const/Tool/ConstText.h"
#include "Tests/Support/TestSupport.h"

static uint32_t FileIdOfPath(const char16_t* path) {
    return (uint32_t)path[0] + (uint32_t)path[1] * 65280u - 0xFF00FFu;
}

TEST(Const, PlaceholderFileIdsHaveARangeOfTheirOwn) {
    EXPECT_FALSE(ConstFileIdIsPlaceholder(0));
    EXPECT_FALSE(ConstFileIdIsPlaceholder(387035));
    EXPECT_FALSE(ConstFileIdIsPlaceholder(CONST_FILE_ID_PLACEHOLDER_FIRST - 1));
    EXPECT_TRUE(ConstFileIdIsPlaceholder(CONST_FILE_ID_PLACEHOLDER_FIRST));
    EXPECT_TRUE(ConstFileIdIsPlaceholder(CONST_FILE_ID_PLACEHOLDER_END - 1));
    EXPECT_FALSE(ConstFileIdIsPlaceholder(CONST_FILE_ID_PLACEHOLDER_END));
    // Every id of the range still has an archive path.
    EXPECT_LE(CONST_FILE_ID_PLACEHOLDER_END - 1, 65280u * 65280u);

    EXPECT_FALSE(ConstPathIsPlaceholder(nullptr));
    EXPECT_FALSE(ConstPathIsPlaceholder(u"Gw.dat"));
    EXPECT_FALSE(ConstPathIsPlaceholder(u""));
    const char16_t real[] = {0x34AD, 0x0100, 0};  // file id 13230
    EXPECT_FALSE(ConstPathIsPlaceholder(real));
    const char16_t placeholder[] = {0x0100, 0xF1F1, 0};  // (0xF1F1 - 0x100) x 65280 + 1
    EXPECT_TRUE(ConstPathIsPlaceholder(placeholder));
    const char16_t stream[] = {0x0100, 0xF1F1, 0x0101, 0};
    EXPECT_FALSE(ConstPathIsPlaceholder(stream));
}

// The string files of a language mark their row exactly when a file is a placeholder, and
// every other file is a real archive path.
TEST(Const, RowsAreMarkedWhereTheyHoldPlaceholders) {
    for (unsigned language = 0; language < CONST_TEXT_LANGUAGES; ++language) {
        const char16_t* const* files = ConstTextGetLanguageFiles(language);
        bool any = false;
        for (unsigned k = 0; k < CONST_TEXT_FILES; ++k) {
            if (!files[k])
                continue;
            bool placeholder = ConstPathIsPlaceholder(files[k]);
            any |= placeholder;
            if (!placeholder) {
                EXPECT_LT(FileIdOfPath(files[k]), CONST_FILE_ID_PLACEHOLDER_FIRST);
            }
        }
        EXPECT_EQ(ConstIsPlaceholder(CONST_TABLE_FILE_ID, language), any) << language;
    }
    EXPECT_FALSE(ConstIsPlaceholder(CONST_TABLE_FILE_ID, 12));
    EXPECT_TRUE(ConstIsPlaceholder(CONST_TABLE_FILE_ID, 0));

    EXPECT_TRUE(ConstTableHasPlaceholders(CONST_TABLE_SECURITY_BITS));
    EXPECT_TRUE(ConstIsPlaceholder(CONST_TABLE_SECURITY_BITS, 0));
    EXPECT_FALSE(ConstTableHasPlaceholders(CONST_TABLE_TEXT_STYLE));
    EXPECT_FALSE(ConstTableHasPlaceholders(CONST_TABLE_KEY_DEFAULT));
    // Action 128's texts are given, action 133's are not.
    EXPECT_FALSE(ConstIsPlaceholder(CONST_TABLE_KEY_INFO, 0));
    EXPECT_TRUE(ConstIsPlaceholder(CONST_TABLE_KEY_INFO, 5));
    EXPECT_TRUE(ConstTableHasPlaceholders(CONST_TABLE_KEY_INFO));
}

TEST(Const, PlaceholderQueriesCheckTheirArguments) {
    EXPECT_ASSERT(ConstIsPlaceholder(CONST_TABLES, 0), "table < CONST_TABLES");
    EXPECT_ASSERT(ConstTableHasPlaceholders(CONST_TABLES), "table < CONST_TABLES");
    EXPECT_ASSERT(ConstIsPlaceholder(CONST_TABLE_FILE_ID, 18), "row < entry.rows");
}
