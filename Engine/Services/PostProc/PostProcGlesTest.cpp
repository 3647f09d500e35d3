// The pass materials and the frame on the OpenGL ES driver (Mesa's llvmpipe), against CPU
// references of each pass's formula.
#include "Engine/Services/PostProc/PostProc.h"

#include "Base/Rtl/Math.h"
#include "Engine/Gr/Dx9/Dx9ShaderData.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrMaterialData.h"
#include "Engine/Gr/GrMaterialProgram.h"
#include "Engine/Gr/Gles3/GlShaderTestSupport.h"
#include "Engine/Gr/Img/ImgFmt.h"
#include "Engine/Services/PostProc/PostProcMaterials.h"
#include "Tests/Support/TestGrScene.h"

#include <math.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t SIZE = 32;

struct Rgba {
    float c[4];
};

// Colours 0..1, top row first, as the textures are filled and the pictures read back.
struct Image {
    uint32_t w = 0, h = 0;
    std::vector<Rgba> p;

    Rgba At(int x, int y) const {
        x = std::clamp(x, 0, (int)w - 1);
        y = std::clamp(y, 0, (int)h - 1);
        return p[(size_t)y * w + (size_t)x];
    }
    // Bilinear and clamped, at texture coordinates with v down.
    Rgba Sample(float u, float v) const {
        float x = u * (float)w - 0.5f, y = v * (float)h - 0.5f;
        int x0 = (int)floorf(x), y0 = (int)floorf(y);
        float fx = x - (float)x0, fy = y - (float)y0;
        Rgba out{};
        for (int k = 0; k < 4; ++k) {
            float top = At(x0, y0).c[k] * (1 - fx) + At(x0 + 1, y0).c[k] * fx;
            float bottom = At(x0, y0 + 1).c[k] * (1 - fx) + At(x0 + 1, y0 + 1).c[k] * fx;
            out.c[k] = top * (1 - fy) + bottom * fy;
        }
        return out;
    }
};

Image FromWords(const std::vector<uint32_t>& words, uint32_t w, uint32_t h) {
    Image image{w, h, {}};
    for (uint32_t word : words)
        image.p.push_back({{(float)(word >> 16 & 255) / 255, (float)(word >> 8 & 255) / 255, (float)(word & 255) / 255,
                            (float)(word >> 24) / 255}});
    return image;
}

// Every pixel of the picture within tolerance (of 255) of the reference's colour channels.
void ExpectNear(const std::vector<uint32_t>& picture, const Image& expected, float tolerance) {
    ASSERT_EQ(picture.size(), expected.p.size());
    unsigned bad = 0;
    for (size_t i = 0; i < picture.size(); ++i) {
        for (int k = 0; k < 3; ++k) {
            float got = (float)(picture[i] >> (16 - 8 * k) & 255);
            float want = std::clamp(expected.p[i].c[k], 0.0f, 1.0f) * 255;
            if (fabsf(got - want) > tolerance && bad++ < 5)
                ADD_FAILURE() << "pixel (" << i % expected.w << ", " << i / expected.w << ") channel " << k << ": "
                              << got << " against " << want;
        }
    }
    EXPECT_EQ(bad, 0u);
}

// A deterministic pattern with gradients and hard edges in every channel.
std::vector<uint32_t> Pattern(uint32_t w, uint32_t h, uint32_t seed) {
    std::vector<uint32_t> words;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t r = (x * 255 / (w - 1) + seed * 40) & 255;
            uint32_t g = (y * 255 / (h - 1)) & 255;
            uint32_t b = ((x / 3 + y / 5 + seed) & 1) ? 230 : 20;
            words.push_back(0xFF000000 | r << 16 | g << 8 | b);
        }
    return words;
}

using PixelFormula = std::function<Rgba(float u, float v)>;

Image Evaluate(uint32_t w, uint32_t h, const PixelFormula& formula) {
    Image image{w, h, {}};
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            image.p.push_back(formula(((float)x + 0.5f) / (float)w, ((float)y + 0.5f) / (float)h));
    return image;
}

Rgba Mad(const Rgba& a, float k, const Rgba& b) {
    Rgba out;
    for (int i = 0; i < 4; ++i)
        out.c[i] = a.c[i] * k + b.c[i];
    return out;
}

// The blur's five taps a texel apart along (dx, dy) texels.
Rgba BlurAt(const Image& source, float u, float v, float dx, float dy, float amount) {
    const float weights[5] = {0.0625f, 0.25f, 0.375f, 0.25f, 0.0625f};
    Rgba out{};
    for (int t = -2; t <= 2; ++t)
        out = Mad(source.Sample(u + (float)t * dx / (float)source.w, v + (float)t * dy / (float)source.h),
                  weights[t + 2] * amount, out);
    return out;
}

Image Blurred(const Image& source, float dx, float dy, float amount) {
    return Evaluate(source.w, source.h, [&](float u, float v) { return BlurAt(source, u, v, dx, dy, amount); });
}

Image Downsampled(const Image& source) {
    return Evaluate(source.w / 4, source.h / 4, [&](float u, float v) {
        Rgba sum{};
        for (uint32_t y = 0; y < 4; ++y)
            for (uint32_t x = 0; x < 4; ++x)
                sum = Mad(source.At((int)(u * (float)source.w) - 2 + (int)x, (int)(v * (float)source.h) - 2 + (int)y),
                          1.0f / 16, sum);
        return sum;
    });
}

struct CompositeValues {
    float bloomAmount;
    float saturation = -1;  // below 0: no saturation step
    float tint[4] = {0, 0, 0, -1};  // colour and amount; amount below 0: no tint step
};

Rgba Composite(const Rgba& scene, const Rgba& bloom, const CompositeValues& k, bool smoothAdd) {
    Rgba c = scene;
    for (int i = 0; i < 3; ++i)
        c.c[i] = smoothAdd ? scene.c[i] + bloom.c[i] * k.bloomAmount * (1 - scene.c[i])
                           : scene.c[i] + bloom.c[i] * k.bloomAmount;
    if (k.saturation >= 0) {
        float grey = 0.299f * c.c[0] + 0.587f * c.c[1] + 0.114f * c.c[2];
        for (int i = 0; i < 3; ++i)
            c.c[i] = k.saturation * c.c[i] + (1 - k.saturation) * grey;
    }
    if (k.tint[3] >= 0)
        for (int i = 0; i < 3; ++i)
            c.c[i] = k.tint[3] * c.c[i] * k.tint[i] + (1 - k.tint[3]) * c.c[i];
    return c;
}

class PostProcGlesTest : public TestGrSceneFixture {
protected:
    PostProcGlesTest() : TestGrSceneFixture(SIZE, SIZE) {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(TestGrSceneFixture::SetUp());
        LoadPixelView(10);
    }
    void TearDown() override {
        PostProcShutdown();
        TestGrSceneFixture::TearDown();
        IGrMaterialConstantShutdown();
    }

    HGrTexture Texture(const std::vector<uint32_t>& words, uint32_t w, uint32_t h) {
        std::vector<uint32_t> copy = words;
        void* bits[1] = {copy.data()};
        return Keep(GrTextureCreate(bits, GR_FORMAT_ARGB_8888, Coord2u{w, h}, 1, 0));
    }

    // A render target of the words, drawn through a plain textured quad as the scene would be.
    HGrTexture Target(const std::vector<uint32_t>& words, uint32_t w, uint32_t h) {
        HGrTexture target = Keep(GrTextureCreateRenderTargetFormat({w, h}, GR_FORMAT_XRGB_8888, false));
        HGrTexture texture = Texture(words, w, h);
        const uint32_t op = GR_TEXOP_LOAD, flags = 0;
        HGrMaterial material = Keep(GrMaterialCreate(1, &texture, &op, &flags, nullptr, nullptr, 0, GR_SORT_DEFAULT));
        GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformOrtho(GR_TRANSFORM_PROJECTION, {0, 0, (float)w, (float)h}, 10);
        HGrModel model = Keep(GrBuildQuad({0, 0, (float)w, (float)h}, 1, 1, material));
        GrModelSetFrustum(model);
        GrModelSetTransform(model, 0);
        GrDeviceFlush(m_device);
        GrDeviceSetRenderTarget(m_device, target, true, nullptr);
        GrDeviceClear(m_device, 3, 0xFF000000);
        GrDeviceRenderModels(m_device, 1, &model, 0);
        GrDeviceFlush(m_device);
        GrDeviceSetRenderTarget(m_device, nullptr, true, nullptr);
        LoadPixelView(10);
        return target;
    }

    // One pass material drawn over the whole picture (cleared to background first), with
    // the constants set on the device; the picture read back.
    std::vector<uint32_t> DrawPass(uint32_t material, std::vector<HGrTexture> inputs,
                                   const std::vector<std::pair<const char*, GrVec4>>& constants,
                                   uint32_t background = 0xFF000000) {
        const float vertices[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
        const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
        HGrGeoset quad = Keep(GrGeosetCreate(4, GR_FVF_POSITION, vertices, 6, indices, 0));
        uint32_t bytes;
        const uint8_t* block = PostProcMaterialGetBlock(material, &bytes);
        HGrMaterial mat = Keep(GrMaterialCreateFromData(bytes, block, (uint32_t)inputs.size(), inputs.data(), 0,
                                                        nullptr, GR_MATERIAL_DISABLE_CULLING));
        HGrModel model = Keep(GrModelCreate(1, &quad, &mat, nullptr, nullptr));
        GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformOrtho(GR_TRANSFORM_PROJECTION, {0, 0, 1, 1}, 1.0f);
        GrModelSetFrustum(model);
        GrModelSetTransform(model, 0);
        for (const auto& [name, value] : constants)
            GrDeviceSetConstant(m_device, GrMaterialConstantGet(name), value);
        DrawModels({model}, background);
        return ReadBack();
    }

    // A full-view quad showing the texture: the scene the frame tests draw.
    HGrModel SceneModel(HGrTexture texture) {
        const uint32_t op = GR_TEXOP_LOAD, flags = 0;
        HGrMaterial material = Keep(GrMaterialCreate(1, &texture, &op, &flags, nullptr, nullptr, 0, GR_SORT_DEFAULT));
        HGrModel model = Keep(GrBuildQuad({0, 0, (float)SIZE, (float)SIZE}, 1, 1, material));
        GrModelSetFrustum(model);
        GrModelSetTransform(model, 0);
        return model;
    }

    // One frame through the module, read back.
    std::vector<uint32_t> Frame(HGrModel scene, uint32_t background = 0xFF000000) {
        TArray<HGrModel> models;
        models.Add(scene);
        PostProcManagerRender(&models, nullptr, true, background);
        return ReadBack();
    }
};

TEST_F(PostProcGlesTest, SinglePassesFollowTheirFormulas) {
    const float amount = 0.75f;
    Image scene = FromWords(Pattern(SIZE, SIZE, 0), SIZE, SIZE);
    Image small = FromWords(Pattern(8, 8, 3), 8, 8);
    Image large = FromWords(Pattern(4 * SIZE, 4 * SIZE, 1), 4 * SIZE, 4 * SIZE);
    const float s = 1.0f / SIZE;
    const float tint[4] = {1.0f, 0.5f, 0.25f, 0.6f};
    struct Case {
        const char* what;
        uint32_t material;
        std::vector<const Image*> inputs;
        std::vector<std::pair<const char*, GrVec4>> constants;
        uint32_t background;
        PixelFormula formula;
    };
    const Image* sceneIn = &scene;
    const Image* bloomIn = &small;
    auto composite = [&](CompositeValues k, bool smooth) {
        return [=](float u, float v) { return Composite(sceneIn->Sample(u, v), bloomIn->Sample(u, v), k, smooth); };
    };
    CompositeValues saturation{0.7f, 0.4f};
    CompositeValues tinted{0.7f, 1.3f, {tint[0], tint[1], tint[2], tint[3]}};
    const GrVec4 bloomAmount = {0.7f, 0.7f, 0.7f, 0.7f};
    const GrVec4 screenDims = {s, s, 0, 0};
    const GrVec4 bloomDims = {1.0f / 8, 1.0f / 8, 0, 0};
    const Case cases[] = {
        {"copy", POST_MATERIAL_COPY, {&scene}, {{"ScreenDimsInv", screenDims}}, 0xFF000000,
         [&](float u, float v) { return scene.Sample(u, v); }},
        {"blur across", POST_MATERIAL_BLUR_H, {&scene}, {{"BlurParams", {s, s, 0, amount}}}, 0xFF000000,
         [&](float u, float v) { return BlurAt(scene, u, v, 1, 0, amount); }},
        {"blur down", POST_MATERIAL_BLUR_V, {&scene}, {{"BlurParams", {s, s, 0, amount}}}, 0xFF000000,
         [&](float u, float v) { return BlurAt(scene, u, v, 0, 1, amount); }},
        {"downsample", POST_MATERIAL_DOWNSAMPLE, {&large}, {{"ScreenDimsInv", {s / 4, s / 4, 0, 0}}}, 0xFF000000,
         [&, down = Downsampled(large)](float u, float v) { return down.Sample(u, v); }},
        {"bloom composite", POST_MATERIAL_BLOOM, {&scene, &small},
         {{"BloomAmount", bloomAmount}, {"ScreenDimsInv", screenDims}, {"BloomDimsInv", bloomDims}}, 0xFF000000,
         composite({0.7f}, false)},
        {"smooth-add bloom composite", POST_MATERIAL_BLOOM_SMOOTH_ADD, {&scene, &small},
         {{"BloomAmount", bloomAmount}, {"ScreenDimsInv", screenDims}, {"BloomDimsInv", bloomDims}}, 0xFF000000,
         composite({0.7f}, true)},
        {"bloom and saturation", POST_MATERIAL_BLOOM_SATURATION, {&scene, &small},
         {{"BloomAmount", bloomAmount},
          {"PostProcSaturation", {0.4f, 0.4f, 0.4f, 0.4f}},
          {"ScreenDimsInv", screenDims},
          {"BloomDimsInv", bloomDims}},
         0xFF000000,
         composite(saturation, false)},
        {"bloom, saturation and tint", POST_MATERIAL_BLOOM_SATURATION_TINT, {&scene, &small},
         {{"BloomAmount", bloomAmount},
          {"PostProcSaturation", {1.3f, 1.3f, 1.3f, 1.3f}},
          {"PostProcTintColor", {tint[0], tint[1], tint[2], tint[3]}},
          {"PostProcTintColorComp", {1 - tint[0], 1 - tint[1], 1 - tint[2], tint[3]}},
          {"ScreenDimsInv", screenDims},
          {"BloomDimsInv", bloomDims}},
         0xFF000000, composite(tinted, false)},
        // The previous frame zoomed by 2 - b about the centre over what the target holds.
        {"motion blur", POST_MATERIAL_MOTION_BLUR, {&scene}, {{"MotionBlur", {0.25f, 0.5f, 0, 0.6f}}}, 0xFF204060,
         [&](float u, float v) {
             Rgba prev = scene.Sample(u * 0.5f + 0.25f, v * 0.5f + 0.25f);
             const float bg[3] = {0x20 / 255.0f, 0x40 / 255.0f, 0x60 / 255.0f};
             Rgba out{};
             for (int i = 0; i < 3; ++i)
                 out.c[i] = prev.c[i] * 0.6f + bg[i] * 0.4f;
             return out;
         }},
        {"transfer", POST_MATERIAL_TRANSFER, {&scene}, {{"TransferAmount", {0.5f, 0.5f, 0.5f, 0.5f}}, {"ScreenDimsInv", screenDims}}, 0xFFC08040,
         [&](float u, float v) {
             Rgba src = scene.Sample(u, v);
             const float bg[3] = {0xC0 / 255.0f, 0x80 / 255.0f, 0x40 / 255.0f};
             Rgba out{};
             for (int i = 0; i < 3; ++i)
                 out.c[i] = bg[i] * (0.5f + 0.5f * src.c[i]);
             return out;
         }},
    };
    // The passes read render targets, as they do in a frame; the motion blur also a texture.
    HGrTexture sceneTarget = Target(Pattern(SIZE, SIZE, 0), SIZE, SIZE);
    HGrTexture smallTarget = Target(Pattern(8, 8, 3), 8, 8);
    HGrTexture largeTarget = Target(Pattern(4 * SIZE, 4 * SIZE, 1), 4 * SIZE, 4 * SIZE);
    HGrTexture sceneTexture = Texture(Pattern(SIZE, SIZE, 0), SIZE, SIZE);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<HGrTexture> inputs;
        for (const Image* image : c.inputs)
            inputs.push_back(c.material == POST_MATERIAL_MOTION_BLUR ? sceneTexture
                             : image == &scene                       ? sceneTarget
                             : image == &small                       ? smallTarget
                                                                     : largeTarget);
        std::vector<uint32_t> picture = DrawPass(c.material, inputs, c.constants, c.background);
        ExpectNear(picture, Evaluate(SIZE, SIZE, c.formula), 3);
    }
}

TEST_F(PostProcGlesTest, TheDriverAcceptsTheShaderModel2Materials) {
    for (uint32_t material = 0; material < POST_MATERIALS; ++material) {
        if (PostProcMaterialNeedsModel3(material))
            continue;
        SCOPED_TRACE(material);
        uint32_t bytes, payload;
        const uint8_t* block = PostProcMaterialGetBlock(material, &bytes);
        const uint8_t* chunk = IGrMaterialDataFindChunk(block, bytes, GR_MMAT_CHUNK_DX9S, &payload);
        ASSERT_NE(chunk, nullptr);
        ASSERT_TRUE(IDxShaderBinaryValidate(chunk));
        ASSERT_EQ(DxDataShaderCount(chunk), 2u);
        for (uint32_t index = 0; index < 2; ++index) {
            DxDataShader shader = DxDataGetShader(chunk, index);
            std::vector<const char*> names;
            for (uint32_t c = 0; c < shader.constantCount; ++c)
                names.push_back(DxDataShaderName(shader, c));
            GlTranslateInput input = {shader.tokens, shader.tokenCount, shader.constantCount, names.data(),
                                      shader.registerWords, GR_FVF_POSITION, 0, 0};
            std::string text, report;
            ASSERT_TRUE(TranslateShaderText(input, &text));
            bool fragment = (shader.tokens[0] >> 16) == 0xFFFF;
            EXPECT_TRUE(GlslangAccepts(text, fragment, &report)) << text << report;
        }
    }
}

// The bloom of the quarter-size blur: the 4 x 4 box, then across, down, across, down.
Image QuarterBloom(const Image& scene) {
    Image bloom = Downsampled(scene);
    for (int i = 0; i < 2; ++i)
        bloom = Blurred(Blurred(bloom, 1, 0, 1), 0, 1, 1);
    return bloom;
}

TEST_F(PostProcGlesTest, FramesComposeTheSceneThroughThePasses) {
    PostProcSetEffectMask(0x7F);
    // Shader model 2 passes only, and no motion blur without a back-buffer copy.
    EXPECT_EQ(IPostProcGetState().effectMask, 0x15u);
    ASSERT_NE(PostProcGetTexture(POST_SURFACE_SCENE), nullptr);
    HGrModel scene = SceneModel(Texture(Pattern(SIZE, SIZE, 2), SIZE, SIZE));

    // Nothing to do: the plain frame, which is the scene the passes read.
    PostProcManagerUpdate(0.02f);
    EXPECT_EQ(IPostProcGetState().passBits, 0u);
    const Image drawn = FromWords(Frame(scene), SIZE, SIZE);
    const Image bloom = QuarterBloom(drawn);
    HGrModel other = SceneModel(Texture(Pattern(SIZE, SIZE, 5), SIZE, SIZE));
    const Image otherDrawn = FromWords(Frame(other), SIZE, SIZE);
    const Image otherBloom = QuarterBloom(otherDrawn);
    auto amount = [](float level) { return level * 0.98f + 0.008f; };

    struct Case {
        const char* what;
        std::function<void()> set;
        uint32_t passBits;
        std::function<Rgba(float u, float v, const PostProcState& state)> formula;
        bool otherScene = false;
    };
    const Case cases[] = {
        {"bloom", [] { PostProcSetBaseLevel(0.5f, false); }, 0x01,
         [&](float u, float v, const PostProcState&) {
             return Composite(drawn.Sample(u, v), bloom.Sample(u, v), {amount(0.5f)}, false);
         }},
        {"smooth-add bloom", [] { PostProcSetBaseLevel(0.8f, true); }, 0x01,
         [&](float u, float v, const PostProcState&) {
             return Composite(drawn.Sample(u, v), bloom.Sample(u, v), {amount(0.8f)}, true);
         }},
        {"saturation without level", [] { PostProcSetBaseTint(0, 0xFFFFFF, 0.25f); }, 0x10,
         [&](float u, float v, const PostProcState&) {
             return Composite(drawn.Sample(u, v), bloom.Sample(u, v), {amount(0), amount(0.25f)}, false);
         }},
        {"tint", [] {
             PostProcSetBaseLevel(0.3f, false);
             PostProcSetBaseTint(0.6f, 0x3366CC, 1.0f);
         },
         0x11,
         [&](float u, float v, const PostProcState&) {
             CompositeValues k{amount(0.3f), amount(1.0f), {0x33 / 255.0f, 0x66 / 255.0f, 0xCC / 255.0f, 0.6f}};
             return Composite(drawn.Sample(u, v), bloom.Sample(u, v), k, false);
         }},
        // The wave of the grid: u + A sin(F π v + phase), with the values the update reached.
        {"distortion", [] {
             PostProcSetBaseLevel(0.4f, false);
             PostProcBeginTransition(0.1f);
             PostProcSetDistortion(0.03f, 2.0f, 1.5f);
             for (int i = 0; i < 20; ++i)
                 PostProcManagerUpdate(0.05f);
         },
         0x01,
         [&](float u, float v, const PostProcState& state) {
             float shifted = u + state.distortion[0] * sinf(state.distortion[1] * 3.1415927f * v + state.distortion[2]);
             CompositeValues k{amount(0.4f), amount(1.0f), {1, 1, 1, 0}};
             return Composite(drawn.Sample(shifted, v), bloom.Sample(shifted, v), k, false);
         }},
        // This driver cannot copy the back buffer: the scene goes into surface 6 even where
        // the device would have it drawn into the back buffer.
        {"bloom, the device drawing into the back buffer", [&] {
             IGrDeviceSetMetric(IGrDeviceGet(m_device)->m_id, GrDeviceGetMode(m_device),
                                POST_METRIC_DRAWS_TO_BACK_BUFFER, 1, false);
             PostProcSetBaseLevel(0.5f, false);
         },
         0x01,
         [&](float u, float v, const PostProcState&) {
             return Composite(otherDrawn.Sample(u, v), otherBloom.Sample(u, v), {amount(0.5f)}, false);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PostProcResetEffects();
        PostProcEndTransition(0);
        PostProcManagerUpdate(0.02f);
        c.set();
        PostProcManagerUpdate(0.02f);
        const PostProcState& state = IPostProcGetState();
        EXPECT_EQ(state.passBits, c.passBits);
        std::vector<uint32_t> picture = Frame(c.otherScene ? other : scene);
        ExpectNear(picture, Evaluate(SIZE, SIZE, [&](float u, float v) { return c.formula(u, v, state); }), 4);
    }
}

TEST_F(PostProcGlesTest, WithoutCapabilityALevelDrawsTheGreyOverlay) {
    IGrDeviceSetMetric(IGrDeviceGet(m_device)->m_id, GrDeviceGetMode(m_device), POST_METRIC_CAPABILITIES, 0, false);
    PostProcSetEffectMask(0x7F);
    EXPECT_TRUE(PostProcIsInitialized());
    EXPECT_EQ(IPostProcGetState().effectMask, 0u);
    EXPECT_EQ(PostProcGetTexture(POST_SURFACE_SCENE), nullptr);
    HGrModel scene = SceneModel(Texture(Pattern(SIZE, SIZE, 2), SIZE, SIZE));
    PostProcManagerUpdate(0.02f);
    const std::vector<uint32_t> plain = Frame(scene);
    // The overlay multiplies the frame by twice its grey: grey 128 leaves it as it is.
    struct Case {
        float level;
        bool smooth;
        uint32_t grey;  // 0: no overlay
    };
    const Case cases[] = {
        {0.5f, false, 160},  // 0.5 x 0.25 x 255 + 128 = 159.875
        {1.0f, true, 160},   // 1 x 0.125 x 255 + 128
        {3.0f, false, 255},  // capped
        {0.01f, false, 129},
        {0, false, 0},       // a level of 0 draws nothing extra
        {-0.4f, false, 0},   // nor does a level below
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        PostProcSetBaseLevel(c.level, c.smooth);
        PostProcManagerUpdate(0.02f);
        TArray<HGrModel> models;
        models.Add(scene);
        PostProcManagerRender(&models, nullptr, true, 0xFF000000);
        EXPECT_EQ(models.Count(), c.grey ? 2u : 1u);
        if (c.grey) {
            EXPECT_EQ(IGrModelGet(models[1])->m_submodel[0].m_color, c.grey * 0x01010101u);
        }
        const std::vector<uint32_t> picture = ReadBack();
        Image expected = FromWords(plain, SIZE, SIZE);
        for (Rgba& p : expected.p)
            for (int k = 0; k < 3; ++k)
                p.c[k] = c.grey ? std::min(1.0f, p.c[k] * (float)c.grey / 128) : p.c[k];
        ExpectNear(picture, expected, 1.5f);
    }
}

TEST_F(PostProcGlesTest, TheSecondListIsDrawnOverTheComposedFrame) {
    PostProcSetEffectMask(0x7F);
    HGrModel scene = SceneModel(Texture(Pattern(SIZE, SIZE, 2), SIZE, SIZE));
    PostProcManagerUpdate(0.02f);
    const Image drawn = FromWords(Frame(scene), SIZE, SIZE);
    const Image bloom = QuarterBloom(drawn);

    // A half-transparent quad over the left half in sort order 16, which only the second
    // list's queueing draws.
    HGrTexture white = Texture(std::vector<uint32_t>(16, 0x8020C040), 4, 4);
    const uint32_t op = GR_TEXOP_BLEND, flags = 0;
    HGrMaterial material = Keep(GrMaterialCreate(1, &white, &op, &flags, nullptr, nullptr, 0, 16));
    HGrModel overlay = Keep(GrBuildQuad({0, 0, SIZE / 2, (float)SIZE}, 0.5f, 1, material));
    GrModelSetFrustum(overlay);
    GrModelSetTransform(overlay, 0);

    PostProcSetBaseLevel(0.5f, false);
    PostProcManagerUpdate(0.02f);
    TArray<HGrModel> models, second;
    models.Add(scene);
    second.Add(overlay);
    PostProcManagerRender(&models, &second, true, 0xFF000000);
    Image expected = Evaluate(SIZE, SIZE, [&](float u, float v) {
        Rgba c = Composite(drawn.Sample(u, v), bloom.Sample(u, v), {0.5f * 0.98f + 0.008f}, false);
        const float quad[3] = {0x20 / 255.0f, 0xC0 / 255.0f, 0x40 / 255.0f}, alpha = 0x80 / 255.0f;
        if (u < 0.5f)
            for (int k = 0; k < 3; ++k)
                c.c[k] = quad[k] * alpha + std::min(c.c[k], 1.0f) * (1 - alpha);
        return c;
    });
    ExpectNear(ReadBack(), expected, 4);
}

}  // namespace
