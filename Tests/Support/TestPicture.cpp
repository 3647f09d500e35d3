#include "Tests/Support/TestPicture.h"

#include "Engine/Gr/GrDevice.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include <filesystem>
#include <stdio.h>

namespace {

std::vector<uint8_t> ToRgba(const uint32_t* argb, size_t count) {
    std::vector<uint8_t> rgba(count * 4);
    for (size_t i = 0; i < count; ++i) {
        uint32_t p = argb[i];
        rgba[i * 4 + 0] = (uint8_t)(p >> 16);
        rgba[i * 4 + 1] = (uint8_t)(p >> 8);
        rgba[i * 4 + 2] = (uint8_t)p;
        rgba[i * 4 + 3] = (uint8_t)(p >> 24);
    }
    return rgba;
}

bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height) {
    return stbi_write_png(path.c_str(), (int)width, (int)height, 4, rgba.data(), (int)width * 4) != 0;
}

}  // namespace

std::string TestPictureOutputPath(const std::string& referencePath, const char* suffix) {
    // Named by the running test as well, so tests that run at once never share a file.
    std::string name = std::filesystem::path(referencePath).stem().string() + suffix;
    if (const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info())
        name = std::string(test->test_suite_name()) + "." + test->name() + "." + name;
    for (char& c : name)
        if (c == '/')
            c = '_';
    std::filesystem::path folder = std::filesystem::current_path() / "PictureFailures";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return (folder / name).string();
}

bool TestWritePicture(const std::string& path, const uint32_t* argb, uint32_t width, uint32_t height) {
    return WritePng(path, ToRgba(argb, (size_t)width * height), width, height);
}

void TestExpectPicture(const std::string& referencePath, const uint32_t* argb, uint32_t width, uint32_t height,
                       int channelTolerance, size_t maxDiffering) {
    size_t count = (size_t)width * height;
    std::vector<uint8_t> actual = ToRgba(argb, count);
    const char* update = getenv("MG_UPDATE_PICTURES");
    if (update && update[0] == '1') {
        ASSERT_TRUE(WritePng(referencePath, actual, width, height)) << referencePath;
        printf("wrote %s\n", referencePath.c_str());
        return;
    }
    std::string actualPath = TestPictureOutputPath(referencePath, ".actual.png");
    int w = 0, h = 0, channels = 0;
    uint8_t* want = stbi_load(referencePath.c_str(), &w, &h, &channels, 4);
    if (!want) {
        WritePng(actualPath, actual, width, height);
        ADD_FAILURE() << "no reference picture " << referencePath << " (MG_UPDATE_PICTURES=1 writes it); actual in "
                      << actualPath;
        return;
    }
    if ((uint32_t)w != width || (uint32_t)h != height) {
        stbi_image_free(want);
        WritePng(actualPath, actual, width, height);
        ADD_FAILURE() << referencePath << " is " << w << " x " << h << ", the picture " << width << " x " << height
                      << "; actual in " << actualPath;
        return;
    }
    std::vector<uint8_t> difference(count * 4);
    size_t differing = 0;
    int worst = 0;
    for (size_t i = 0; i < count; ++i) {
        int far = 0;
        for (int c = 0; c < 4; ++c) {
            int d = abs((int)want[i * 4 + c] - (int)actual[i * 4 + c]);
            far = d > far ? d : far;
        }
        worst = far > worst ? far : worst;
        bool beyond = far > channelTolerance;
        differing += beyond;
        for (int c = 0; c < 3; ++c)
            difference[i * 4 + c] = beyond ? 255 : (uint8_t)(actual[i * 4 + c] / 4);
        difference[i * 4 + 3] = 255;
    }
    stbi_image_free(want);
    if (differing <= maxDiffering)
        return;
    std::string differencePath = TestPictureOutputPath(referencePath, ".difference.png");
    WritePng(actualPath, actual, width, height);
    WritePng(differencePath, difference, width, height);
    ADD_FAILURE() << differing << " of " << count << " pixels differ from " << referencePath << " by more than "
                  << channelTolerance << " (at most " << maxDiffering << " may; worst " << worst << "); actual in "
                  << actualPath << ", difference in " << differencePath;
}

void TestExpectDevicePicture(const std::string& referencePath, HandleRec* device, uint32_t width, uint32_t height,
                             int channelTolerance, size_t maxDiffering) {
    std::vector<uint32_t> pixels((size_t)width * height, 0);
    const uint32_t size[2] = {width, height};
    GrDeviceReadPixels(device, GR_FORMAT_ARGB_8888, size, pixels.data());
    TestExpectPicture(referencePath, pixels.data(), width, height, channelTolerance, maxDiffering);
}
