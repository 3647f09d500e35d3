// The authentication link's preferred-address cache over a data archive of its own.

#include "Net/Cli/GcAuthCmd.h"

#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Time.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <string.h>
#include <string>

namespace {

constexpr uint32_t LOCAL_FILE_ID = 2;
constexpr unsigned PREFERRED_STREAM = 2;

void WriteRecord(const NetAddr& addr, uint32_t time) {
    uint8_t record[28];
    memcpy(record, &addr, 24);
    memcpy(record + 24, &time, 4);
    HFile file = FileOpenArchiveId(nullptr, LOCAL_FILE_ID, PREFERRED_STREAM, FILE_OPEN_WRITE, nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(FileWrite(file, record, sizeof(record)));
    HandleClose(file);
}

NetAddr Address(const char16_t* text) {
    NetAddr addr = {};
    EXPECT_TRUE(AddrFromString(&addr, text, 6112));
    return addr;
}

void CheckSetKeepsTheLoadedRecord() {
    TestDataArchive data;
    ASSERT_TRUE(data.Create("GcPreferred"));
    NetAddr loaded = Address(u"10.1.2.3"), other = Address(u"10.1.2.4");
    uint32_t written = TimeGetSeconds() - 100;
    WriteRecord(loaded, written);
    EXPECT_EQ(memcmp(GcAuthGetPreferredAddress(), &loaded, 24), 0);

    // The address just read: the record and its time stay as they were.
    GcAuthSetPreferredAddress(&loaded);
    std::string record = data.Read(LOCAL_FILE_ID, PREFERRED_STREAM);
    ASSERT_EQ(record.size(), 28u);
    uint32_t time;
    memcpy(&time, record.data() + 24, 4);
    EXPECT_EQ(time, written);

    // Another address is written with the time of writing.
    GcAuthSetPreferredAddress(&other);
    record = data.Read(LOCAL_FILE_ID, PREFERRED_STREAM);
    ASSERT_EQ(record.size(), 28u);
    EXPECT_EQ(memcmp(record.data(), &other, 24), 0);
    memcpy(&time, record.data() + 24, 4);
    EXPECT_GE(time, written + 100);
    EXPECT_EQ(memcmp(GcAuthGetPreferredAddress(), &other, 24), 0);
}

// Until the cache is written, each read loads the record again; a fresh process starts
// with nothing written.
void ScenarioSetKeepsTheLoadedRecord() {
    CheckSetKeepsTheLoadedRecord();
    fflush(stderr);
    std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
}

TEST(GcAuthCmdTest, SettingTheLoadedAddressKeepsItsTime) {
    TestSupportUseSafeDeathTests();
    EXPECT_EXIT(ScenarioSetKeepsTheLoadedRecord(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
