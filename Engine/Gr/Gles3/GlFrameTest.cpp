// A whole frame through the graphics device front end on Mesa: geosets and a dynaset with
// layer materials, a directional and a point light, depth haze, a mipmapped texture, and a
// render target drawn first and sampled in the second pass. Read back through the front end
// and compared with a committed picture, and at a few pixels with a reference computed here
// from the lighting, haze and texture-op formulas. Built twice from this file: headless on
// an EGL pbuffer, and (MG_GL_FRAME_ON_X) on the SDL window of a private X display.
//
// Models queue no submodels of their own yet, so the submodels the model builders would
// queue are handed to the submission's group stage (sorting, light binding, batches).

#include "Base/Os/Linux/OsInput.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrDeviceRender.h"
#include "Engine/Gr/GrDynaset.h"
#include "Engine/Gr/GrFrustum.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProjection.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Gr/Gles3/GlTestSupport.h"
#include "Tests/Support/TestPicture.h"
#ifdef MG_GL_FRAME_ON_X
#include "Tests/Support/TestXvfb.h"
#endif

#ifdef MG_SANITIZE
#include <sanitizer/lsan_interface.h>
#endif
#include <SDL2/SDL.h>

#include <algorithm>
#include <math.h>
#include <memory>
#include <string.h>
#include <string>
#include <vector>

namespace {

constexpr uint32_t W = 64, H = 64;  // the surface
constexpr uint32_t RT = 32;         // the render target's side
constexpr float FAR = 16.0f;
// The projection shows x and y in [-z, z] at view depth z.
constexpr float HAZE_START = 4.0f, HAZE_END = 12.0f;
constexpr uint32_t HAZE_COLOR = 0xFF3060A0;
constexpr uint32_t CLEAR_COLOR = 0xFF102030;
constexpr uint32_t RT_CLEAR_COLOR = 0xFF0000FF;
constexpr uint32_t RT_QUAD_COLOR = 0xFFFFFF00;

constexpr uint32_t MIP_COLORS[7] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00,
                                    0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF};
constexpr uint32_t TINT_TEXEL = 0xFFC86432;  // (200, 100, 50)
constexpr uint32_t TINT_VERTEX = 0xFF80FF40;  // (128, 255, 64)
constexpr uint32_t BACKDROP_COLOR = 0xFF4080C0;
// Left half opaque enough to pass the alpha test, right half not.
constexpr uint32_t CUT_LEFT = 0xBFFF0000, CUT_RIGHT = 0x4000FF00;
constexpr uint32_t ADD_TEXEL = 0xFF204060;

struct Rgb {
    float r, g, b;
};

Rgb ColorOf(uint32_t argb) {
    return {(float)(argb >> 16 & 0xFF) / 255.0f, (float)(argb >> 8 & 0xFF) / 255.0f, (float)(argb & 0xFF) / 255.0f};
}
float AlphaOf(uint32_t argb) {
    return (float)(argb >> 24) / 255.0f;
}
Rgb Mul(Rgb a, Rgb b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b};
}
Rgb Scale(Rgb a, float s) {
    return {a.r * s, a.g * s, a.b * s};
}
Rgb Add(Rgb a, Rgb b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}
Rgb Saturate(Rgb a) {
    return {std::clamp(a.r, 0.0f, 1.0f), std::clamp(a.g, 0.0f, 1.0f), std::clamp(a.b, 0.0f, 1.0f)};
}

// The texture ops of the layers drawn here: L the layer, P what lies below.
Rgb OpLoad(Rgb l, Rgb) {
    return l;
}
Rgb OpAlphaTest(Rgb l, float la, Rgb p) {
    return la >= 0.5f ? l : p;
}
Rgb OpAdd(Rgb l, Rgb p) {
    return Saturate(Add(l, p));
}
Rgb OpBlend(Rgb l, float la, Rgb p) {
    return Add(Scale(l, la), Scale(p, 1.0f - la));
}
Rgb OpModulate(Rgb l, Rgb p) {
    return Mul(l, p);
}

// Depth haze: the share of the surface colour left at view depth z.
float HazeKeep(float z) {
    return std::clamp(-z * (1.0f / (HAZE_END - HAZE_START)) + HAZE_END / (HAZE_END - HAZE_START), 0.0f, 1.0f);
}
Rgb Haze(Rgb c, float z) {
    const float f = HazeKeep(z);
    return Add(Scale(c, f), Scale(ColorOf(HAZE_COLOR), 1.0f - f));
}

struct Vec3f {
    float x, y, z;
};
float Dot(Vec3f a, Vec3f b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3f Sub(Vec3f a, Vec3f b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
float Length(Vec3f a) {
    return sqrtf(Dot(a, a));
}

// A quad facing the eye over pixels [x0, x1) x [y0, y1) of a side x side target, at view
// depth z.
struct Quad {
    float x0, y0, x1, y1, z;
    uint32_t side = W;
    // The view-space point of a pixel position.
    Vec3f At(float px, float py) const {
        const float half = (float)side / 2;
        return {(px / half - 1.0f) * z, (1.0f - py / half) * z, z};
    }
    Vec3f Center() const { return At((x0 + x1) / 2, (y0 + y1) / 2); }
};

// The layout: a 4 x 4 grid of 16-pixel tiles; the lower half shows the clear colour.
const Quad LOADED = {0, 0, 16, 16, 8.0f};      // mip level 2 of the texture, hazed by half
const Quad TINTED = {16, 0, 32, 16, 6.0f};     // the dynaset: texture times vertex colour
const Quad LIT = {32, 0, 48, 16, 5.0f};        // lit by both lights
const Quad SAMPLED = {48, 0, 64, 16, 3.0f};    // the render target
const Quad BACKDROP = {0, 16, 64, 32, 3.5f};   // behind the three layers over it
const Quad CUT = {0, 16, 16, 32, 3.0f};        // alpha test
const Quad BLENDED = {16, 16, 32, 32, 3.0f};   // blend
const Quad ADDED = {32, 16, 48, 32, 3.0f};     // add
// In the render target: its top left quarter.
const Quad RT_QUAD = {0, 0, 16, 16, 2.0f, RT};

const Vec3f NORMAL = {0, 0, -1};  // towards the eye
const Vec3f LIGHT_DIRECTION = {0, -0.6f, 0.8f};
const Vec3f POINT_POSITION = {LIT.Center().x, LIT.Center().y, LIT.z - 2.0f};
constexpr float POINT_RANGE = 64.0f;

// Vertices of the quad in format fvf: corners top left, top right, bottom right, bottom
// left, texture coordinates from (0, 0) at the top left.
std::vector<uint8_t> QuadVertices(const Quad& q, uint32_t fvf, uint32_t color) {
    const uint32_t size = GrFvfGetVertexSize(fvf);
    std::vector<uint8_t> bytes((size_t)size * 4, 0);
    const float corners[4][2] = {{q.x0, q.y0}, {q.x1, q.y0}, {q.x1, q.y1}, {q.x0, q.y1}};
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (uint32_t i = 0; i < 4; ++i) {
        uint8_t* v = bytes.data() + (size_t)i * size;
        const Vec3f p = q.At(corners[i][0], corners[i][1]);
        memcpy(v, &p, sizeof(p));
        if (fvf & GR_FVF_NORMAL)
            memcpy(v + GrFvfGetElementOffset(fvf, GR_FVF_NORMAL), &NORMAL, sizeof(NORMAL));
        if (fvf & GR_FVF_DIFFUSE)
            memcpy(v + GrFvfGetElementOffset(fvf, GR_FVF_DIFFUSE), &color, 4);
        if (fvf & GR_FVF_TEXCOORD0)
            memcpy(v + GrFvfGetElementOffset(fvf, GR_FVF_TEXCOORD0), uv[i], sizeof(uv[i]));
    }
    return bytes;
}

const uint16_t QUAD_INDICES[6] = {0, 1, 2, 0, 2, 3};  // clockwise on the screen: front faces

#ifdef MG_GL_FRAME_ON_X
// One display for the whole program: SDL and the EGL display stay bound to it.
TestXvfb* s_x;
std::string s_skip;
#endif

#ifdef MG_GL_FRAME_ON_X
#define GL_FRAME_TEST GlFrameXTest
#else
#define GL_FRAME_TEST GlFrameTest
#endif

class GL_FRAME_TEST : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
#ifdef MG_GL_FRAME_ON_X
        GlTestPinSoftware();
        unsetenv("SDL_VIDEODRIVER");
        s_x = new TestXvfb;
        if (!s_x->Start())
            s_skip = s_x->Reason();
#else
        GlTestUseOffscreen();
#endif
    }
    static void TearDownTestSuite() {
#ifdef MG_GL_FRAME_ON_X
        delete s_x;
        s_x = nullptr;
#endif
    }
    void SetUp() override {
#ifdef MG_GL_FRAME_ON_X
        if (!s_skip.empty())
            GTEST_SKIP() << s_skip;
#endif
        IGrTransformResetStacks();
        ASSERT_NO_FATAL_FAILURE(GlTestOpenDevice((int)W, (int)H, &m_device, &m_context));
        GrDeviceSetDefault(m_device);
        GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformFrustum(GR_TRANSFORM_PROJECTION, RectF{-FAR, -FAR, FAR, FAR}, FAR);
        GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
        m_frustum = IGrTransformGetFrustum();
        m_frustum->IncRef();
        m_model = new CGrModel;
        m_model->IncRef();
        m_model->m_combinedOffset.Add(0);
    }
    void TearDown() override {
        for (auto it = m_handles.rbegin(); it != m_handles.rend(); ++it)
            HandleClose(*it);
        m_handles.clear();
        if (m_model)
            m_model->DecRef();
        if (m_frustum)
            IGrTransformReleaseFrustum(m_frustum);
        if (m_device)
            HandleClose(m_device);
        IGrTransformResetStacks();
        IGrTransformShutdown();
        IGrIdShutdown();
        if (OsSdlIsHeld()) {
#ifdef MG_GL_FRAME_ON_X
            bool quit = false;
            SDL_PumpEvents();
            while (OsInputPumpMessage(&quit)) {
            }
            OsInputShutdown();
#endif
            OsSdlRelease();
        }
    }

    template <class H>
    H Keep(H handle) {
        EXPECT_NE(handle, nullptr);
        m_handles.push_back(handle);
        return handle;
    }
    // A texture of ARGB levels, level i of side >> i.
    HGrTexture Texture(uint32_t side, const std::vector<std::vector<uint32_t>>& levels) {
        std::vector<void*> bits;
        for (const std::vector<uint32_t>& level : levels)
            bits.push_back(const_cast<uint32_t*>(level.data()));
        return Keep(GrTextureCreate(bits.data(), GR_FORMAT_ARGB_8888, Coord2u{side, side}, (uint32_t)levels.size(), 0));
    }
    HGrTexture Solid(uint32_t argb) { return Texture(4, {std::vector<uint32_t>(16, argb)}); }
    // One layer over the texture.
    HGrMaterial Layer(HGrTexture texture, uint32_t op, uint32_t flags) {
        flags |= GR_TEXFLAG_CLAMP_U | GR_TEXFLAG_CLAMP_V;
        return Keep(GrMaterialCreate(1, &texture, &op, &flags, nullptr, nullptr, 0, 0));
    }
    // A submodel of the frame's model, queued in its material's sort group.
    void Queue(TArray<GrSubmodel*> groups[GR_SORTS], const Quad& q, HGrMaterial material, CIGrGeoset* geoset,
               CIGrGeometry* provider) {
        auto s = std::make_unique<GrSubmodel>();
        s->m_modelId = m_model->m_id;
        s->m_index = m_model->m_combinedOffset.Count() - 1;
        GrMatrix identity;
        GrMatrixSetIdentity(&identity);
        m_model->m_combinedTransform.Add(identity);
        m_model->m_combinedOffset.Add(m_model->m_combinedTransform.Count());
        s->m_geometryId = provider ? provider->m_id : DDI_INVALID_ID;
        s->m_geosetId = geoset ? geoset->m_id : DDI_INVALID_ID;
        s->m_geoset = geoset;
        s->m_provider = provider;
        IGrMaterialGetDrawInfo(IGrMaterialGet(material), &s->m_shaderId, &s->m_shaderFlags, &s->m_materialId,
                               &s->m_materialFlags, &s->m_sortOrder);
        s->m_depth = q.z;
        s->m_frustumId = m_frustum->m_id;
        s->m_color = 0xFFFFFFFF;
        const Vec3f a = q.At(q.x0, q.y0), b = q.At(q.x1, q.y1);
        GrBoundFromBox(&s->m_bound, Vec3{std::min(a.x, b.x), std::min(a.y, b.y), q.z - 0.01f},
                       Vec3{std::max(a.x, b.x), std::max(a.y, b.y), q.z + 0.01f});
        ASSERT_LT(s->m_sortOrder, GR_SORTS);
        groups[s->m_sortOrder].Add(s.get());
        m_submodels.push_back(std::move(s));
    }
    CIGrGeoset* Geoset(const Quad& q, uint32_t fvf, uint32_t color) {
        std::vector<uint8_t> vertices = QuadVertices(q, fvf, color);
        HGrGeoset geoset = Keep(GrGeosetCreate(4, fvf, vertices.data(), 6, QUAD_INDICES, 0));
        return static_cast<CIGrGeoset*>(HandleGetObject(geoset, GR_GEOSET_ACCESS_KEY));
    }
    CIGrDynaset* Dynaset(const Quad& q, uint32_t fvf, uint32_t color) {
        HGrDynaset dynaset = Keep(GrDynasetCreate(fvf));
        std::vector<uint8_t> vertices = QuadVertices(q, fvf, color);
        memcpy(GrDynasetLockVertices(dynaset, 4), vertices.data(), vertices.size());
        const Vec3f a = q.At(q.x0, q.y0), b = q.At(q.x1, q.y1);
        GrDynasetUnlockVertices(dynaset, Vec3{a.x, b.y, q.z}, Vec3{b.x, a.y, q.z});
        GrDynasetSetIndices(dynaset, QUAD_INDICES, 6);
        return static_cast<CIGrDynaset*>(HandleGetObject(dynaset, GR_DYNASET_ACCESS_KEY));
    }
    void Draw(TArray<GrSubmodel*> groups[GR_SORTS]) {
        GrDeviceRenderModels(m_device, 0, nullptr, 0);
        IGrDeviceRenderGroups(IGrDeviceGet(m_device), groups, 0);
    }

    // The whole frame, left unpresented for the read-back.
    void DrawFrame() {
        const uint32_t textured = GR_FVF_POSITION | GR_FVF_TEXCOORD0;
        const uint32_t coloured = GR_FVF_POSITION | GR_FVF_DIFFUSE | GR_FVF_TEXCOORD0;
        const uint32_t lit = GR_FVF_POSITION | GR_FVF_NORMAL | GR_FVF_TEXCOORD0;
        const uint32_t byVertexColour = GR_TEXFLAG_MODULATE_ARG | GR_TEXFLAG_ARG_COLOR_DIFFUSE;
        HGrTexture white = Solid(0xFFFFFFFF);
        HGrMaterial tintWhite = Layer(white, GR_TEXOP_LOAD, byVertexColour);

        // First pass: the render target's top left quarter in the quad's colour.
        HGrTexture target = Keep(GrTextureCreateRenderTarget(Coord2u{RT, RT}, false));
        {
            TArray<GrSubmodel*> groups[GR_SORTS];
            Queue(groups, RT_QUAD, tintWhite, Geoset(RT_QUAD, coloured, RT_QUAD_COLOR), nullptr);
            GrDeviceSetRenderTarget(m_device, target, true, nullptr);
            GrDeviceClear(m_device, 3, RT_CLEAR_COLOR);
            Draw(groups);
            GrDeviceFlush(m_device);
            GrDeviceSetRenderTarget(m_device, nullptr, true, nullptr);
        }

        // The lights, from the global zone.
        const uint8_t directional[3] = {128, 64, 32}, directionalAmbient[3] = {16, 32, 8};
        m_directional = Keep(GrLightCreate(GR_LIGHT_DIRECTIONAL, directional, 1.0f));
        GrLightSetDirection(m_directional, Vec3{LIGHT_DIRECTION.x, LIGHT_DIRECTION.y, LIGHT_DIRECTION.z}, 0);
        GrLightSetSecondaryColor(m_directional, directionalAmbient, 1.0f);
        const uint8_t point[3] = {32, 96, 160}, pointAmbient[3] = {8, 8, 24};
        m_point = Keep(GrLightCreate(GR_LIGHT_OMNI, point, 1.0f));
        GrLightSetPosition(m_point, Vec3{POINT_POSITION.x, POINT_POSITION.y, POINT_POSITION.z}, 0);
        GrLightSetRange(m_point, 0.0f, POINT_RANGE);
        GrLightSetSecondaryColor(m_point, pointAmbient, 1.0f);

        // Second pass.
        std::vector<std::vector<uint32_t>> mips;
        for (uint32_t level = 0; level < 7; ++level)
            mips.push_back(std::vector<uint32_t>((size_t)(64 >> level) * (64 >> level), MIP_COLORS[level]));
        HGrTexture mipmapped = Texture(64, mips);
        std::vector<uint32_t> cut(16);
        for (uint32_t i = 0; i < 16; ++i)
            cut[i] = i % 4 < 2 ? CUT_LEFT : CUT_RIGHT;
        HGrTexture halves = Texture(4, {cut});

        TArray<GrSubmodel*> groups[GR_SORTS];
        Queue(groups, LOADED, Layer(mipmapped, GR_TEXOP_LOAD, GR_TEXFLAG_MIP_POINT), Geoset(LOADED, textured, 0),
              nullptr);
        Queue(groups, TINTED, Layer(Solid(TINT_TEXEL), GR_TEXOP_LOAD, byVertexColour), nullptr,
              Dynaset(TINTED, coloured, TINT_VERTEX));
        m_lit = nullptr;
        Queue(groups, LIT, Layer(white, GR_TEXOP_LOAD, byVertexColour), Geoset(LIT, lit, 0), nullptr);
        m_lit = m_submodels.back().get();
        Queue(groups, SAMPLED, Layer(target, GR_TEXOP_LOAD, 0), Geoset(SAMPLED, textured, 0), nullptr);
        Queue(groups, BACKDROP, tintWhite, Geoset(BACKDROP, coloured, BACKDROP_COLOR), nullptr);
        Queue(groups, CUT, Layer(halves, GR_TEXOP_ALPHA_TEST, 0), Geoset(CUT, textured, 0), nullptr);
        Queue(groups, BLENDED, Layer(halves, GR_TEXOP_BLEND, 0), Geoset(BLENDED, textured, 0), nullptr);
        Queue(groups, ADDED, Layer(Solid(ADD_TEXEL), GR_TEXOP_ADD, 0), Geoset(ADDED, textured, 0), nullptr);

        GrDeviceSetHaze(m_device, HAZE_COLOR, HAZE_START, HAZE_END);
        GrDeviceClear(m_device, 3, CLEAR_COLOR);
        Draw(groups);
        GrDeviceFlush(m_device);
    }

    // The colour the lights give the lit quad's vertices, from what the driver's light slots
    // hold: the ambient sum, each directional light by max(0, N . -direction), each point
    // light by max(0, N . L) * w / distance inside its range (w the slot's range / 32).
    Rgb LitColor() {
        EXPECT_NE(m_lit, nullptr);
        if (!m_lit)
            return {};
        const uint32_t mask = m_lit->m_lightMask;
        EXPECT_EQ(__builtin_popcount(mask), 2) << std::hex << mask;
        Rgb sum = {0, 0, 0};
        uint32_t directional = 0, point = 0;
        for (uint32_t slot = 0; slot < 32; ++slot) {
            if (!(mask >> slot & 1))
                continue;
            const GlLightSlot& light = m_context->lights[slot];
            sum = Add(sum, Rgb{light.color2[0], light.color2[1], light.color2[2]});
            const Rgb color = {light.color[0], light.color[1], light.color[2]};
            const Vec3f v = {light.vector[0], light.vector[1], light.vector[2]};
            if (light.type == 0) {
                ++directional;
                sum = Add(sum, Scale(color, std::max(0.0f, -Dot(NORMAL, v))));
            } else {
                ++point;
                // The quad's corners are equally far from the light, so its colour is even.
                const Vec3f corner = LIT.At(LIT.x0, LIT.y0);
                const Vec3f toLight = Sub(v, corner);
                const float distance = Length(toLight);
                const float facing = std::max(0.0f, Dot(NORMAL, toLight) / distance);
                const float w = light.range / 32.0f;
                if (distance < light.range)
                    sum = Add(sum, Scale(color, facing * w / distance));
            }
        }
        EXPECT_EQ(directional, 1u);
        EXPECT_EQ(point, 1u);
        return sum;
    }

    HGrDevice m_device = nullptr;
    GlContext* m_context = nullptr;
    CGrFrustum* m_frustum = nullptr;
    CGrModel* m_model = nullptr;
    std::vector<HandleRec*> m_handles;
    std::vector<std::unique_ptr<GrSubmodel>> m_submodels;
    GrSubmodel* m_lit = nullptr;
    HGrLight m_directional = nullptr, m_point = nullptr;
};

TEST_F(GL_FRAME_TEST, AFrameOfLayersLightsHazeAndATargetMatchesItsPictureAndTheFormulas) {
#ifdef MG_GL_FRAME_ON_X
    EXPECT_EQ(m_context->surfaceIsWindow, 1u);  // the SDL window's surface
    EXPECT_TRUE(GlEglIsX11());
#else
    EXPECT_EQ(m_context->surfaceIsWindow, 0u);  // a pbuffer
#endif
    DrawFrame();
    std::vector<uint32_t> pixels = GlTestRead(m_device, W, H);
    const Rgb backdrop = ColorOf(BACKDROP_COLOR);
    const Rgb white = {1, 1, 1};
    struct Probe {
        const char* what;
        uint32_t x, y;
        Rgb expected;
    } probes[] = {
        {"level 2 of the mipmapped texture, hazed", 8, 8, Haze(OpLoad(ColorOf(MIP_COLORS[2]), {}), LOADED.z)},
        {"texture times vertex colour, hazed", 24, 8,
         Haze(OpModulate(ColorOf(TINT_TEXEL), ColorOf(TINT_VERTEX)), TINTED.z)},
        {"lit by both lights, hazed", 40, 8, Haze(OpModulate(white, LitColor()), LIT.z)},
        {"the target's drawn quarter", 52, 4, Haze(ColorOf(RT_QUAD_COLOR), SAMPLED.z)},
        {"the target's cleared part", 60, 12, Haze(ColorOf(RT_CLEAR_COLOR), SAMPLED.z)},
        {"alpha test passed", 3, 24, OpAlphaTest(ColorOf(CUT_LEFT), AlphaOf(CUT_LEFT), backdrop)},
        {"alpha test failed", 13, 24, OpAlphaTest(ColorOf(CUT_RIGHT), AlphaOf(CUT_RIGHT), backdrop)},
        {"blend, the opaque half", 19, 24, OpBlend(ColorOf(CUT_LEFT), AlphaOf(CUT_LEFT), backdrop)},
        {"blend, the clear half", 29, 24, OpBlend(ColorOf(CUT_RIGHT), AlphaOf(CUT_RIGHT), backdrop)},
        {"add", 40, 24, OpAdd(ColorOf(ADD_TEXEL), backdrop)},
        {"the backdrop is not hazed this near", 56, 24, backdrop},
        {"the clear colour", 30, 50, ColorOf(CLEAR_COLOR)},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        const uint32_t got = pixels[(size_t)p.y * W + p.x];
        const Rgb g = ColorOf(got);
        // The rasteriser's rounding and the interpolation of the haze.
        EXPECT_NEAR(g.r, p.expected.r, 3.0f / 255) << std::hex << got;
        EXPECT_NEAR(g.g, p.expected.g, 3.0f / 255) << std::hex << got;
        EXPECT_NEAR(g.b, p.expected.b, 3.0f / 255) << std::hex << got;
    }
    // Channels within 8, at most 1% of the pixels beyond (edges of the quads).
    TestExpectDevicePicture(std::string(MG_GLES3_TEST_DATA) + "/GlFrame.png", m_device, W, H, 8, W * H / 100);
    GrDeviceEndFrame(m_device);
    EXPECT_EQ(GL_CALL(glGetError)(), (GLenum)GL_NO_ERROR);
}

// The multi-sampling level chosen after a frame was drawn takes effect with the next surface,
// on a context of its own: the programs, textures and geosets made for the first frame draw
// the same frame again, only the quads' edges blended with their surroundings.
TEST_F(GL_FRAME_TEST, AFrameDrawnAgainAfterMultiSamplingIsTurnedOnMatchesItsPictureWithSmoothEdges) {
#ifdef MG_SANITIZE
    // The sanitizer build finds blocks of Mesa's software rasteriser left from the
    // multi-sampled surfaces after the driver destroyed them and their contexts; the leak check
    // looks past what this test makes of them.
    __lsan::ScopedDisabler mesaSampleBuffers;
#endif
    DrawFrame();
    std::vector<uint32_t> single = GlTestRead(m_device, W, H);
    GrDeviceEndFrame(m_device);
    EGLContext before = m_context->devContext;
    GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, 5, 3);
    ASSERT_TRUE(GrDeviceValidate(m_device));
    EXPECT_NE(m_context->devContext, before);
    GLint samples = 0;
    GL_CALL(glGetIntegerv)(GL_SAMPLES, &samples);
    EXPECT_EQ(samples, 4);

    DrawFrame();
    std::vector<uint32_t> multi = GlTestRead(m_device, W, H);
    unsigned changed = 0;
    for (size_t i = 0; i < multi.size(); ++i)
        changed += multi[i] != single[i];
    // Some edge pixels are blends now; the quads' insides are not.
    EXPECT_GT(changed, W);
    EXPECT_LT(changed, W * H / 10);
    EXPECT_EQ(multi[(size_t)50 * W + 30], single[(size_t)50 * W + 30]);
    EXPECT_EQ(multi[(size_t)8 * W + 8], single[(size_t)8 * W + 8]);
    TestExpectDevicePicture(std::string(MG_GLES3_TEST_DATA) + "/GlFrame.png", m_device, W, H, 8, W * H / 10);
    GrDeviceEndFrame(m_device);
    EXPECT_EQ(GL_CALL(glGetError)(), (GLenum)GL_NO_ERROR);
}

}  // namespace
