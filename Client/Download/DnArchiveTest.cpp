#include "Client/Download/DnArchive.h"

#include "Tests/Support/TestSupport.h"

#include <string>

namespace {

std::u16string Ini(const char* body) {
    std::u16string text(1, u'\xFEFF');
    text += u"[CDROM]\r\n";
    for (const char* p = body; *p; ++p)
        text.push_back((char16_t)*p);
    return text;
}

TEST(DnArchiveDiscInfo, ValuesDefaultAndAreRead) {
    DnDiscInfo info;
    std::u16string text = Ini("Bytes=1000,5000\r\nDisc=2,3\r\nChapter=4\r\n");
    ASSERT_TRUE(DnArchiveParseDiscInfo(text.c_str(), (unsigned)text.size(), &info));
    EXPECT_EQ(info.discBytes, 1000u);
    EXPECT_EQ(info.seriesBytes, 5000u);
    EXPECT_EQ(info.disc, 2u);
    EXPECT_EQ(info.discCount, 3u);
    EXPECT_EQ(info.chapter, 4u);
    text = Ini("");
    ASSERT_TRUE(DnArchiveParseDiscInfo(text.c_str(), (unsigned)text.size(), &info));
    EXPECT_EQ(info.disc, 1u);
    EXPECT_EQ(info.discCount, 1u);
    EXPECT_EQ(info.discBytes, 1u);
    EXPECT_EQ(info.seriesBytes, 1u);
    EXPECT_EQ(info.chapter, 0u);
}

// The description comes from a disc: values no series can have fail it instead of driving
// the installation (a division by zero bytes, a loop over four thousand million discs).
TEST(DnArchiveDiscInfo, ValuesNoSeriesCanHaveFailTheDescription) {
    const char* cases[] = {
        "Disc=0,1", "Disc=1,0", "Disc=3,2", "Disc=1,4000000000", "Bytes=0,100", "Bytes=100,0", "Bytes=200,100",
    };
    for (const char* body : cases) {
        std::u16string text = Ini(body);
        DnDiscInfo info;
        EXPECT_FALSE(DnArchiveParseDiscInfo(text.c_str(), (unsigned)text.size(), &info)) << body;
    }
}

}  // namespace
