#include "Base/Os/Linux/Exe/OsGuid.h"

#include "Tests/Support/TestSupport.h"

#include <set>
#include <string.h>
#include <string>

TEST(OsGuid, NewGuidsAreRandomVersion4) {
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        Guid guid;
        ASSERT_TRUE(OsCreateGuid(&guid));
        EXPECT_EQ(guid.data3 >> 12, 4);
        EXPECT_EQ(guid.data4[0] & 0xC0, 0x80);
        seen.insert(std::string((const char*)&guid, sizeof(guid)));
    }
    EXPECT_EQ(seen.size(), 64u);
}
