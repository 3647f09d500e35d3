#include "Engine/Frame/FrCache.h"

#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrTestDevice.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrFrustum.h"
#include "Tests/Support/TestSupport.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

std::map<uint32_t, uint32_t> s_layersOf;  // frame: the layers its build fills with one quad
std::map<uint64_t, CGrModel*> s_modelOf;   // frame << 8 | layer: the quad built last
HGrMaterial s_cacheMaterial;

bool BuildHandler(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
    if (hdr.msgId != FRAME_MSG_BUILD_CONTENT)
        return false;
    const FrameBuildContentMsg* msg = (const FrameBuildContentMsg*)wparam;
    const float rect[4] = {0, 0, msg->width, msg->height};
    for (unsigned layer = 0; layer < FRAME_CONTENT_LAYERS; ++layer) {
        if (!(s_layersOf[hdr.frameId] & msg->layers & 1u << layer))
            continue;
        HGrModel model;
        FrameSetContentTexture(hdr.frameId, rect, s_cacheMaterial, {1, 1}, {0, 0}, layer, &model);
        s_modelOf[(uint64_t)hdr.frameId << 8 | layer] = IGrModelGet(model);
        HandleClose(model);  // the layer keeps its own
    }
    return true;
}

class FrameCaches : public FrameDeviceFixture {
protected:
    void SetUp() override {
        FrameDeviceFixture::SetUp();
        StartDevice();
        s_cacheMaterial = GrBuildColorMaterial(0xFFFFFFFF);
        s_testFrameClasses[1].handler = BuildHandler;
    }

    void TearDown() override {
        FrameDeviceFixture::TearDown();
        if (!FrameIsInterfaceShown())
            FrameShowInterface(true);
        HandleClose(s_cacheMaterial);
        StopDevice();
        s_layersOf.clear();
        s_modelOf.clear();
    }

    uint32_t Make(uint32_t parent, uint32_t layers, Vec2 position = {10, 10}, Vec2 size = {100, 50},
                  uint32_t style = 0) {
        uint32_t id = FrameCreate(parent, style, 0, TestFrameProc<1>, 0, nullptr);
        s_layersOf[id] = layers;
        FrameSetRect(id, position, size);
        return id;
    }

    void Tick() {
        FrameLayoutPass();
        FrameContentTick(0);
    }

    // The commands as "v2 #id" (client viewport), "v3 #id" (frame viewport), "3d #id" and
    // "draw a0 b0" (each model as its frame's letter and layer).
    std::string Commands(const std::map<uint32_t, char>& names) {
        const TArray<FrameCacheCommand>& commands = IFrameCacheGetCommands();
        const TArray<HGrModel>& models = IFrameCacheGetModels();
        const TArray<Frame*>& frames = IFrameCacheGetCommandFrames();
        std::string text;
        for (unsigned i = 0; i < commands.Count(); ++i) {
            const FrameCacheCommand& c = commands[i];
            if (!text.empty())
                text += "; ";
            if (c.kind == FRAME_CACHE_DRAW_MODELS) {
                text += "draw";
                for (unsigned m = c.index; m < c.index + c.count; ++m)
                    text += " " + NameOf(models[m], names);
            } else {
                const char* kind = c.kind == FRAME_CACHE_RENDER_3D ? "3d" : c.kind == FRAME_CACHE_CLIENT_VIEWPORT ? "v2"
                                                                                                                  : "v3";
                text += std::string(kind) + " " + names.at(IFrameGetId(frames[c.index]));
            }
        }
        return text;
    }

    // A veil model is its frame's letter and "v".
    static std::string NameOf(HGrModel model, const std::map<uint32_t, char>& names) {
        for (const auto& [id, name] : names) {
            HGrModel veil = IFrameContentGetVeilModel(IFrameGet(id));
            if (veil && IGrModelGet(veil) == IGrModelGet(model))
                return std::string(1, name) + "v";
        }
        for (const auto& [key, kept] : s_modelOf) {
            if (kept == IGrModelGet(model)) {
                auto it = names.find((uint32_t)(key >> 8));
                return std::string(1, it == names.end() ? '?' : it->second) + std::to_string(key & 0xff);
            }
        }
        return "?";
    }

    std::vector<uint32_t> DrawList() {
        uint32_t count;
        const uint32_t* ids;
        FrameGetDrawList(&count, &ids);
        return std::vector<uint32_t>(ids, ids + count);
    }
};

}  // namespace

TEST_F(FrameCaches, SiblingsLayerZeroModelsAreDrawnInOneCallBeforeTheirLayerOneModels) {
    uint32_t a = Make(m_rootId, 0x3, {10, 10});
    uint32_t b = Make(m_rootId, 0x3, {200, 10});
    Tick();
    EXPECT_EQ(FrameGetDrawOrder(a), FrameGetDrawOrder(b));
    EXPECT_EQ(Commands({{a, 'a'}, {b, 'b'}}), "v3 a; draw a0 b0; draw a1 b1");
}

// The device orders the models of one run by their materials' sort groups, so the veil runs
// alone: after everything drawn before its frame, before its frame's own layers.
TEST_F(FrameCaches, AVeilIsARunOfItsOwnBetweenTheFramesBeforeAndItsFramesLayers) {
    uint32_t a = Make(m_rootId, 0x3, {10, 10});
    uint32_t m = Make(m_rootId, 0x3, {20, 20}, {100, 50}, FRAME_STYLE_MODAL);
    uint32_t c = Make(m_rootId, 0x3, {30, 30});
    uint32_t e = Make(m_rootId, 0x2, {40, 40}, {100, 50}, FRAME_STYLE_MODAL);
    Tick();
    EXPECT_EQ(FrameGetDrawOrder(a), FrameGetDrawOrder(m));
    // A veiled frame whose layer 0 is empty still counts the veil as its first layer.
    EXPECT_EQ(Commands({{a, 'a'}, {m, 'm'}, {c, 'c'}, {e, 'e'}}),
              "v3 a; draw a0; draw a1; draw mv; draw m0 c0; draw m1 c1; draw ev; draw e1");
}

TEST_F(FrameCaches, LayerGroupsGetTheirViewportsAndOnlyAClipFrameItsRender3d) {
    uint32_t a = Make(m_rootId, 0x211, {10, 10}, {100, 50}, FRAME_STYLE_CLIP);
    uint32_t b = Make(m_rootId, 0x10, {200, 10});
    Tick();
    // Only the clip frame's client group has a viewport of its own; b draws over the screen
    // in all groups, so its first layer joins the first run pending after a's last viewport.
    EXPECT_EQ(Commands({{a, 'a'}, {b, 'b'}}), "v3 a; draw a0; v2 a; 3d a; draw a4; v3 a; draw b4; draw a9");
    // Off screen, a clip frame gets neither its client viewport nor its render request.
    FrameSetRect(a, {-300, 10}, {100, 50});
    FrameSetRect(b, {-300, 100}, {100, 50});
    Tick();
    EXPECT_EQ(Commands({{a, 'a'}, {b, 'b'}}).find("3d"), std::string::npos);
    EXPECT_EQ(Commands({{a, 'a'}, {b, 'b'}}).find("v2"), std::string::npos);
}

TEST_F(FrameCaches, AClipFrameWithoutModelsStillGetsItsRender3d) {
    uint32_t a = Make(m_rootId, 0, {10, 10}, {100, 50}, FRAME_STYLE_CLIP);
    Tick();
    EXPECT_EQ(Commands({{a, 'a'}}), "v2 a; 3d a");
}

TEST_F(FrameCaches, DrawOrderFollowsLayersPopupsAndOverlays) {
    uint32_t low = Make(m_rootId, 0);
    uint32_t lowChild = Make(low, 0);
    uint32_t high = Make(m_rootId, 0);
    FrameSetLayer(high, 1);
    uint32_t same = Make(m_rootId, 0);
    uint32_t popup1 = Make(m_rootId, 0, {10, 10}, {100, 50}, FRAME_STYLE_POPUP);
    uint32_t popup2 = Make(m_rootId, 0, {10, 10}, {100, 50}, FRAME_STYLE_POPUP);
    uint32_t overlay = Make(m_rootId, 0, {10, 10}, {100, 50}, FRAME_STYLE_OVERLAY);
    FrameSetLayer(popup1, 2);
    Tick();
    struct Expect {
        uint32_t lower, higher;
    };
    // A higher layer draws after the lower siblings' descendants; overlays above the tree,
    // pop-ups above overlays, higher pop-up layers above lower ones.
    const Expect cases[] = {{m_rootId, low},  {lowChild, high},  {same, high},    {high, overlay},
                            {overlay, popup2}, {popup2, popup1}};
    for (const Expect& c : cases)
        EXPECT_LT(FrameGetDrawOrder(c.lower), FrameGetDrawOrder(c.higher)) << c.lower << " below " << c.higher;
    EXPECT_EQ(FrameGetDrawOrder(low), FrameGetDrawOrder(same));
    EXPECT_EQ(FrameGetDrawOrder(lowChild), FrameGetDrawOrder(low) + 1);
    std::vector<uint32_t> list = DrawList();
    EXPECT_EQ(list.back(), popup1);
    // Equal order numbers keep the tree's order.
    auto at = [&](uint32_t id) { return std::find(list.begin(), list.end(), id) - list.begin(); };
    EXPECT_LT(at(low), at(same));
}

TEST_F(FrameCaches, HidingTheInterfaceDropsMarkedFramesButKeepsUnmarkedChildren) {
    uint32_t marked = Make(m_rootId, 0);
    uint32_t child = Make(marked, 0);
    IFrameSetState(IFrameGet(child), 0, FRAME_STATE_INTERFACE, 0);
    IFrameSetState(m_root, 0, FRAME_STATE_INTERFACE, 0);
    Tick();
    EXPECT_EQ(DrawList(), (std::vector<uint32_t>{m_rootId, marked, child}));
    const unsigned builds = IFrameCacheGetBuildCount(false);
    FrameShowInterface(false);
    EXPECT_FALSE(FrameIsInterfaceShown());
    EXPECT_EQ(DrawList(), (std::vector<uint32_t>{m_rootId, child}));
    // Counting on below zero changes nothing; only the sign counts.
    FrameShowInterface(false);
    FrameShowInterface(true);
    EXPECT_EQ(DrawList(), (std::vector<uint32_t>{m_rootId, child}));
    EXPECT_EQ(IFrameCacheGetBuildCount(false), builds + 1);
    FrameShowInterface(true);
    EXPECT_TRUE(FrameIsInterfaceShown());
    EXPECT_EQ(DrawList(), (std::vector<uint32_t>{m_rootId, marked, child}));
}

TEST_F(FrameCaches, HiddenAndTransparentFramesAreNotDrawn) {
    uint32_t a = Make(m_rootId, 0x1);
    uint32_t child = Make(a, 0x1);
    uint32_t b = Make(m_rootId, 0x1);
    Tick();
    IFrameSetState(IFrameGet(a), FRAME_STATE_HIDDEN, 0, 0);
    FrameSetOpacity(b, 0);
    Tick();
    EXPECT_EQ(DrawList(), (std::vector<uint32_t>{m_rootId}));
    EXPECT_EQ(Commands({}), "");
    (void)child;
}

TEST_F(FrameCaches, AContentChangeRebuildsTheCommandsButNotTheDrawList) {
    uint32_t a = Make(m_rootId, 0x41);
    uint32_t b = Make(m_rootId, 0x41);
    Tick();
    // Without FRAME_STYLE_CLIP both groups draw over the screen: one viewport, two runs.
    const char* expected = "v3 a; draw a0 b0; draw a6 b6";
    EXPECT_EQ(Commands({{a, 'a'}, {b, 'b'}}), expected);
    const unsigned lists = IFrameCacheGetBuildCount(false), commands = IFrameCacheGetBuildCount(true);
    // A steady tick rebuilds nothing.
    Tick();
    IFrameCacheGetCommands();
    EXPECT_EQ(IFrameCacheGetBuildCount(true), commands);
    FrameInvalidateLayers(a, 0x40);
    Tick();
    EXPECT_EQ(Commands({{a, 'a'}, {b, 'b'}}), expected);
    EXPECT_EQ(IFrameCacheGetBuildCount(true), commands + 1);
    EXPECT_EQ(IFrameCacheGetBuildCount(false), lists);
    // The cache holds one reference on every model it draws, and lets go when they change.
    CGrModel* text = s_modelOf[(uint64_t)a << 8 | 6];
    EXPECT_EQ(text->m_cachedCount, 1u);
    FrameInvalidateLayers(b, 0x40);
    EXPECT_EQ(text->m_cachedCount, 1u);
    Tick();
    EXPECT_EQ(text->m_cachedCount, 0u);
}

TEST_F(FrameCaches, TheLastFrameGoneTearsTheCacheDown) {
    EXPECT_ASSERT(
        {
            IFrameDestroyRoot();
            IFrameCacheDestroy(nullptr);
        },
        "s_cacheCount");
}

TEST_F(FrameCaches, RenderingSetsTheViewportsDrawsTheRunsAndAsksTheClipFrameFor3d) {
    uint32_t a = Make(m_rootId, 0x211, {100, 60}, {200, 120}, FRAME_STYLE_CLIP);
    uint32_t b = Make(m_rootId, 0x10, {400, 60});
    std::vector<std::vector<float>> asked;
    s_testFrameClasses[1].handler = [&](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam, uint32_t* r) {
        if (hdr.msgId == FRAME_MSG_RENDER_3D) {
            const FrameRender3dMsg* msg = (const FrameRender3dMsg*)wparam;
            asked.push_back({(float)hdr.frameId, msg->seconds, msg->viewport[0], msg->viewport[1], msg->viewport[2],
                             msg->viewport[3]});
        }
        return BuildHandler(hdr, wparam, lparam, r);
    };
    Tick();
    struct Case {
        bool noRender3d;
        size_t asks;
    };
    for (const Case c : {Case{false, 1}, Case{true, 0}}) {
        SCOPED_TRACE(c.noRender3d);
        IFrameSetState(IFrameGet(a), c.noRender3d ? (uint32_t)FRAME_STATE_NO_RENDER_3D : 0u, 0, 0);
        asked.clear();
        m_driver->Clear();
        FrameRenderFrames(0.25f);
        ASSERT_TRUE(GrDeviceFlush(m_device));
        const FrameBox clip = FrameGetClipRect(a);
        const std::vector<float> fractions = {clip.x0 / 800, clip.y0 / 600, clip.x1 / 800, clip.y1 / 600};
        std::vector<std::vector<float>> viewports;
        for (const GrDdiRecord& record : m_driver->OfType(DDI_CMD_SET_VIEWPORT)) {
            const DdiCmdSetViewport cmd = record.As<DdiCmdSetViewport>();
            viewports.push_back({cmd.x0, cmd.y0, cmd.x1, cmd.y1});
        }
        const std::vector<float> screen = {0, 0, 1, 1};
        // Frame viewport, a's client viewport, frame viewport again, and the reset at the end.
        EXPECT_EQ(viewports, (std::vector<std::vector<float>>{screen, fractions, screen, screen}));
        ASSERT_EQ(asked.size(), c.asks);
        if (c.asks) {
            std::vector<float> expected = {(float)a, 0.25f};
            expected.insert(expected.end(), fractions.begin(), fractions.end());
            EXPECT_EQ(asked[0], expected);
        }
        EXPECT_FALSE(m_driver->OfType(DDI_CMD_DRAW_BATCH).empty());
    }
    (void)b;
}

TEST_F(FrameCaches, ARender3dHandlerThatChangesTheTreeEndsTheStaleCommands) {
    uint32_t a = Make(m_rootId, 0x211, {100, 60}, {200, 120}, FRAME_STYLE_CLIP);
    uint32_t b = Make(m_rootId, 0x10, {400, 60});
    s_testFrameClasses[1].handler = [b](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam, uint32_t* r) {
        if (hdr.msgId == FRAME_MSG_RENDER_3D)
            IFrameSetState(IFrameGet(b), FRAME_STATE_HIDDEN, 0, 0);
        return BuildHandler(hdr, wparam, lparam, r);
    };
    Tick();
    m_driver->Clear();
    FrameRenderFrames(0);
    ASSERT_TRUE(GrDeviceFlush(m_device));
    std::vector<GrDdiRecord> viewports = m_driver->OfType(DDI_CMD_SET_VIEWPORT);
    ASSERT_EQ(viewports.size(), 3u);  // frame, client, and the reset: nothing of the old list after
    const DdiCmdSetViewport last = viewports.back().As<DdiCmdSetViewport>();
    EXPECT_EQ((std::vector<float>{last.x0, last.y0, last.x1, last.y1}), (std::vector<float>{0, 0, 1, 1}));
    // The next tick draws the new tree: without b.
    EXPECT_EQ(DrawList(), (std::vector<uint32_t>{m_rootId, a}));
}
