// PostProcMaterialGen OUTPUT.cpp: assembles the post-processing pass shaders, wraps each
// pass in a material block and writes the blocks as byte arrays into OUTPUT.cpp. Run by the
// build; any shader that does not assemble fails it.
#include "Engine/Services/PostProc/PostProcMaterials.h"
#include "Engine/Gr/Tool/GrMatGen.h"

#include <string>
#include <vector>

namespace {

enum : uint32_t {
    SORT_CODE_15 = 9,  // sort order 15: drawn by an unflagged model queueing
    // Pass flags: neither test nor write depth (the window's depth holds the last scene).
    PASS_NO_DEPTH_TEST = 0x20,
    PASS_NO_DEPTH_WRITE = 0x40,
};

enum Blend { BLEND_NONE, BLEND_ALPHA, BLEND_ADD, BLEND_MULTIPLY };

// Clip position and texture coordinate of the unit quad; c0-c3 are its own. The pixel
// shaders move each coordinate by half a texel of the input it samples (the constants with
// the input's reciprocal size), which lines the input's texel centres up with the pixels.
const char* const VS_QUAD = R"(
vs_2_0
def c0, 2, 2, -1, -1
def c1, 0, 1, 0, 1
def c2, 1, -1, 0, 0
def c3, 0, 1, 0, 0
dcl_position v0
mad oPos.xy, v0.xy, c0.xy, c0.zw
mov oPos.zw, c1.xy
mad oT0.xy, v0.xy, c2.xy, c3.xy
mov oT0.zw, c1.xy
)";

// The grid moved across by the wave: u + A sin(F π v + phase), DistortAFT in c4.
const char* const VS_DISTORTION = R"(
vs_2_0
def c0, 2, 2, -1, -1
def c1, 0, 1, 0, 1
def c2, 1, -1, 0, 0
def c3, 0, 1, 0, 0
def c5, -1.5500992e-006, -2.1701389e-005, 0.0026041667, 0.00026041668
def c6, -0.020833334, -0.125, 1, 0.5
def c7, 0.15915494, 0.5, 6.2831855, -3.1415927
dcl_position v0
mad oPos.xy, v0.xy, c0.xy, c0.zw
mov oPos.zw, c1.xy
mad r0.xy, v0.xy, c2.xy, c3.xy
mad r1.x, r0.y, c4.y, c4.z
mad r1.x, r1.x, c7.x, c7.y
frc r1.x, r1.x
mad r1.x, r1.x, c7.z, c7.w
sincos r2.xy, r1.x, c5, c6
mad oT0.x, r2.y, c4.x, r0.x
mov oT0.y, r0.y
mov oT0.zw, c1.xy
)";

// Shader model 3: the quad over the sub-rectangle ScreenViewport (c8) of the source.
const char* const VS_VIEWPORT = R"(
vs_3_0
def c0, 2, 2, -1, -1
def c1, 0, 1, 0, 1
dcl_position v0
dcl_position o0
dcl_texcoord0 o1
mad o0.xy, v0.xy, c0.xy, c0.zw
mov o0.zw, c1.xy
add r0.xy, c8.zw, -c8.xy
mad o1.xy, v0.xy, r0.xy, c8.xy
mov o1.zw, c1.xy
)";

// Bloom composites: c0 BloomAmount, c1 PostProcSaturation, c2 PostProcTintColor,
// c3 PostProcTintColorComp, c4 ScreenDimsInv, c5 BloomDimsInv; s0 scene, s1 bloom.
const char* const PS_COMPOSITE_HEAD = R"(
ps_2_0
def c10, 1, 1, 1, 1
def c11, 0.299, 0.587, 0.114, 0
def c12, 0.5, 0, 0, 0
dcl t0
dcl_2d s0
dcl_2d s1
mad r0.xy, c4, c12.x, t0
mad r1.xy, c5, c12.x, t0
texld r0, r0, s0
texld r1, r1, s1
)";
const char* const PS_BLOOM = "mad r0.xyz, r1, c0, r0\n";
const char* const PS_SMOOTH_ADD = R"(
mul r1.xyz, r1, c0
add r2.xyz, c10, -r0
mad r0.xyz, r1, r2, r0
)";
const char* const PS_SATURATION = R"(
dp3 r2.x, r0, c11
lrp r0.xyz, c1, r0, r2.x
)";
const char* const PS_TINT = R"(
mul r3.xyz, r0, c2
lrp r0.xyz, c2.w, r3, r0
)";
const char* const PS_OUT = "mov oC0, r0\n";

// c0 BlurParams (1/w, 1/h, 0, amount); the step is c0.xz across, c0.zy down.
const char* const PS_BLUR = R"(
ps_2_0
def c10, 2, 1, 0, 0
def c11, 0.0625, 0.25, 0.375, 0.5
dcl t0
dcl_2d s0
mad r6.xy, c0, c11.w, t0
mov r5.xy, c0.%s
add r0.xy, r6, -r5
mad r1.xy, r5, -c10.x, r6
add r2.xy, r6, r5
mad r3.xy, r5, c10.x, r6
texld r0, r0, s0
texld r1, r1, s0
texld r2, r2, s0
texld r3, r3, s0
texld r4, r6, s0
add r0, r0, r2
add r1, r1, r3
mul r0, r0, c11.y
mad r0, r1, c11.x, r0
mad r0, r4, c11.z, r0
mul r0, r0, c0.w
mov oC0, r0
)";

// c0 ScreenDimsInv of the source: four bilinear taps a texel off on both axes.
const char* const PS_DOWNSAMPLE = R"(
ps_2_0
def c10, 1, -1, 0.25, 0.5
dcl t0
dcl_2d s0
mad r6.xy, c0, c10.w, t0
mul r5.xy, c0, c10.xy
add r0.xy, r6, c0
add r1.xy, r6, -c0
add r2.xy, r6, r5
add r3.xy, r6, -r5
texld r0, r0, s0
texld r1, r1, s0
texld r2, r2, s0
texld r3, r3, s0
add r0, r0, r1
add r2, r2, r3
add r0, r0, r2
mul r0, r0, c10.z
mov oC0, r0
)";

// c0 ScreenDimsInv, c1 TransferAmount; multiplied into the destination by the blend.
const char* const PS_TRANSFER = R"(
ps_2_0
def c10, 1, 1, 1, 1
def c11, 0.5, 0, 0, 0
dcl t0
dcl_2d s0
mad r0.xy, c0, c11.x, t0
texld r0, r0, s0
lrp r0, c1, r0, c10
mov oC0, r0
)";

const char* const PS_COPY = R"(
ps_2_0
def c10, 0.5, 0, 0, 0
dcl t0
dcl_2d s0
mad r0.xy, c0, c10.x, t0
texld r0, r0, s0
mov oC0, r0
)";

// c0 MotionBlur ((b - 1) / 2, 2 - b, 0, a): the previous frame zoomed about the centre.
const char* const PS_MOTION_BLUR = R"(
ps_2_0
dcl t0
dcl_2d s0
mad r0.xy, t0, c0.y, c0.x
texld r0, r0, s0
mov r0.w, c0.w
mov oC0, r0
)";

// Pyramid levels: c9 ScreenDimsInv of the source; the first level squares the average so
// that highlights dominate the bloom.
const char* const PS_PYRAMID_DOWN = R"(
ps_3_0
def c10, 1, -1, 0.25, 0.5
dcl_texcoord0 v0.xy
dcl_2d s0
mad r6.xy, c9, c10.w, v0
mul r5.xy, c9, c10.xy
add r0.xy, r6, c9
add r1.xy, r6, -c9
add r2.xy, r6, r5
add r3.xy, r6, -r5
texld r0, r0, s0
texld r1, r1, s0
texld r2, r2, s0
texld r3, r3, s0
add r0, r0, r1
add r2, r2, r3
add r0, r0, r2
mul r0, r0, c10.z
)";
const char* const PS_PYRAMID_FIRST = "mul r0.xyz, r0, r0\n";
// Up: a tent of four taps half a texel off, added onto the larger level by the blend.
const char* const PS_PYRAMID_UP = R"(
ps_3_0
def c10, 0.5, -0.5, 0.25, 0
dcl_texcoord0 v0.xy
dcl_2d s0
mul r4.xy, c9, c10.x
mad r6.xy, c9, c10.x, v0
mul r5.xy, r4, c10.xy
add r0.xy, r6, r4
add r1.xy, r6, -r4
add r2.xy, r6, r5
add r3.xy, r6, -r5
texld r0, r0, s0
texld r1, r1, s0
texld r2, r2, s0
texld r3, r3, s0
add r0, r0, r1
add r2, r2, r3
add r0, r0, r2
mul r0, r0, c10.z
mov oC0, r0
)";

// Ambient occlusion from the depth texture: c0 SsaoParams (radius in pixels, angle bias,
// strength, 0), c1 ScreenDimsInv, c2-c5 ProjInv0-3, c6 ProjScale. The view depth of a
// sample is row 2 over row 3 of the inverse projection; four neighbours nearer than the
// centre by more than the bias darken it.
const char* const PS_SSAO = R"(
ps_3_0
def c10, 1, -1, 0.25, 0
def c11, 2, -2, -1, 1
def c12, 0.5, 0, 0, 0
dcl_texcoord0 v0.xy
dcl_2d s0
mad r11.xy, c1, c12.x, v0
mul r6.xy, c1, c0.x
mul r7.xy, r6, c10.xy
texld r0, r11, s0
mad r1.xy, v0, c11.xy, c11.zw
mov r1.z, r0.x
mov r1.w, c10.x
dp4 r2.x, r1, c4
dp4 r2.y, r1, c5
rcp r2.y, r2.y
mul r8.x, r2.x, r2.y
add r3.xy, r11, r6
texld r3, r3, s0
add r4.xy, r11, -r6
texld r4, r4, s0
add r9.xy, r11, r7
texld r9, r9, s0
add r10.xy, r11, -r7
texld r10, r10, s0
mov r3.y, r4.x
mov r3.z, r9.x
mov r3.w, r10.x
mul r3, r3, c6.z
add r3, r3, c6.w
rcp r3.x, r3.x
rcp r3.y, r3.y
rcp r3.z, r3.z
rcp r3.w, r3.w
mul r3, r3, c6.z
add r3, r8.x, -r3
mul r3, r3, c0.y
mul_sat r3, r3, c6.x
dp4 r0.x, r3, c10.z
mad r0, r0.x, -c0.z, c10.x
mov oC0, r0
)";

// The last pass into the back buffer: c0 ScreenDimsInv; a slight darkening towards the corners.
const char* const PS_FINAL = R"(
ps_3_0
def c10, 0.5, -0.35, 1, 0
dcl_texcoord0 v0.xy
dcl_2d s0
mad r2.xy, c0, c10.x, v0
texld r0, r2, s0
add r1.xy, v0, -c10.x
dp2add r1.x, r1, r1, c10.w
mad r1.x, r1.x, c10.y, c10.z
mul r0.xyz, r0, r1.x
mov oC0, r0
)";

struct Material {
    const char* name;
    std::string pixel;
    std::vector<TestDx9sConstant> pixelConstants;
    const char* vertex;
    std::vector<TestDx9sConstant> vertexConstants;
    uint32_t inputs;
    Blend blend;
    bool depthInput;
};

std::vector<TestDx9sConstant> CompositeConstants() {
    return {{"BloomAmount", GrMatGenRegisters(0)},       {"PostProcSaturation", GrMatGenRegisters(1)},
            {"PostProcTintColor", GrMatGenRegisters(2)}, {"PostProcTintColorComp", GrMatGenRegisters(3)},
            {"ScreenDimsInv", GrMatGenRegisters(4)},     {"BloomDimsInv", GrMatGenRegisters(5)}};
}

std::string Format(const char* pattern, const char* value) {
    char buf[2048];
    snprintf(buf, sizeof(buf), pattern, value);
    return buf;
}

std::vector<Material> Materials() {
    std::string head = PS_COMPOSITE_HEAD;
    std::vector<TestDx9sConstant> screen = {{"ScreenDimsInv", GrMatGenRegisters(0)}};
    std::vector<TestDx9sConstant> pyramid = {{"ScreenDimsInv", GrMatGenRegisters(9)}};
    std::vector<TestDx9sConstant> viewport = {{"ScreenViewport", GrMatGenRegisters(8)}};
    std::vector<Material> m(POST_MATERIALS);
    m[POST_MATERIAL_BLOOM] = {"bloom", head + PS_BLOOM + PS_OUT, CompositeConstants(), VS_QUAD, {}, 2,
                              BLEND_NONE, false};
    m[POST_MATERIAL_BLOOM_SMOOTH_ADD] = {"bloom smooth add", head + PS_SMOOTH_ADD + PS_OUT, CompositeConstants(),
                                         VS_QUAD, {}, 2, BLEND_NONE, false};
    m[POST_MATERIAL_BLOOM_SATURATION] = {"bloom saturation", head + PS_BLOOM + PS_SATURATION + PS_OUT,
                                         CompositeConstants(), VS_QUAD, {}, 2, BLEND_NONE, false};
    m[POST_MATERIAL_BLOOM_SATURATION_TINT] = {"bloom saturation tint",
                                              head + PS_BLOOM + PS_SATURATION + PS_TINT + PS_OUT,
                                              CompositeConstants(), VS_QUAD, {}, 2, BLEND_NONE, false};
    m[POST_MATERIAL_DISTORTION] = {"distortion",
                                   head + PS_BLOOM + PS_SATURATION + PS_TINT + PS_OUT,
                                   CompositeConstants(),
                                   VS_DISTORTION,
                                   {{"DistortAFT", GrMatGenRegisters(4)}},
                                   2,
                                   BLEND_NONE,
                                   false};
    std::vector<TestDx9sConstant> blur = {{"BlurParams", GrMatGenRegisters(0)}};
    m[POST_MATERIAL_BLUR_H] = {"blur across", Format(PS_BLUR, "xz"), blur, VS_QUAD, {}, 1, BLEND_NONE, false};
    m[POST_MATERIAL_BLUR_V] = {"blur down", Format(PS_BLUR, "zy"), blur, VS_QUAD, {}, 1, BLEND_NONE, false};
    m[POST_MATERIAL_DOWNSAMPLE] = {"downsample", PS_DOWNSAMPLE, screen, VS_QUAD, {}, 1, BLEND_NONE, false};
    m[POST_MATERIAL_PYRAMID_DOWN_FIRST] = {"pyramid first level",
                                           std::string(PS_PYRAMID_DOWN) + PS_PYRAMID_FIRST + PS_OUT,
                                           pyramid,
                                           VS_VIEWPORT,
                                           viewport,
                                           1,
                                           BLEND_NONE,
                                           false};
    m[POST_MATERIAL_PYRAMID_DOWN] = {"pyramid down", std::string(PS_PYRAMID_DOWN) + PS_OUT, pyramid, VS_VIEWPORT,
                                     viewport, 1, BLEND_NONE, false};
    m[POST_MATERIAL_PYRAMID_UP] = {"pyramid up", PS_PYRAMID_UP, pyramid, VS_VIEWPORT, viewport, 1, BLEND_ADD,
                                   false};
    m[POST_MATERIAL_TRANSFER] = {"transfer",
                                 PS_TRANSFER,
                                 {{"ScreenDimsInv", GrMatGenRegisters(0)}, {"TransferAmount", GrMatGenRegisters(1)}},
                                 VS_QUAD,
                                 {},
                                 1,
                                 BLEND_MULTIPLY,
                                 false};
    m[POST_MATERIAL_COPY] = {"copy", PS_COPY, screen, VS_QUAD, {}, 1, BLEND_NONE, false};
    m[POST_MATERIAL_MOTION_BLUR] = {
        "motion blur", PS_MOTION_BLUR, {{"MotionBlur", GrMatGenRegisters(0)}}, VS_QUAD, {}, 1, BLEND_ALPHA, false};
    m[POST_MATERIAL_SSAO] = {"ambient occlusion",
                             PS_SSAO,
                             {{"SsaoParams", GrMatGenRegisters(0)},
                              {"ScreenDimsInv", GrMatGenRegisters(1)},
                              {"ProjInv0", GrMatGenRegisters(2)},
                              {"ProjInv1", GrMatGenRegisters(3)},
                              {"ProjInv2", GrMatGenRegisters(4)},
                              {"ProjInv3", GrMatGenRegisters(5)},
                              {"ProjScale", GrMatGenRegisters(6)}},
                             VS_VIEWPORT,
                             viewport,
                             1,
                             BLEND_NONE,
                             true};
    m[POST_MATERIAL_FINAL] = {"final", PS_FINAL, {{"ScreenDimsInv", GrMatGenRegisters(0)}}, VS_VIEWPORT, viewport, 1,
                              BLEND_NONE, false};
    return m;
}

bool Block(const Material& m, std::string* block) {
    TestDx9s d;
    TestDx9sPass pass;
    if (!GrMatGenShaders(&d, &pass, m.name, m.pixel, m.pixelConstants, m.vertex, m.vertexConstants))
        return false;
    bool model3 = (d.shaders[0].tokens[0] & 0xFFFF) >= 0x300;
    pass.passFlags = PASS_NO_DEPTH_TEST | PASS_NO_DEPTH_WRITE;
    uint32_t src = GR_MAT_GEN_BLEND_ONE, dest = GR_MAT_GEN_BLEND_ZERO;
    if (m.blend == BLEND_ALPHA)
        src = GR_MAT_GEN_BLEND_SRCALPHA, dest = GR_MAT_GEN_BLEND_INVSRCALPHA;
    else if (m.blend == BLEND_ADD)
        src = GR_MAT_GEN_BLEND_ONE, dest = GR_MAT_GEN_BLEND_ONE;
    else if (m.blend == BLEND_MULTIPLY)
        src = GR_MAT_GEN_BLEND_DESTCOLOR, dest = GR_MAT_GEN_BLEND_ZERO;
    pass.renderStates = GrMatGenRenderStates({{GR_MAT_GEN_RS_ALPHATESTENABLE, 0},
                                              {GR_MAT_GEN_RS_SRCBLEND, src},
                                              {GR_MAT_GEN_RS_DESTBLEND, dest},
                                              {GR_MAT_GEN_RS_CULLMODE, GR_MAT_GEN_CULL_NONE},
                                              {GR_MAT_GEN_RS_ALPHABLENDENABLE, m.blend != BLEND_NONE},
                                              {GR_MAT_GEN_RS_FOGENABLE, 0}});
    uint32_t filter = m.depthInput ? GR_MAT_GEN_FILTER_POINT : GR_MAT_GEN_FILTER_LINEAR;
    for (uint32_t i = 0; i < m.inputs; ++i)
        GrMatGenAddSampler(&d, &pass, GR_MAT_GEN_ADDRESS_CLAMP, filter);
    d.techniques = {GrMatGenTechnique(model3 ? 0x300 : 0x200, pass)};

    TestMmatProperties properties;
    properties.textureCount = (uint8_t)m.inputs;
    properties.sortCode = SORT_CODE_15;
    *block = GrMatGenBlock(properties, d);
    return true;
}

bool Write(std::string* out) {
    *out = GrMatGenHead("PostProcMaterialGen", "Engine/Services/PostProc/PostProcMaterials.h", true);
    const std::vector<Material> materials = Materials();
    if (!GrMatGenBlockArrays(out, materials, Block))
        return false;
    GrMatGenBlockTable(out, "PostProcBlock", "POST_MATERIALS", materials.size(), "PostProcMaterialGetBlock",
                       "material");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    return GrMatGenMain(argc, argv, "PostProcMaterialGen", Write);
}
