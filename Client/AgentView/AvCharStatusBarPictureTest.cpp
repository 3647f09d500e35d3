// Status bars drawn by the OpenGL ES driver on llvmpipe and checked against committed pictures:
// a half-health bar plain and hovered, and a selected one with its bobbing pointer, seen from
// the side with the camera looking along +y.

#include "Client/AgentView/AvChar.h"
#include "Client/AgentView/AvCharStatusBar.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Gr/Img/ImgTga.h"
#include "Engine/Model/ModelPictureFixture.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

namespace {

constexpr uint32_t RED = 0xFFE04040;
constexpr uint32_t FRAME = 0xFF101010;
constexpr uint32_t HIGHLIGHT = 0xFFFFE040;
constexpr uint32_t EMPTY = 0xFF505050;

// What the name colour makes of a texel.
uint32_t Tint(uint32_t texel, uint32_t colour) {
    uint32_t out = 0xFF000000;
    for (unsigned shift : {0u, 8u, 16u})
        out |= ((texel >> shift & 255) * (colour >> shift & 255) / 255) << shift;
    return out;
}

void WriteTexture(HArchive archive, uint32_t fileId, const std::vector<uint32_t>& argb, Coord2u dims) {
    void** slots = GrImageCreate(GR_FORMAT_ARGB_8888, dims, 1, nullptr);
    memcpy(slots[0], argb.data(), argb.size() * 4);
    TArray<uint8_t> bytes;
    ASSERT_TRUE(ImgTgaSave(slots, nullptr, GR_FORMAT_ARGB_8888, dims, 1, &bytes));
    GrImageFree(slots);
    HFile file = FileOpenArchiveId(archive, fileId, 0, FILE_OPEN_WRITE, nullptr);
    ASSERT_TRUE(file);
    FileWrite(file, bytes.Ptr(), bytes.Count());
    HandleClose(file);
}

// The bar's rows: the plain frame (dark) and the highlighted frame (yellow), rims of 3 texels
// around a clear middle; the fill in white and the empty part grey, both tinted by the name
// colour.
std::vector<uint32_t> BarTexture() {
    std::vector<uint32_t> texels(256 * 128, 0);
    for (uint32_t y = 0; y < 128; ++y) {
        uint32_t row = y / 32, in = y % 32;
        for (uint32_t x = 0; x < 256; ++x) {
            bool rim = in < 5 || in >= 27 || x < 5 || x >= 251;
            uint32_t& t = texels[y * 256 + x];
            if (row == 0)
                t = rim ? FRAME : 0;
            else if (row == 1)
                t = rim ? HIGHLIGHT : 0;
            else
                t = row == 2 ? 0xFFFFFFFF : EMPTY;
        }
    }
    return texels;
}

// The pointer: a white triangle pointing down, the image's top row at the top.
std::vector<uint32_t> PointerTexture() {
    std::vector<uint32_t> texels(32 * 32, 0);
    for (uint32_t y = 2; y < 30; ++y) {
        float half = 14.0f * (float)(30 - y) / 28;
        for (uint32_t x = 0; x < 32; ++x)
            if (fabsf((float)x + 0.5f - 16) < half)
                texels[y * 32 + x] = 0xFFFFFFFF;
    }
    return texels;
}

void TextureReady(uint32_t fileId) {
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, fileId);
    HGrTexture texture = GrTextureCreateFromFile(path, 0);
    IGrTexturePrepare(IGrTextureGet(texture));
    EXPECT_TRUE(IGrTextureIsReady(IGrTextureGet(texture))) << fileId;
    HandleClose(texture);
}

class AvCharStatusBarPictureTest : public ModelPictureFixture {
protected:
    AvCharStatusBarPictureTest() : ModelPictureFixture("AvCharStatusBarPictureTest") {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ModelPictureFixture::SetUp());
        HArchive archive = m_archive.Get();
        ASSERT_NO_FATAL_FAILURE(WriteTexture(archive, STATUS_BAR_TEXTURE, BarTexture(), {256, 128}));
        ASSERT_NO_FATAL_FAILURE(WriteTexture(archive, STATUS_BAR_POINTER_TEXTURE, PointerTexture(), {32, 32}));
        FileArchiveWaitCommitted(archive);
        TextureReady(STATUS_BAR_TEXTURE);
        TextureReady(STATUS_BAR_POINTER_TEXTURE);
        // Seen from the side, along +y with up at -z: (x, z) shows at (64 + x, 64 - z).
        const Vec3 eye = {-64, -100, 64};
        GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
        GrTransformLookAt(GR_TRANSFORM_VIEW, eye, {eye.x, eye.y + 1, eye.z}, {0, 0, -1});
    }
    void TearDown() override {
        for (CharStatusBar& bar : m_bars)
            StatusBarFree(&bar);
        StatusBarShutdown();
        ModelPictureFixture::TearDown();
    }
    CharStatusBar* Bar(float fill) {
        CharStatusBar& bar = m_bars[m_count++];
        bar.fill = fill;
        bar.colour = RED;
        return &bar;
    }
    std::vector<uint32_t> Take(TArray<HGrModel>* models, const char* name) {
        std::vector<HGrModel> all(models->Ptr(), models->Ptr() + models->Count());
        std::vector<uint32_t> shot = Shot(all, name);
        for (HGrModel model : all)
            HandleClose(model);
        models->Clear();
        return shot;
    }
    static bool Near(uint32_t got, uint32_t want) {
        for (unsigned shift : {0u, 8u, 16u})
            if (abs((int)(got >> shift & 255) - (int)(want >> shift & 255)) > 24)
                return false;
        return true;
    }

    CharStatusBar m_bars[3];
    unsigned m_count = 0;
};

// Half health: the left half filled in the name colour inside the dark frame, the rest darker;
// hovered, the bar is 2.25 times as long in the yellow frame.
TEST_F(AvCharStatusBarPictureTest, HalfHealthPlainAndHovered) {
    TArray<HGrModel> models;
    // Heads 16 units under the bars: the plain bar 40 units up, the hovered one 10 down.
    StatusBarPlace(Bar(0.5f), {0, 0, -24}, 0, {0, 1}, false, &models);
    StatusBarPlace(Bar(0.5f), {0, 0, 26}, AV_FLAG_HOVER, {0, 1}, false, &models);
    ASSERT_EQ(models.Count(), 2u) << "no pointer without a selection";
    EXPECT_TRUE(m_bars[1].highlighted);
    const std::vector<uint32_t> shot = Take(&models, "StatusBarHalfAndHovered");
    // The plain bar: filled left of the middle, empty right of it, 13.5 units each way.
    EXPECT_TRUE(Near(At(shot, 64 - 6, 64 + 40), RED));
    EXPECT_TRUE(Near(At(shot, 64 + 6, 64 + 40), Tint(EMPTY, RED)));
    EXPECT_EQ(At(shot, 64 + 20, 64 + 40), MODEL_PICTURE_BACKGROUND) << "past the plain bar's end";
    // The hovered bar reaches 30 units each way.
    EXPECT_TRUE(Near(At(shot, 64 - 20, 64 - 10), RED));
    EXPECT_TRUE(Near(At(shot, 64 + 20, 64 - 10), Tint(EMPTY, RED)));
}

// Selected: the highlighted bar and, 13 units over it, the pointer at its bobbing height, both
// in the name colour.
TEST_F(AvCharStatusBarPictureTest, SelectedWithItsPointer) {
    while (fabsf(sinf(CharViewGetBobbingPhase())) > 0.05f)
        CharViewAdvanceBobbing(0.01f);
    TArray<HGrModel> models;
    StatusBarPlace(Bar(0.5f), {0, 0, 0}, AV_FLAG_SELECTED, {0, 1}, false, &models);
    ASSERT_EQ(models.Count(), 2u);
    const std::vector<uint32_t> shot = Take(&models, "StatusBarSelected");
    EXPECT_TRUE(Near(At(shot, 64 - 20, 64 + 16), RED)) << "the bar";
    // The pointer's square of 12 units about 29 units over the head: its wide top and its tip.
    EXPECT_TRUE(Near(At(shot, 64, 64 + 29 + 4), RED)) << "the pointer's wide top, in the name colour";
    EXPECT_EQ(At(shot, 64 + 5, 64 + 29 - 4), MODEL_PICTURE_BACKGROUND) << "beside its tip";
    // In gamepad mode there is no pointer.
    StatusBarPlace(&m_bars[0], {0, 0, 0}, AV_FLAG_SELECTED, {0, 1}, true, &models);
    EXPECT_EQ(models.Count(), 1u);
    for (unsigned i = 0; i < models.Count(); ++i)
        HandleClose(models[i]);
}

}  // namespace
