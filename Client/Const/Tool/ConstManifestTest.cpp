#include "Client/Const/Tool/ConstManifest.h"

#include "Client/Const/Const.h"
#include "Tests/Support/TestSupport.h"

TEST(ConstManifest, ListsAreAscendingFileIds) {
    struct Case {
        unsigned manifest, count;
        uint32_t first, last;
    } cases[] = {{0, 4940, 8292, 386902}, {1, 5640, 8398, 386867}, {2, 109, 98034, 375966}};
    for (const Case& c : cases) {
        unsigned count = 0;
        const uint32_t* ids = ConstManifestGet(c.manifest, &count);
        ASSERT_EQ(count, c.count) << c.manifest;
        EXPECT_EQ(ids[0], c.first);
        EXPECT_EQ(ids[count - 1], c.last);
        // Ids not supplied yet are placeholders, which no download takes for a real file.
        uint32_t previous = 0;
        for (unsigned k = 0; k < count; ++k) {
            if (ConstFileIdIsPlaceholder(ids[k]))
                continue;
            EXPECT_LT(previous, ids[k]) << c.manifest << " " << k;
            previous = ids[k];
        }
    }
    EXPECT_EQ(ConstManifestGetProgramFileId(), 387035u);
    unsigned count;
    EXPECT_ASSERT(ConstManifestGet(3, &count), "No valid case for switch variable 'manifest'");
}
