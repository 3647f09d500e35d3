#include "Tests/Support/TestPicture.h"

#include "Tests/Support/TestSupport.h"

#include <gtest/gtest-spi.h>

#include <filesystem>

namespace {

std::vector<uint32_t> Gradient(uint32_t width, uint32_t height) {
    std::vector<uint32_t> pixels((size_t)width * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            pixels[y * width + x] = 0xFF000000u | (x * 30) << 16 | (y * 30) << 8 | 0x40;
    return pixels;
}

class TestPictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = TestMakeTempFolder("TestPictureTest");
        m_reference = (m_folder / "Gradient.png").string();
        m_want = Gradient(8, 6);
        ASSERT_TRUE(TestWritePicture(m_reference, m_want.data(), 8, 6));
        m_actual = TestPictureOutputPath(m_reference, ".actual.png");
        m_difference = TestPictureOutputPath(m_reference, ".difference.png");
        std::filesystem::remove(m_actual);
        std::filesystem::remove(m_difference);
    }
    void TearDown() override {
        std::filesystem::remove_all(m_folder);
        std::filesystem::remove(m_actual);
        std::filesystem::remove(m_difference);
    }
    std::filesystem::path m_folder, m_actual, m_difference;
    std::string m_reference;
    std::vector<uint32_t> m_want;
};

}  // namespace

// A channel may differ by the tolerance everywhere; beyond it, only up to the stated number
// of pixels; alpha counts as a channel.
TEST_F(TestPictureTest, ToleranceAndBoundDecide) {
    struct Case {
        uint32_t change;  // added to the chosen channel
        int shift;        // of the channel
        unsigned pixels;  // changed, from the first
        int tolerance;
        size_t maxDiffering;
        bool passes;
    };
    const Case cases[] = {
        {2, 16, 48, 2, 0, true},  {3, 16, 1, 2, 0, false}, {3, 8, 2, 2, 2, true},
        {3, 8, 3, 2, 2, false},   {0xFF, 24, 1, 8, 0, false}, {0, 0, 48, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "shift " << c.shift << " pixels " << c.pixels);
        std::vector<uint32_t> got = m_want;
        for (unsigned i = 0; i < c.pixels; ++i) {
            uint32_t channel = (got[i] >> c.shift & 255) - (c.shift == 24 ? c.change : 0);
            if (c.shift != 24)
                channel = (channel + c.change) & 255;
            got[i] = (got[i] & ~(255u << c.shift)) | (channel & 255) << c.shift;
        }
        if (c.passes) {
            TestExpectPicture(m_reference, got.data(), 8, 6, c.tolerance, c.maxDiffering);
            EXPECT_FALSE(std::filesystem::exists(m_actual));
        } else {
            EXPECT_NONFATAL_FAILURE(TestExpectPicture(m_reference, got.data(), 8, 6, c.tolerance, c.maxDiffering),
                                    "pixels differ");
            EXPECT_TRUE(std::filesystem::exists(m_actual));
            EXPECT_TRUE(std::filesystem::exists(m_difference));
            std::filesystem::remove(m_actual);
            std::filesystem::remove(m_difference);
        }
    }
}

// A failure leaves the actual picture, which reads back as it was, and a difference picture
// white where a pixel is beyond the tolerance.
TEST_F(TestPictureTest, AFailureWritesTheActualAndTheDifference) {
    std::vector<uint32_t> got = m_want;
    got[9] ^= 0x00800000u;
    EXPECT_NONFATAL_FAILURE(TestExpectPicture(m_reference, got.data(), 8, 6, 4, 0), "1 of 48 pixels differ");
    ASSERT_TRUE(std::filesystem::exists(m_actual));
    // The actual picture is the one compared: as a reference it matches exactly.
    TestExpectPicture(m_actual.string(), got.data(), 8, 6, 0, 0);
    std::vector<uint32_t> white(48, 0);
    for (size_t i = 0; i < 48; ++i)
        white[i] = i == 9 ? 0xFFFFFFFFu : 0xFF000000u | (got[i] >> 2 & 0x3F3F3F);
    TestExpectPicture(m_difference.string(), white.data(), 8, 6, 0, 0);
}

// Another size, or no reference at all, is a failure that still leaves the actual picture.
TEST_F(TestPictureTest, SizeMismatchAndMissingReferenceFail) {
    std::vector<uint32_t> wide = Gradient(6, 8);
    EXPECT_NONFATAL_FAILURE(TestExpectPicture(m_reference, wide.data(), 6, 8, 0, 0), "is 8 x 6");
    EXPECT_TRUE(std::filesystem::exists(m_actual));
    std::string missing = (m_folder / "Missing.png").string();
    EXPECT_NONFATAL_FAILURE(TestExpectPicture(missing, m_want.data(), 8, 6, 0, 0), "MG_UPDATE_PICTURES=1");
    EXPECT_TRUE(std::filesystem::exists(TestPictureOutputPath(missing, ".actual.png")));
    std::filesystem::remove(TestPictureOutputPath(missing, ".actual.png"));
}

// With MG_UPDATE_PICTURES=1 the reference is rewritten from the picture; without, never.
TEST_F(TestPictureTest, OnlyARequestRewritesTheReference) {
    std::vector<uint32_t> other = m_want;
    other[0] = 0xFF123456u;
    EXPECT_NONFATAL_FAILURE(TestExpectPicture(m_reference, other.data(), 8, 6, 0, 0), "1 of 48");
    TestExpectPicture(m_reference, m_want.data(), 8, 6, 0, 0);
    setenv("MG_UPDATE_PICTURES", "1", 1);
    TestExpectPicture(m_reference, other.data(), 8, 6, 0, 0);
    unsetenv("MG_UPDATE_PICTURES");
    TestExpectPicture(m_reference, other.data(), 8, 6, 0, 0);
}
