#include "Engine/Gr/Dx9/Dx9Texture.h"

#include "Engine/Gr/Dx9/Dx9Compat.h"
#include "Engine/Gr/Dx9/Dx9Frame.h"
#include "Engine/Gr/GrDdi.h"
#include "Tests/Support/TestDx9Context.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr uint32_t RENDER_TARGET = 0x10000;

class Dx9TextureTest : public Dx9TestContext {
protected:
    void SetUp() override {
        Dx9TestContext::SetUp();
        m_context.frameNumber = 1;
        Dx9RecreateTextures(&m_context);
        m_standIn->ClearCalls();
    }
    void TearDown() override {
        Dx9ReleaseTextures(&m_context, true);
        EXPECT_EQ(m_standIn->Misuse(), std::vector<std::string>{});
        Dx9TestContext::TearDown();
    }
    // Textures with the given ids of one size.
    void Add(std::vector<uint32_t> ids, Dx9TestTexture t = {}) {
        for (uint32_t id : ids)
            World().textures[id] = t;
    }
    void CreateWords(std::vector<uint32_t> words) {
        std::vector<uint32_t> record(2 + 1 + words.size());
        DdiCmdCreateTextures cmd = {{(uint32_t)(record.size() * 4), DDI_CMD_CREATE_TEXTURES}, (uint32_t)words.size()};
        memcpy(record.data(), &cmd, sizeof(cmd));
        memcpy(record.data() + 3, words.data(), words.size() * 4);
        Dx9CreateTextures(&m_context, record.data());
    }
    Dx9TextureInfo Info(uint32_t id) {
        Dx9TextureInfo info = {};
        EXPECT_TRUE(Dx9TextureGetInfo(&m_context, id, &info)) << id;
        return info;
    }
    void Bind(std::vector<uint32_t> ids, float distance = 1) {
        Dx9BindTextures(&m_context, (uint32_t)ids.size(), ids.data(), distance);
    }
    void NextFrame() {
        ++m_context.frameNumber;
        m_context.usedTextureBytes = 0;
    }
};

TEST_F(Dx9TextureTest, CreatesInBitOrderAndUploadsEveryLevel) {
    Dx9TestTexture t;
    t.levels = 3;
    t.flags = 0x20000;  // tell the engine when uploaded
    Add({0, 2, 32}, t);
    CreateWords({0x5, 0x1});
    std::vector<std::pair<uint32_t, uint32_t>> expected = {{2, 0}, {2, 1}, {2, 2}, {0, 0}, {0, 1},
                                                           {0, 2}, {32, 0}, {32, 1}, {32, 2}};
    EXPECT_EQ(World().blts, expected);
    EXPECT_EQ(World().transferred, (std::vector<uint32_t>{2, 0, 32}));
    Dx9TextureInfo info = Info(2);
    EXPECT_EQ(info.format, 0u);
    EXPECT_EQ(info.pool, (uint32_t)D3DPOOL_MANAGED);
    EXPECT_EQ(info.memory, 64u * 64 * 4 * 4 / 3);
    // Made in this frame, they count from their next use on.
    EXPECT_EQ(m_context.usedTextureBytes, 0u);
    NextFrame();
    CreateWords({0x5});
    EXPECT_EQ(m_context.usedTextureBytes, 2 * info.memory);
    // The upload went into the texture's levels.
    IDirect3DBaseTexture9* bound = nullptr;
    Bind({2});
    bound = m_standIn->DeviceState(0).textures[0];
    ASSERT_NE(bound, nullptr);
    uint32_t pitch;
    EXPECT_EQ(m_standIn->SurfaceBits(m_standIn->TextureLevel(bound, 0, 1), &pitch)[0], 2u);
}

TEST_F(Dx9TextureTest, AnUpdateCopiesTheRectangleToItsOwnPlace) {
    Dx9TestTexture t;
    t.levels = 3;
    Add({5}, t);
    CreateWords({0x20});
    uint32_t record[7] = {28, DDI_CMD_UPDATE_TEXTURE, 5, 8, 4, 100, 12};
    Dx9UpdateTexture(&m_context, record);
    // The right edge is clipped to the texture; the levels are locked whole, so the
    // destination position is the rectangle's own corner.
    std::vector<std::vector<uint32_t>> expected = {{5, 8, 4, 8, 4, 64, 12, 3}};
    EXPECT_EQ(World().bltRects, expected);
    // An empty rectangle copies nothing.
    uint32_t empty[7] = {28, DDI_CMD_UPDATE_TEXTURE, 5, 70, 4, 100, 12};
    Dx9UpdateTexture(&m_context, empty);
    EXPECT_EQ(World().bltRects.size(), 1u);
}

TEST_F(Dx9TextureTest, FormatChoice) {
    m_standIn->Config().adapters[0].checkFormat = [](uint32_t usage, uint32_t, uint32_t format) -> HRESULT {
        if (format == D3DFMT_DXT1 || format == D3DFMT_A8R8G8B8)
            return D3DERR_NOTAVAILABLE;
        return usage & D3DUSAGE_RENDERTARGET && format == D3DFMT_R5G6B5 ? D3DERR_NOTAVAILABLE : D3D_OK;
    };
    Dx9RecreateTextures(&m_context);
    Dx9TestTexture t;
    t.candidates = {{0, 32}, {15, 4}, {2, 16}};
    Add({1}, t);
    t.candidates = {{0, 32}, {15, 4}};
    Add({2}, t);
    t.flags = RENDER_TARGET;
    t.candidates = {{5, 16}};
    Add({3}, t);
    CreateWords({0xE});
    EXPECT_EQ(Info(1).format, 2u);
    // No candidate: a 4 x 4 placeholder, nothing uploaded.
    Dx9TextureInfo none = Info(2);
    EXPECT_EQ(none.format, DX9_FORMAT_NONE);
    EXPECT_EQ(none.width, 4u);
    EXPECT_EQ(none.levels, 1u);
    EXPECT_TRUE(none.hasTexture);
    // A render target the device cannot make is logged and becomes the placeholder too.
    Dx9TextureInfo target = Info(3);
    EXPECT_EQ(target.format, DX9_FORMAT_NONE);
    EXPECT_EQ(target.flags & RENDER_TARGET, 0u);
    EXPECT_EQ(target.pool, (uint32_t)D3DPOOL_MANAGED);
    EXPECT_EQ(World().blts, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 0}}));
    std::vector<std::string> creates = m_standIn->CallTexts("CreateTexture");
    ASSERT_EQ(creates.size(), 3u);
    EXPECT_NE(creates[1].find("(4, 4, 1, 0x0, 26, 1"), std::string::npos) << creates[1];
}

TEST_F(Dx9TextureTest, AvoidsDxt1WhenAskedTo) {
    m_context.adapter.compatFlags |= COMPAT_NO_DXT1_CUTOUT;
    Dx9TestTexture t;
    t.candidates = {{15, 4}, {2, 16}};
    t.flags = 0x80;
    Add({1}, t);
    t.flags = 0;
    Add({2}, t);
    CreateWords({0x6});
    EXPECT_EQ(Info(1).format, 2u);
    EXPECT_EQ(Info(2).format, 15u);
}

TEST_F(Dx9TextureTest, LevelSkip) {
    Dx9SetTextureLevelSkip(&m_context, 2);
    Dx9TestTexture t;
    t.width = t.height = 256;
    t.levels = 9;
    Add({1}, t);
    t.flags = 0x8;  // one level less
    Add({2}, t);
    t.flags = 0x10;  // full size
    Add({3}, t);
    t.flags = 0;
    t.width = t.height = 4;
    t.levels = 3;
    Add({4}, t);
    CreateWords({0x1E});
    EXPECT_EQ(Info(1).levelSkip, 2u);
    EXPECT_EQ(Info(1).memory, 64u * 64 * 4 * 4 / 3);
    EXPECT_EQ(Info(2).levelSkip, 1u);
    EXPECT_EQ(Info(3).levelSkip, 0u);
    EXPECT_EQ(Info(4).levelSkip, 0u);
    Dx9SetTextureLevelSkip(&m_context, 0);
    EXPECT_EQ(Info(1).levelSkip, 0u);
    EXPECT_EQ(Info(2).levelSkip, 0u);
}

TEST_F(Dx9TextureTest, UnchangedBindingsCallNothing) {
    Add({1, 2, 3});
    CreateWords({0xE});
    NextFrame();
    Bind({1, 2});
    EXPECT_EQ(m_standIn->CallCount("SetTexture"), 2u);
    uint32_t used = m_context.usedTextureBytes;
    EXPECT_EQ(used, 2 * Info(1).memory);
    NextFrame();
    Bind({1, 2});
    EXPECT_EQ(m_standIn->CallCount("SetTexture"), 2u);
    EXPECT_EQ(m_context.usedTextureBytes, 0u);
    // Fewer stages: the rest is cleared, last first.
    Bind({3});
    std::vector<std::string> sets = m_standIn->CallTexts("SetTexture");
    ASSERT_EQ(sets.size(), 4u);
    EXPECT_NE(sets[2].find("(1, null)"), std::string::npos) << sets[2];
    Dx9UnbindTextures(&m_context);
    EXPECT_EQ(m_standIn->DeviceState(0).textures[0], nullptr);
    uint32_t eight[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_DEATH(Dx9BindTextures(&m_context, 8, eight, 0), "samplerCount <= SHADER_MAX_STAGES");
}

TEST_F(Dx9TextureTest, OverBudgetRaisesFourFarthestFirst) {
    Dx9TestTexture t;
    t.width = t.height = 256;
    t.levels = 9;
    Add({1, 2, 3, 4, 5, 6}, t);
    CreateWords({0x7E});
    NextFrame();
    for (uint32_t id = 1; id <= 6; ++id)
        Bind({id}, (float)id * 10);
    uint32_t each = Info(1).memory;
    m_context.vidMemBudget = 3 * each;  // far below the six
    Dx9BalanceTextureMemory(&m_context, 0);
    for (uint32_t id = 1; id <= 6; ++id)
        EXPECT_EQ(Info(id).levelSkip, id >= 3 ? 1u : 0u) << id;

    // Quiet for more than 600 frames: one texture a frame comes back, the nearest first.
    m_context.vidMemBudget = 64 * each;
    for (unsigned i = 0; i < 601; ++i)
        NextFrame();
    for (uint32_t id = 1; id <= 6; ++id)
        Bind({id}, (float)id * 10);
    Dx9BalanceTextureMemory(&m_context, 0);
    EXPECT_EQ(Info(3).levelSkip, 0u);
    EXPECT_EQ(Info(4).levelSkip, 1u);
    EXPECT_EQ(Info(6).levelSkip, 1u);
}

TEST_F(Dx9TextureTest, BudgetSpentOnLastLevelsChangesNothing) {
    Dx9TestTexture t;
    t.levels = 1;
    Add({1, 2}, t);
    CreateWords({0x6});
    NextFrame();
    Bind({1, 2});
    m_context.vidMemBudget = 100;
    Dx9BalanceTextureMemory(&m_context, 0);
    EXPECT_EQ(Info(1).levelSkip, 0u);
    EXPECT_EQ(m_standIn->CallCount("SetLOD"), 0u);
}

TEST_F(Dx9TextureTest, RecreatesTargetsFirstThenPriorityThenLargest) {
    Dx9TestTexture t;
    t.width = 32;
    Add({1}, t);
    t.width = 128;
    Add({2}, t);
    t.width = 16;
    t.flags = 0x200;
    Add({3}, t);
    t.width = 8;
    t.flags = RENDER_TARGET;
    Add({4}, t);
    // 4, 3, 2, 1: the target's three attempts and the next two fail.
    m_standIn->Fail("CreateTexture", 5, D3DERR_OUTOFVIDEOMEMORY);
    CreateWords({0x1E});
    EXPECT_FALSE(Info(4).hasTexture);
    EXPECT_FALSE(Info(3).hasTexture);
    EXPECT_FALSE(Info(2).hasTexture);
    EXPECT_TRUE(Info(1).hasTexture);
    // Every object without a texture comes back; the managed one that has its texture stays.
    Dx9ReleaseTextures(&m_context, false);
    EXPECT_TRUE(Info(1).hasTexture);
    m_standIn->ClearCalls();
    Dx9RecreateTextures(&m_context);
    std::vector<std::string> creates;
    for (const std::string& text : m_standIn->CallTexts("CreateTexture"))
        if (text.find(", 2 ->") == std::string::npos)  // not a staging copy
            creates.push_back(text.substr(text.find('(') + 1, text.find(',') - text.find('(') - 1));
    EXPECT_EQ(creates, (std::vector<std::string>{"8", "16", "128"}));
}

TEST_F(Dx9TextureTest, FreeingTheCurrentTargetStops) {
    Dx9TestTexture t;
    t.flags = RENDER_TARGET;
    Add({4}, t);
    CreateWords({0x10});
    m_context.devRenderTarget = 4;
    EXPECT_DEATH(Dx9TextureFreeId(&m_context, 4), "textureId != IDxDeviceGetRenderTarget\\(context\\)");
    m_context.devRenderTarget = DDI_INVALID_ID;
    Dx9TextureFreeId(&m_context, 4);
    Dx9TextureInfo info;
    EXPECT_FALSE(Dx9TextureGetInfo(&m_context, 4, &info));
    Dx9TextureFreeId(&m_context, 40);
}

}  // namespace
