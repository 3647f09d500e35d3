#include "Engine/Frame/FrContent.h"

#include "Engine/Frame/FrCache.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrModel.h"
#include "Engine/Frame/FrTestDevice.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrFrustum.h"
#include "Tests/Support/TestSupport.h"

#include <map>
#include <memory>
#include <vector>

namespace {

// Per frame: the layers its build handler fills with one quad each, and what else it does.
struct ContentSpec {
    uint32_t layers = 0;
    uint32_t invalidateFromBuild = 0;
};

std::map<uint32_t, ContentSpec> s_spec;
std::vector<std::pair<uint32_t, uint32_t>> s_builds;  // frame, mask
HGrMaterial s_material;

bool ContentHandler(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
    if (hdr.msgId != FRAME_MSG_BUILD_CONTENT)
        return false;
    const FrameBuildContentMsg* msg = (const FrameBuildContentMsg*)wparam;
    s_builds.push_back({hdr.frameId, msg->layers});
    const ContentSpec& spec = s_spec[hdr.frameId];
    const float rect[4] = {0, 0, msg->width, msg->height};
    for (unsigned layer = 0; layer < FRAME_CONTENT_LAYERS; ++layer) {
        if (spec.layers & msg->layers & 1u << layer)
            FrameSetContentTexture(hdr.frameId, rect, s_material, {1, 1}, {0, 0}, layer, nullptr);
    }
    if (spec.invalidateFromBuild)
        FrameInvalidateLayers(hdr.frameId, spec.invalidateFromBuild);
    return true;
}

uint32_t AlphaOf(HGrModel model) {
    return IGrModelGet(model)->m_submodel[0].m_color >> 24;
}

uint32_t ShownOf(HGrModel model) {
    return IGrModelGet(model)->m_submodel[0].m_shown;
}

class FrameContents : public FrameDeviceFixture {
protected:
    void SetUp() override {
        FrameDeviceFixture::SetUp();
        StartDevice();
        s_material = GrBuildColorMaterial(0xFFFFFFFF);
        s_testFrameClasses[1].handler = ContentHandler;
    }

    void TearDown() override {
        FrameDeviceFixture::TearDown();
        EXPECT_EQ(IFrameContentPendingCount(), 0u);
        HandleClose(s_material);
        StopDevice();
        s_spec.clear();
        s_builds.clear();
    }

    uint32_t Make(uint32_t parent, uint32_t layers, uint32_t style = 0) {
        uint32_t id = FrameCreate(parent, style, 0, TestFrameProc<1>, 0, nullptr);
        s_spec[id].layers = layers;
        FrameSetRect(id, {10, 10}, {100, 50});
        return id;
    }

    // The layout pass and the content tick, as the render tick runs them.
    void Tick(float seconds) {
        FrameLayoutPass();
        FrameContentTick(seconds);
    }

    static const TArray<HGrModel>& Layer(uint32_t id, unsigned layer) {
        return IFrameContentGetLayer(IFrameGet(id), layer);
    }
};

}  // namespace

TEST_F(FrameContents, LayersAreBuiltOnceThenOnlyWhenInvalidated) {
    uint32_t id = Make(m_rootId, 0x51);
    s_testFrameCalls.clear();
    Tick(0);
    EXPECT_EQ(s_builds, (std::vector<std::pair<uint32_t, uint32_t>>{{id, FRAME_CONTENT_ALL_LAYERS}}));
    // The background request comes first, over the frame rect.
    bool sawBackground = false;
    for (const TestFrameCall& call : s_testFrameCalls) {
        if (call.frameId == id && call.msgId == FRAME_MSG_RENDER_CONTENT)
            sawBackground = true;
        if (call.frameId == id && call.msgId == FRAME_MSG_BUILD_CONTENT) {
            EXPECT_TRUE(sawBackground);
        }
    }
    EXPECT_TRUE(sawBackground);
    EXPECT_EQ(Layer(id, 0).Count(), 1u);
    EXPECT_EQ(Layer(id, 4).Count(), 1u);
    EXPECT_EQ(Layer(id, 6).Count(), 1u);
    EXPECT_EQ(Layer(id, 1).Count(), 0u);

    s_builds.clear();
    Tick(0);
    EXPECT_TRUE(s_builds.empty());
    HGrModel kept = Layer(id, 0)[0];
    FrameInvalidateLayers(id, 0x40);
    Tick(0);
    EXPECT_EQ(s_builds, (std::vector<std::pair<uint32_t, uint32_t>>{{id, 0x40}}));
    EXPECT_EQ(Layer(id, 0)[0], kept);
    EXPECT_EQ(Layer(id, 6).Count(), 1u);
}

TEST_F(FrameContents, InvalidatingALayerWhileItIsBuiltIsLoggedAndRebuiltNextTick) {
    TestLogLines log;
    uint32_t id = Make(m_rootId, 0x8);
    s_spec[id].invalidateFromBuild = 0x8;
    Tick(0);
    EXPECT_EQ(log.Read(), (std::vector<std::string>{"1:Frame: Cyclical model invalidation detected (layers:8)"}));
    s_spec[id].invalidateFromBuild = 0;
    Tick(0);
    EXPECT_EQ(s_builds, (std::vector<std::pair<uint32_t, uint32_t>>{{id, FRAME_CONTENT_ALL_LAYERS}, {id, 0x8}}));
    EXPECT_TRUE(log.Read().empty());
}

TEST_F(FrameContents, HidingReleasesTheModelsAndShowingRebuildsTheSubtree) {
    uint32_t parent = Make(m_rootId, 0x1);
    uint32_t child = Make(parent, 0x10);
    Tick(0);
    ASSERT_EQ(Layer(child, 4).Count(), 1u);
    IFrameSetState(IFrameGet(parent), FRAME_STATE_HIDDEN, 0, 0);
    Tick(0);
    EXPECT_EQ(Layer(parent, 0).Count(), 0u);
    EXPECT_EQ(Layer(child, 4).Count(), 0u);
    s_builds.clear();
    IFrameSetState(IFrameGet(parent), 0, FRAME_STATE_HIDDEN, 0);
    Tick(0);
    EXPECT_EQ(s_builds, (std::vector<std::pair<uint32_t, uint32_t>>{{parent, FRAME_CONTENT_ALL_LAYERS},
                                                                    {child, FRAME_CONTENT_ALL_LAYERS}}));
    EXPECT_EQ(Layer(child, 4).Count(), 1u);
}

TEST_F(FrameContents, AnEmptyFrameHoldsNoModels) {
    uint32_t id = Make(m_rootId, 0x1);
    FrameSetRect(id, {10, 10}, {0, 50});
    Tick(0);
    EXPECT_TRUE(s_builds.empty());
    EXPECT_EQ(Layer(id, 0).Count(), 0u);
}

TEST_F(FrameContents, OpacityMultipliesDownToTheModelsAndZeroMakesAFrameTransparent) {
    uint32_t parent = Make(m_rootId, 0x1);
    uint32_t child = Make(parent, 0x10);
    uint32_t popup = Make(parent, 0x10, FRAME_STYLE_POPUP);
    Tick(0);
    struct Case {
        float parentOpacity, childOpacity;
        uint32_t childAlpha;
        bool childTransparent;
    };
    const Case cases[] = {
        {0.5f, 1.0f, 128, false}, {0.5f, 0.5f, 64, false}, {1.0f, 0.25f, 64, false},
        {1.0f, 1.0f, 255, false}, {0.0f, 1.0f, 0, true},   {1.0f, 0.0f, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.parentOpacity << " x " << c.childOpacity);
        FrameSetOpacity(parent, c.parentOpacity);
        FrameSetOpacity(child, c.childOpacity);
        Tick(0);
        EXPECT_EQ(IFrameTestState(IFrameGet(child), FRAME_STATE_TRANSPARENT) != 0, c.childTransparent);
        EXPECT_EQ(FrameIsVisible(child), !c.childTransparent);
        if (!c.childTransparent) {
            ASSERT_EQ(Layer(child, 4).Count(), 1u);
            EXPECT_EQ(AlphaOf(Layer(child, 4)[0]), c.childAlpha);
        } else {
            EXPECT_EQ(Layer(child, 4).Count(), 0u);
        }
        // A popup keeps its own opacity (while its parent is drawn at all).
        if (c.parentOpacity > 0) {
            ASSERT_EQ(Layer(popup, 4).Count(), 1u);
            EXPECT_EQ(AlphaOf(Layer(popup, 4)[0]), 255u);
        }
        EXPECT_EQ(FrameGetOpacity(child), c.childOpacity);
    }
}

TEST_F(FrameContents, AFrameWithItsOwnOpacityIsToldInstead) {
    uint32_t parent = Make(m_rootId, 0);
    uint32_t id = Make(parent, 0x10);
    IFrameSetState(IFrameGet(id), FRAME_STATE_OWN_OPACITY, 0, 0);
    Tick(0);
    std::vector<std::pair<uint32_t, float>> told;
    s_testFrameClasses[1].handler = [&](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam, uint32_t* r) {
        if (hdr.msgId == FRAME_MSG_OPACITY)
            told.push_back({hdr.frameId, ((const FrameOpacityMsg*)wparam)->opacity});
        return ContentHandler(hdr, wparam, lparam, r);
    };
    FrameSetOpacity(parent, 0.5f);
    EXPECT_EQ(told, (std::vector<std::pair<uint32_t, float>>{{id, 0.5f}}));
    EXPECT_EQ(AlphaOf(Layer(id, 4)[0]), 255u);
}

TEST_F(FrameContents, FadesRunFromWhereTheOpacityLiesOnThem) {
    struct Case {
        const char* name;
        float start, seconds, source, target;
        uint32_t flags;
        std::vector<float> ticks, opacities;  // after each tick
    };
    const Case cases[] = {
        {"whole", 1.0f, 2.0f, 1.0f, 0.0f, 0, {1.0f, 1.0f, 1.0f}, {0.5f, 0.0f, 0.0f}},
        // At 0.5 the fade is half-way: it lasts one second more.
        {"half-way", 0.5f, 2.0f, 1.0f, 0.0f, 0, {0.5f, 0.5f}, {0.25f, 0.0f}},
        {"from source", 0.5f, 2.0f, 1.0f, 0.0f, FRAME_FADE_FROM_SOURCE, {0.5f, 0.5f}, {0.75f, 0.5f}},
        {"at once", 0.3f, 0.0f, 1.0f, 0.8f, 0, {0.0f}, {0.8f}},
        {"upwards", 0.0f, 1.0f, 0.0f, 1.0f, 0, {0.25f, 1.0f}, {0.25f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t id = Make(m_rootId, 0x1);
        Tick(0);
        FrameSetOpacity(id, c.start);
        FrameFade(id, c.seconds, c.source, c.target, c.flags);
        for (size_t i = 0; i < c.ticks.size(); ++i) {
            Tick(c.ticks[i]);
            EXPECT_NEAR(FrameGetOpacity(id), c.opacities[i], 1e-6) << "tick " << i;
        }
        // The fade is over: the opacity stays.
        Tick(1.0f);
        EXPECT_NEAR(FrameGetOpacity(id), c.target, 1e-6);
        FrameDestroy(id);
    }
}

TEST_F(FrameContents, SettingTheOpacityDuringAFadeMovesTheFade) {
    uint32_t id = Make(m_rootId, 0x1);
    Tick(0);
    FrameFade(id, 4.0f, 1.0f, 0.0f, 0);
    Tick(1.0f);
    EXPECT_NEAR(FrameGetOpacity(id), 0.75f, 1e-6);
    FrameSetOpacity(id, 0.25f);
    Tick(0.5f);
    EXPECT_NEAR(FrameGetOpacity(id), 0.125f, 1e-6);
}

TEST_F(FrameContents, AFadeThatDestroysTakesTheFrameOnTheNextTick) {
    uint32_t id = Make(m_rootId, 0x1);
    Tick(0);
    FrameFade(id, 1.0f, 1.0f, 0.0f, FRAME_FADE_DESTROY);
    Tick(0.5f);
    EXPECT_TRUE(FrameIsValid(id));
    Tick(0.5f);
    EXPECT_TRUE(FrameIsValid(id));
    EXPECT_EQ(FrameGetOpacity(id), 0.0f);
    Tick(0.0f);
    EXPECT_FALSE(FrameIsValid(id));
}

TEST_F(FrameContents, AModalFramesVeilRisesToFiftyOneInAQuarterSecond) {
    uint32_t id = Make(m_rootId, 0x1, FRAME_STYLE_MODAL);
    const std::vector<std::pair<float, uint32_t>> steps = {
        {0.0f, 0}, {0.125f, 38}, {0.0625f, 48}, {0.0625f, 51}, {0.5f, 51}, {1.0f, 51}};
    for (const auto& [seconds, alpha] : steps) {
        Tick(seconds);
        HGrModel veil = IFrameContentGetVeilModel(IFrameGet(id));
        ASSERT_NE(veil, nullptr);
        EXPECT_EQ(AlphaOf(veil), alpha) << "after " << seconds;
    }
    // A rebuild keeps the risen veil.
    FrameInvalidate(id);
    Tick(0);
    EXPECT_EQ(AlphaOf(IFrameContentGetVeilModel(IFrameGet(id))), 51u);
    EXPECT_EQ(IFrameContentGetVeilModel(IFrameGet(Make(m_rootId, 0x1))), nullptr);
}

// The veil is drawn in layer 0's viewport, so it is placed as layer 0 is, also for a frame
// whose own clip differs from its parent's, and again when the frame moves.
TEST_F(FrameContents, AVeilIsPlacedWithLayerZeroAndAgainOnAMove) {
    uint32_t id = Make(m_rootId, 0x11, FRAME_STYLE_MODAL | FRAME_STYLE_CLIP);
    Tick(0);
    auto frustumOf = [](HGrModel model) { return IGrModelGet(model)->m_frustum; };
    HGrModel veil = IFrameContentGetVeilModel(IFrameGet(id));
    ASSERT_NE(veil, nullptr);
    const CGrFrustum* placed = frustumOf(veil);
    EXPECT_EQ(placed, frustumOf(Layer(id, 0)[0]));
    EXPECT_NE(placed, frustumOf(Layer(id, 4)[0]));
    // The layout pass invalidates the content itself: moved, the veil is placed again.
    FrameSetRect(id, {40, 30}, {100, 50});
    FrameLayoutPass();
    EXPECT_EQ(IFrameContentGetVeilModel(IFrameGet(id)), veil);
    EXPECT_NE(frustumOf(veil), placed);
    EXPECT_EQ(frustumOf(veil), frustumOf(Layer(id, 0)[0]));
}

TEST_F(FrameContents, TheLayoutPassRebuildsAResizedFrameAndOnlyPlacesAMovedOne) {
    uint32_t id = Make(m_rootId, 0x11);
    Tick(0);
    ASSERT_EQ(s_builds.size(), 1u);
    HGrModel model = Layer(id, 0)[0];
    const CGrFrustum* placed = IGrModelGet(model)->m_frustum;
    FrameSetRect(id, {40, 30}, {100, 50});
    Tick(0);
    EXPECT_EQ(s_builds.size(), 1u);
    EXPECT_EQ(Layer(id, 0)[0], model);
    EXPECT_NE(IGrModelGet(model)->m_frustum, placed);
    FrameSetRect(id, {40, 30}, {120, 50});
    Tick(0);
    ASSERT_EQ(s_builds.size(), 2u);
    EXPECT_EQ(s_builds[1], (std::pair<uint32_t, uint32_t>{id, FRAME_CONTENT_ALL_LAYERS}));
}

TEST_F(FrameContents, TheCaretBlinksOnlyInTheFocusedFrame) {
    uint32_t a = Make(m_rootId, 1u << FRAME_CONTENT_CARET_LAYER);
    uint32_t b = Make(m_rootId, 1u << FRAME_CONTENT_CARET_LAYER);
    Tick(0);
    auto shown = [&](uint32_t id) { return ShownOf(Layer(id, FRAME_CONTENT_CARET_LAYER)[0]); };
    EXPECT_EQ(shown(a), 0u);
    IFrameSetState(IFrameGet(a), FRAME_STATE_FOCUS, 0, 0);
    EXPECT_EQ(shown(a), 1u);
    const std::vector<std::pair<float, uint32_t>> steps = {{0.3f, 1}, {0.3f, 0}, {0.4f, 0}, {0.2f, 1}};
    for (const auto& [seconds, expected] : steps) {
        Tick(seconds);
        EXPECT_EQ(shown(a), expected);
        EXPECT_EQ(shown(b), 0u);
    }
    Tick(0.4f);  // the timer stands at 0.4: hidden on the next 0.2
    IFrameSetState(IFrameGet(a), 0, FRAME_STATE_FOCUS, 0);
    IFrameSetState(IFrameGet(b), FRAME_STATE_FOCUS, 0, 0);
    EXPECT_EQ(shown(a), 0u);
    EXPECT_EQ(shown(b), 1u);
    // The blink restarted at the focus change.
    Tick(0.2f);
    EXPECT_EQ(shown(b), 1u);
    // A rebuilt caret layer of the focused frame is shown.
    FrameInvalidateLayers(b, 1u << FRAME_CONTENT_CARET_LAYER);
    Tick(0);
    EXPECT_EQ(shown(b), 1u);
}

TEST_F(FrameContents, TheOutModelIsTheCallersAndTheLayersBoth) {
    uint32_t id = FrameCreate(m_rootId, 0, 0, TestFrameProc<2>, 0, nullptr);
    FrameSetRect(id, {0, 0}, {10, 10});
    HGrModel out = nullptr;
    const float unit[4] = {0, 0, 1, 1};
    HGrModel given = FrameBuildQuad(unit, {0, 0}, {1, 1}, s_material);
    s_testFrameClasses[2].handler = [&](const FrameMsgHdr& hdr, uintptr_t, uintptr_t, uint32_t*) {
        if (hdr.msgId != FRAME_MSG_BUILD_CONTENT)
            return false;
        const float rect[4] = {0.3f, 0, 5, 5};
        FrameSetContentOutline(hdr.frameId, rect, 0xFFFFFFFF, 0xFFFFFFFF, 4, &out);
        FrameSetContentModels(hdr.frameId, 1, &given, 5);
        FrameSetContentModels(hdr.frameId, 0, nullptr, 5);
        return true;
    };
    Tick(0);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(Layer(id, 4).Count(), 1u);
    EXPECT_EQ(IGrModelGet(Layer(id, 4)[0]), IGrModelGet(out));
    EXPECT_EQ(IGrModelGet(Layer(id, 5)[0]), IGrModelGet(given));
    // Both outlive the frame.
    FrameDestroy(id);
    EXPECT_NE(IGrModelGet(out), nullptr);
    HandleClose(out);
    HandleClose(given);
}

TEST_F(FrameContents, MisuseStops) {
    uint32_t id = Make(m_rootId, 0);
    const float rect[4] = {0, 0, 1, 1};
    EXPECT_ASSERT(FrameSetContentTexture(id, rect, s_material, {1, 1}, {0, 0}, 4, nullptr),
                  "s_layerInvalid & 1 << layer");
    EXPECT_ASSERT(FrameSetContentModels(id, 0, nullptr, 10), "layer < FRAME_CONTENT_LAYERS");
    EXPECT_ASSERT(FrameSetContentModels(0, 0, nullptr, 1), "frameId");
    EXPECT_ASSERT(FrameInvalidateLayers(id, 0), "flags");
    EXPECT_ASSERT(IFrameContentInvalidate(IFrameGet(id), 4, 0), "layerFlags");
    EXPECT_ASSERT(IFrameContentInvalidate(IFrameGet(id), 5, 0), "No valid case for switch variable 'element'");
    EXPECT_ASSERT(FrameSetOpacity(id, 1.5f), "opacity <= 1.0f");
    EXPECT_ASSERT(FrameSetOpacity(id, -0.5f), "opacity >= 0.0f");
    EXPECT_ASSERT(FrameFade(id, -1, 0, 1, 0), "seconds >= 0.0f");
    EXPECT_ASSERT(FrameFade(id, 1, 2, 1, 0), "sourceOpacity <= 1.0f");
    EXPECT_ASSERT(FrameFade(id, 1, 0, -1, 0), "targetOpacity >= 0.0f");
    s_spec[id].layers = 0;
    s_testFrameClasses[1].handler = [](const FrameMsgHdr& hdr, uintptr_t, uintptr_t, uint32_t*) {
        if (hdr.msgId == FRAME_MSG_BUILD_CONTENT) {
            const float r[4] = {0, 0, 8, 8};
            FrameSetContentArt(hdr.frameId, r, u"x.tga", {8, 16}, {0, 0}, {8, 8}, 0, 0, 4, nullptr);
        }
        return false;
    };
    EXPECT_ASSERT(Tick(0), "artDims.x >= artDims.y");
}

TEST_F(FrameContents, MovesReplaceTheModelsAndResizesRebuildThem) {
    uint32_t id = Make(m_rootId, 0x11);
    Tick(0);
    struct Case {
        uint32_t element;
        bool rebuilt;
    };
    const Case cases[] = {{FRAME_CONTENT_CLIENT_MOVED, false}, {FRAME_CONTENT_FRAME_MOVED, false},
                          {FRAME_CONTENT_CLIENT_RESIZED, true}, {FRAME_CONTENT_FRAME_RESIZED, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        s_builds.clear();
        CGrModel* background = IGrModelGet(Layer(id, 0)[0]);
        IFrameContentInvalidate(IFrameGet(id), c.element, 0);
        if (!c.rebuilt) {  // captured again at once
            EXPECT_NE(IGrModelGet(Layer(id, 0)[0])->m_frustum, nullptr);
        }
        Tick(0);
        EXPECT_EQ(!s_builds.empty(), c.rebuilt);
        EXPECT_EQ(IGrModelGet(Layer(id, 0)[0]) == background, !c.rebuilt);
    }
}

TEST_F(FrameContents, BuilderRectsAreSnappedUpToWholePixels) {
    struct Case {
        float unitsPerPixel;
        float rect[4];
        float snapped[4];
    };
    const Case cases[] = {
        {1.0f, {0.3f, 0.005f, 5.2f, 5.0f}, {1, 0, 6, 5}},
        {0.5f, {0.3f, 0.004f, 5.2f, 5.0f}, {0.5f, 0, 5.5f, 5}},
        {2.0f, {-3.0f, 1.0f, 3.0f, 4.01f}, {-2, 2, 4, 4}},
    };
    for (const Case& c : cases) {
        IFrameSetUnitsPerPixel(c.unitsPerPixel);
        uint32_t id = FrameCreate(m_rootId, 0, 0, TestFrameProc<2>, 0, nullptr);
        FrameSetRect(id, {0, 0}, {20, 20});
        s_testFrameClasses[2].handler = [&](const FrameMsgHdr& hdr, uintptr_t, uintptr_t, uint32_t*) {
            if (hdr.msgId == FRAME_MSG_BUILD_CONTENT)
                FrameSetContentTexture(hdr.frameId, c.rect, s_material, {1, 1}, {0, 0}, 4, nullptr);
            return false;
        };
        Tick(0);
        ASSERT_EQ(Layer(id, 4).Count(), 1u);
        const CIGrGeosetData* data = IGrModelGet(Layer(id, 4)[0])->m_submodel[0].m_geoset->m_data;
        const float* v = (const float*)data->m_vertices.Ptr();
        const unsigned stride = sizeof(FrameModelVertex) / sizeof(float);
        EXPECT_EQ((std::vector<float>{v[0], v[1], v[3 * stride], v[3 * stride + 1]}),
                  (std::vector<float>(c.snapped, c.snapped + 4)))
            << c.unitsPerPixel;
        FrameDestroy(id);
    }
    IFrameSetUnitsPerPixel(1);
}

TEST_F(FrameContents, AnEmptyArtRectBuildsNothing) {
    uint32_t id = FrameCreate(m_rootId, 0, 0, TestFrameProc<2>, 0, nullptr);
    FrameSetRect(id, {0, 0}, {20, 20});
    HGrModel out = (HGrModel)1;
    s_testFrameClasses[2].handler = [&](const FrameMsgHdr& hdr, uintptr_t, uintptr_t, uint32_t*) {
        if (hdr.msgId == FRAME_MSG_BUILD_CONTENT) {
            const float rect[4] = {4, 4, 4, 10};
            FrameSetContentArt(hdr.frameId, rect, u"missing.tga", {16, 8}, {0, 0}, {8, 8}, 0, 0, 4, &out);
        }
        return false;
    };
    Tick(0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(Layer(id, 4).Count(), 0u);
}

// A text layout request sent by a frame to itself while its text layer is built: the
// request's text lands in the text layer, one model per line, and the request's model list
// gets the same models.
TEST_F(FrameContents, ATextRequestIsLaidOutIntoTheTextLayer) {
    IFrameFontReset();
    FrameFontRegister(0, 0, 0, 0, {8, 10}, 0, nullptr, nullptr, 0);
    FrameRegisterTextStyle(0, 0, 0, 0xFF102030, nullptr);
    static TArray<HGrModel> s_requestModels;
    s_testFrameClasses[1].handler = [](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
        if (hdr.msgId == FRAME_MSG_BUILD_CONTENT) {
            const FrameBuildContentMsg* msg = (const FrameBuildContentMsg*)wparam;
            if (msg->layers & 1u << FRAME_CONTENT_TEXT_LAYER)
                FrameSendTextMessage(hdr.frameId, FRAME_MSG_EX, u"hello\nworld", -1, msg->clientRect, 0, 0, 7,
                                     nullptr, &s_requestModels);
            return true;
        }
        if (hdr.msgId == FRAME_MSG_EX) {
            const TextLayoutRequest* request = (const TextLayoutRequest*)wparam;
            EXPECT_EQ(request->userValue, 7u);
            FrameSetContentTextParams(hdr.frameId, request);
            return true;
        }
        return false;
    };
    uint32_t id = Make(m_rootId, 0);
    Tick(0);
    ASSERT_EQ(Layer(id, FRAME_CONTENT_TEXT_LAYER).Count(), 2u);
    ASSERT_EQ(s_requestModels.Count(), 2u);
    for (unsigned i = 0; i < 2; ++i)
        EXPECT_EQ(IGrModelGet(Layer(id, FRAME_CONTENT_TEXT_LAYER)[i]), IGrModelGet(s_requestModels[i]));
    for (unsigned layer = 0; layer < FRAME_CONTENT_LAYERS; ++layer) {
        if (layer != FRAME_CONTENT_TEXT_LAYER) {
            EXPECT_EQ(Layer(id, layer).Count(), 0u) << layer;
        }
    }
    for (unsigned i = 0; i < s_requestModels.Count(); ++i)
        HandleClose(s_requestModels[i]);
    s_requestModels.Trim(0);
    FrameDestroy(id);
    IFrameFontReset();
}
