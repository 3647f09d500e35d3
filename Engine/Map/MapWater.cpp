#include "Engine/Map/MapWater.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrDeviceRender.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrMaterialData.h"
#include "Engine/Gr/GrMaterialProgram.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProjection.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Engine/Gr/GrTextureMod.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Gr/Img/ImgFmt.h"
#include "Engine/Map/MapWaterMaterials.h"

#include <math.h>
#include <string.h>
#include <string>

namespace {

constexpr float TWO_PI = 6.2831855f;
constexpr uint32_t WATER_SORT = 5;
constexpr uint32_t WATER_CATEGORY = 7;
// Device capability bits (metric 19) and the video memory (metric 25) high quality needs.
constexpr uint32_t METRIC_CAPS = 19, METRIC_VIDEO_MEMORY = 25;
constexpr uint32_t CAPS_MULTI_STAGE = 0x100000, CAPS_PIXEL = 0x8000, CAPS_VERTEX = 0x2000000;
constexpr uint32_t HIGH_QUALITY_MEMORY = 0x4000000;

const MapWaterSettings DEFAULTS = {0,    28072, 1,    1,    1,         1,         1,         1,
                                   0.5f, 0,     0.5f, 0.707107f, 0.707107f, 0xC080B0D0, 0x60808080};

// Shared by every surface of the process, as the bob and the scroll are one motion.
float s_phase[3];
Vec2 s_patternOffset, s_waveOffset;
float s_noiseTime;
uint32_t s_lastNoiseLayer;
constexpr float WAVE_SPEEDS[3] = {0.28611958f, 0.9336085f, 2.3271058f};
constexpr float WAVE_WEIGHTS[3] = {0.75f, 0.5f, 0.25f};

void Close(HandleRec** handle) {
    if (*handle)
        HandleClose(*handle);
    *handle = nullptr;
}

void SetName(TArray<char16_t>* name, const char16_t* text) {
    name->Clear();
    for (const char16_t* c = text; c && *c; ++c)
        name->Add(*c);
    name->Add(0);
}

bool HasName(const TArray<char16_t>& name) {
    return name.Count() && name[0];
}

// A device without a display mode has no metrics yet: it reads as one of no capabilities
// and no display.
uint32_t Metric(uint32_t metric) {
    if (!GrDeviceExists() || GrDeviceGetMode(nullptr) >= GR_MODES)
        return 0;
    return GrDeviceGetMetric(nullptr, metric);
}

uint32_t Caps() {
    return Metric(METRIC_CAPS);
}

bool UsesReflection(uint32_t technique) {
    return technique >= MAP_WATER_TECH_NOISE && technique <= MAP_WATER_TECH_SPECULAR;
}

void ReleaseMaterials(MapWater* water) {
    for (HandleRec*& m : water->material)
        Close(&m);
}

void ReleaseTextures(MapWater* water) {
    Close(&water->colorTexture);
    Close(&water->textureFresnel);
    for (HandleRec*& t : water->textureNoise)
        Close(&t);
    Close(&water->texturePattern);
    Close(&water->texturePerturbation);
    Close(&water->textureSpecular);
}

void Unbuild(MapWater* water) {
    Close(&water->model);
    water->technique = MAP_WATER_TECH_NONE;
    ReleaseMaterials(water);
    ReleaseTextures(water);
}

// A texture of every level of a generated image.
template <class Fill>
HandleRec* Generated(uint32_t format, Coord2u dims, Fill fill) {
    unsigned levels = GrImageGetLevelCount(dims);
    void** slots = GrImageCreate(format, dims, levels, nullptr);
    if (!slots)
        return nullptr;
    for (unsigned level = 0; level < levels; ++level) {
        uint32_t w = dims.x >> level ? dims.x >> level : 1, h = dims.y >> level ? dims.y >> level : 1;
        fill(level, w, h, (uint8_t*)slots[level]);
    }
    HandleRec* texture = GrTextureCreate(slots, format, dims, levels, 0);
    GrImageFree(slots);
    return texture;
}

HandleRec* MakeFresnel() {
    return Generated(GR_FORMAT_A_8, {256, 4}, [](unsigned, uint32_t w, uint32_t h, uint8_t* out) {
        for (uint32_t j = 0; j < h; ++j)
            for (uint32_t i = 0; i < w; ++i)
                out[j * w + i] = MapWaterFresnelTexel(i, w);
    });
}

HandleRec* MakeSpecular() {
    return Generated(GR_FORMAT_L_8, {256, 256}, [](unsigned, uint32_t w, uint32_t h, uint8_t* out) {
        for (uint32_t j = 0; j < h; ++j)
            for (uint32_t k = 0; k < w; ++k)
                out[j * w + k] = MapWaterGlintTexel(k, j, w, h);
    });
}

HandleRec* MakePerturbation(const TArray<char16_t>& name) {
    if (HasName(name))
        return GrTextureCreateFromFile(name.Ptr(), 0);
    return Generated(GR_FORMAT_VU_88, {256, 256}, [](unsigned level, uint32_t w, uint32_t h, uint8_t* out) {
        float a = powf(0.75f, (float)level);
        for (uint32_t j = 0; j < h; ++j)
            for (uint32_t k = 0; k < w; ++k)
                MapWaterPerturbationTexel(k, j, w, h, a, (int8_t*)out + 2 * (j * w + k));
    });
}

const char16_t* NoiseName(const MapWater* water, unsigned layer) {
    const char16_t* name = water->noiseNames.Ptr();
    for (unsigned i = 0; i < layer; ++i)
        name += std::char_traits<char16_t>::length(name) + 1;
    return name;
}

void UpdateReflectionTarget(MapWater* water, bool* created) {
    *created = false;
    if (water->reflectQuality && Metric(METRIC_VIDEO_MEMORY) < HIGH_QUALITY_MEMORY)
        water->reflectQuality = 0;
    uint32_t w, h;
    MapWaterReflectionSize(water->reflectQuality, Metric(GR_METRIC_WIDTH), Metric(GR_METRIC_HEIGHT), &w, &h);
    if (water->reflectionTarget && w == water->reflectionWidth && h == water->reflectionHeight)
        return;
    Close(&water->reflectionTarget);
    water->reflectionWidth = w;
    water->reflectionHeight = h;
    // A display too small for a target leaves the reflection off until it grows.
    if (!w || !h)
        return;
    water->reflectionTarget = GrTextureCreateRenderTarget({w, h}, false);
    GrDevicePreloadTextures(nullptr, 1, &water->reflectionTarget);
    *created = true;
}

void MakeTextures(MapWater* water) {
    ASSERT_MSG(!water->textureFresnel, "!m_textureFresnel");
    water->colorTexture = GrBuildColorTextureEx(water->colorWord, GR_TEXTURE_ENABLE_MODIFICATION);
    water->textureFresnel = MakeFresnel();
    bool named = HasName(water->noiseNames);
    for (unsigned layer = 0; layer < MAP_WATER_NOISE_LAYERS; ++layer) {
        ASSERT_MSG(!water->textureNoise[layer], "!m_textureNoise[layer]");
        water->textureNoise[layer] =
            named ? GrTextureCreateFromFile(NoiseName(water, layer), 0) : GrBuildColorTexture(0xFF808080);
    }
    ASSERT_MSG(!water->texturePattern, "!m_texturePattern");
    water->texturePattern = HasName(water->patternName) ? GrTextureCreateFromFile(water->patternName.Ptr(), 0)
                                                        : GrBuildColorTexture(0xFF000000);
    ASSERT_MSG(!water->texturePerturbation, "!m_texturePerturbation");
    water->texturePerturbation = MakePerturbation(water->perturbationName);
    bool created;
    UpdateReflectionTarget(water, &created);
    ASSERT_MSG(!water->textureSpecular, "!m_textureSpecular");
    water->textureSpecular = MakeSpecular();
}

HandleRec* PatternMaterial(MapWater* water) {
    const uint32_t op = 8, flags = 0xE12;
    const int32_t array = -1, transform = 0;
    return GrMaterialCreate(1, &water->texturePattern, &op, &flags, &array, &transform, 0, WATER_SORT);
}

HandleRec* NoiseMaterial(MapWater* water, unsigned layer) {
    const uint32_t ops[2] = {7, 7}, counts[2] = {2, 2};
    HandleRec* textures[4] = {water->reflectionTarget, water->colorTexture, water->texturePattern,
                              water->textureNoise[layer]};
    const uint32_t argMask[4] = {9, 3, 0x109, 9}, colorOp[4] = {0, 13, 13, 14}, alphaOp[4] = {0, 0, 0, 0},
                   flags[4] = {0x1980, 0x600, 0xE00, 0xE00};
    const int32_t arrays[4] = {-1, -2, -1, -1}, transforms[4] = {1, -1, 0, 2};
    return GrMaterialCreatePasses(2, ops, counts, 4, argMask, textures, colorOp, alphaOp, flags, arrays, transforms, 0,
                                  WATER_SORT);
}

HandleRec* PerturbMaterial(MapWater* water) {
    const uint32_t ops[2] = {7, 7}, counts[2] = {3, 2};
    HandleRec* textures[5] = {water->texturePerturbation, water->reflectionTarget, water->colorTexture,
                              water->texturePerturbation, water->texturePattern};
    const uint32_t argMask[5] = {9, 9, 3, 1, 0x303}, colorOp[5] = {23, 0, 13, 23, 13}, alphaOp[5] = {16, 0, 0, 16, 13},
                   flags[5] = {0xE00, 0x1980, 0x600, 0xE00, 0xE00};
    const int32_t arrays[5] = {-1, -1, -2, -1, -1}, transforms[5] = {2, 1, -1, 2, 0};
    return GrMaterialCreatePasses(2, ops, counts, 5, argMask, textures, colorOp, alphaOp, flags, arrays, transforms, 0,
                                  WATER_SORT);
}

// No device reports the capability of program-built materials: the fresnel technique comes
// from its material block.
HandleRec* FresnelMaterial(MapWater* water) {
    uint32_t bytes = 0;
    const uint8_t* block = MapWaterMaterialGetBlock(&bytes);
    HandleRec* textures[4] = {water->texturePerturbation, water->reflectionTarget, water->textureFresnel,
                              water->texturePattern};
    const uint32_t transforms[3] = {2, 1, 0};
    return GrMaterialCreateFromData(bytes, block, 4, textures, 3, transforms, 1);
}

HandleRec* TechniqueMaterial(MapWater* water, uint32_t technique, unsigned layer) {
    switch (technique) {
    case MAP_WATER_TECH_PATTERN:
        return PatternMaterial(water);
    case MAP_WATER_TECH_NOISE:
        return NoiseMaterial(water, layer);
    case MAP_WATER_TECH_PERTURB:
        return PerturbMaterial(water);
    case MAP_WATER_TECH_FRESNEL:
    case MAP_WATER_TECH_SPECULAR:
        // The block has one pass: without program-built materials the glint is not drawn.
        return FresnelMaterial(water);
    default:
        ASSERT_MSG(false, "No valid case for switch variable 'm_technique'");
        return nullptr;
    }
}

bool TryTechnique(MapWater* water, uint32_t technique) {
    // A technique drawing the reflection needs a target to draw it into.
    if (UsesReflection(technique) && !water->reflectionTarget) {
        water->awaitingTarget = 1;
        return false;
    }
    HandleRec* material = TechniqueMaterial(water, technique, 0);
    if (material && GrDeviceValidateMaterial(nullptr, material)) {
        water->material[0] = material;
        return true;
    }
    if (material)
        HandleClose(material);
    water->usable[technique] = 0;
    return false;
}

void BuildModel(MapWater* water) {
    Close(&water->model);
    MapWaterVertex vertices[MAP_WATER_DISC_VERTICES];
    uint16_t indices[MAP_WATER_DISC_INDICES];
    MapWaterDisc(water->radius, vertices, indices);
    HandleRec* geoset = GrGeosetCreate(MAP_WATER_DISC_VERTICES, GR_FVF_POSITION | GR_FVF_NORMAL, vertices,
                                       MAP_WATER_DISC_INDICES, indices, 0);
    water->model = GrModelCreate(1, &geoset, &water->material[0], nullptr, nullptr);
    ASSERT(water->model);
    GrModelSetCategory(water->model, WATER_CATEGORY);
    HandleClose(geoset);
}

void RebuildMaterials(MapWater* water) {
    ReleaseMaterials(water);
    if (UsesReflection(water->technique) && !water->reflectionTarget) {
        // The display lost its room for a target: the pattern until it has room again.
        water->awaitingTarget = 1;
        water->technique = MAP_WATER_TECH_PATTERN;
        water->material[0] = PatternMaterial(water);
        return;
    }
    unsigned count = water->technique == MAP_WATER_TECH_NOISE ? MAP_WATER_NOISE_LAYERS : 1;
    for (unsigned layer = 0; layer < count; ++layer)
        water->material[layer] = TechniqueMaterial(water, water->technique, layer);
    if (!water->material[0]) {
        // The new target was refused with the technique: the pattern always draws.
        water->technique = MAP_WATER_TECH_PATTERN;
        water->material[0] = PatternMaterial(water);
    }
}

void Build(MapWater* water, const MapWaterSettings& settings) {
    uint32_t wanted = MapWaterWantedTechnique(settings);
    if ((wanted != water->technique && water->usable[wanted]) || settings.radius != water->radius) {
        Unbuild(water);
        water->radius = settings.radius;
    }
    if (water->model && water->awaitingTarget) {
        uint32_t w, h;
        MapWaterReflectionSize(water->reflectQuality, Metric(GR_METRIC_WIDTH), Metric(GR_METRIC_HEIGHT), &w, &h);
        if (w && h)
            Unbuild(water);
    }
    if (water->model) {
        if (UsesReflection(water->technique)) {
            bool created;
            UpdateReflectionTarget(water, &created);
            if (created || !water->reflectionTarget) {
                RebuildMaterials(water);
                BuildModel(water);
            }
        }
        return;
    }
    MakeTextures(water);
    water->awaitingTarget = 0;
    uint32_t caps = Caps();
    if (!(caps & CAPS_MULTI_STAGE))
        water->usable[1] = water->usable[2] = water->usable[3] = water->usable[4] = 0;
    if (!(caps & CAPS_PIXEL) || !(caps & CAPS_VERTEX))
        water->usable[3] = water->usable[4] = 0;
    uint32_t chosen = MAP_WATER_TECH_NONE;
    for (uint32_t t = MAP_WATER_TECH_SPECULAR; t >= MAP_WATER_TECH_NOISE && chosen == MAP_WATER_TECH_NONE; --t)
        if (wanted >= t && water->usable[t] && TryTechnique(water, t))
            chosen = t;
    if (chosen == MAP_WATER_TECH_NONE) {
        chosen = MAP_WATER_TECH_PATTERN;
        water->material[0] = PatternMaterial(water);
    }
    water->technique = chosen;
    if (chosen == MAP_WATER_TECH_NOISE)
        for (unsigned layer = 1; layer < MAP_WATER_NOISE_LAYERS; ++layer)
            water->material[layer] = NoiseMaterial(water, layer);

    // What the chosen technique does not draw with goes.
    if (!UsesReflection(chosen))
        Close(&water->reflectionTarget);
    if (chosen != MAP_WATER_TECH_NOISE && chosen != MAP_WATER_TECH_PERTURB)
        Close(&water->colorTexture);
    if (chosen != MAP_WATER_TECH_NOISE)
        for (HandleRec*& t : water->textureNoise)
            Close(&t);
    if (chosen < MAP_WATER_TECH_PERTURB)
        Close(&water->texturePerturbation);
    if (chosen < MAP_WATER_TECH_FRESNEL)
        Close(&water->textureFresnel);
    if (chosen != MAP_WATER_TECH_SPECULAR)
        Close(&water->textureSpecular);
    BuildModel(water);
}

uint32_t ColorWord(uint32_t bgra) {
    // B, G, R, A bytes in memory are the ARGB word.
    return bgra;
}

// The fresnel material reads the texture transforms as rows of submodel constants.
void SetRows(MapWater* water, uint32_t transform) {
    static const char* const NAMES[3][3] = {{"waterPatternRow0", "waterPatternRow1", "waterPatternRow2"},
                                            {"waterReflectRow0", "waterReflectRow1", "waterReflectRow2"},
                                            {"waterWaveRow0", "waterWaveRow1", "waterWaveRow2"}};
    if (water->technique != MAP_WATER_TECH_FRESNEL && water->technique != MAP_WATER_TECH_SPECULAR)
        return;
    const GrMatrix* m = GrTransformGetMatrix(GR_TRANSFORM_TEXTURE);
    for (uint32_t r = 0; r < 3; ++r) {
        if (!water->rowConstants[transform][r])
            water->rowConstants[transform][r] = GrMaterialConstantGet(NAMES[transform][r]);
        GrModelSetSubmodelConstant(water->model, 0, water->rowConstants[transform][r], m->m[r]);
    }
}

void ApplySettings(MapWater* water, float seconds, const MapWaterSettings& s, const Vec3& viewPosition,
                   const Vec3& sunDirection) {
    GrModelSetColor(water->model, ColorWord(s.patternColor));
    if (!(s.absorptionColor >> 24) && !(s.patternColor >> 24)) {
        water->visible = 0;
        return;
    }
    water->visible = 1;
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, {0, 0, water->height});
    GrModelSetTransform(water->model, 0);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);

    GrTransformPush(GR_TRANSFORM_TEXTURE);
    s_patternOffset.x += seconds * 0.01f * s.patternSpeed * s.windX;
    s_patternOffset.y += seconds * 0.01f * s.patternSpeed * s.windY;
    GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
    GrTransformTranslate(GR_TRANSFORM_TEXTURE, {s_patternOffset.x, s_patternOffset.y, 0});
    GrTransformScaleUniform(GR_TRANSFORM_TEXTURE, 0.00025f * s.patternScale);
    GrTransformMultiplyInverseView(GR_TRANSFORM_TEXTURE);
    GrModelSetTextureTransform(water->model, 0);
    SetRows(water, 0);

    uint32_t t = water->technique;
    if (UsesReflection(t)) {
        const GrMatrix* p = GrTransformGetMatrix(GR_TRANSFORM_PROJECTION);
        float ex = p->m[0][0] ? p->m[2][2] / p->m[0][0] : 1, ey = p->m[1][1] ? p->m[2][2] / p->m[1][1] : 1;
        GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
        GrTransformMapRect(GR_TRANSFORM_TEXTURE, {-ex, -ey, ex, ey}, {0, 0, 1, 1}, {0, 0}, {1, 1}, 1);
        GrModelSetTextureTransform(water->model, 1);
        SetRows(water, 1);
        if (t == MAP_WATER_TECH_SPECULAR) {
            // The glint where the sun mirrors in the surface, as the screen sees it.
            float view[16], projection[16];
            GrTransformGetViewProjection(view, projection);
            float p[4] = {viewPosition.x - s.radius * sunDirection.x, viewPosition.y - s.radius * sunDirection.y,
                          2 * water->height - (viewPosition.z - s.radius * sunDirection.z), 1};
            float q[4], r[4];
            for (unsigned c = 0; c < 4; ++c)
                q[c] = p[0] * view[c] + p[1] * view[4 + c] + p[2] * view[8 + c] + p[3] * view[12 + c];
            for (unsigned c = 0; c < 4; ++c)
                r[c] = q[0] * projection[c] + q[1] * projection[4 + c] + q[2] * projection[8 + c] +
                       q[3] * projection[12 + c];
            float x = r[3] != 0 ? r[0] / r[3] : 0, y = r[3] != 0 ? r[1] / r[3] : 0;
            float c = s.specularSize != 0 ? 1 / (2 * s.specularSize) : 1;
            GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
            GrTransformMapRect(GR_TRANSFORM_TEXTURE, {-ex, -ey, ex, ey}, {0, 0, 1, 1}, {-0.5f * c * x, -0.5f * c * y},
                               {c, c}, 1);
            GrModelSetTextureTransform(water->model, 3);
        }

        GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
        if (t == MAP_WATER_TECH_NOISE) {
            GrTransformScaleUniform(GR_TRANSFORM_TEXTURE, 0.001f * s.waveTextureScale);
        } else {
            s_waveOffset.x -= seconds * 0.02f * s.waveTextureSpeed * s.windX;
            s_waveOffset.y -= seconds * 0.02f * s.waveTextureSpeed * s.windY;
            GrTransformTranslate(GR_TRANSFORM_TEXTURE, {s_waveOffset.x, s_waveOffset.y, 0});
            GrTransformScaleUniform(GR_TRANSFORM_TEXTURE, 0.0005f * s.waveTextureScale);
        }
        GrTransformMultiplyInverseView(GR_TRANSFORM_TEXTURE);
        GrModelSetTextureTransform(water->model, 2);
        SetRows(water, 2);
        if (t != MAP_WATER_TECH_NOISE) {
            GrTransformPush(GR_TRANSFORM_BUMP_ENV);
            GrTransformLoadIdentity(GR_TRANSFORM_BUMP_ENV);
            GrTransformScaleUniform(GR_TRANSFORM_BUMP_ENV, 0.04f * s.perturbationStrength);
            if (t == MAP_WATER_TECH_PERTURB) {
                GrModelSetAuxTextureTransform(water->model, 2);
            } else {
                GrModelSetAuxTextureTransform(water->model, 1);
                GrModelSetAuxTextureTransform(water->model, 0);
                if (t == MAP_WATER_TECH_SPECULAR)
                    GrModelSetAuxTextureTransform(water->model, 3);
            }
            GrTransformPop(GR_TRANSFORM_BUMP_ENV, 1);
        }
    }
    GrTransformPop(GR_TRANSFORM_TEXTURE, 1);

    uint32_t alpha = s.absorptionColor >> 24;
    alpha = alpha < 1 ? 1 : alpha > 254 ? 254 : alpha;
    uint32_t absorption = (s.absorptionColor & 0x00FFFFFF) | alpha << 24;
    if ((t == MAP_WATER_TECH_NOISE || t == MAP_WATER_TECH_PERTURB) && absorption != water->colorWord) {
        water->colorWord = absorption;
        if (water->colorTexture) {
            HandleRec* fresh = GrBuildColorTexture(absorption);
            GrTextureBltWhole(water->colorTexture, {0, 0}, fresh, 0);
            HandleClose(fresh);
        }
    }
    if (t == MAP_WATER_TECH_FRESNEL || t == MAP_WATER_TECH_SPECULAR) {
        if (!water->constants[0]) {
            static const char* const NAMES[4] = {"waterAbsorption", "waterFresnel", "waterPattern", "waterSpecularColor"};
            for (unsigned i = 0; i < 4; ++i)
                water->constants[i] = GrMaterialConstantGet(NAMES[i]);
        }
        auto rgba = [](uint32_t c, uint32_t a) {
            return GrVec4{(float)(c >> 16 & 255) / 255, (float)(c >> 8 & 255) / 255, (float)(c & 255) / 255,
                          (float)a / 255};
        };
        GrDeviceSetConstant(nullptr, water->constants[0], rgba(s.absorptionColor, alpha));
        GrDeviceSetConstant(nullptr, water->constants[1], {s.fresnel, s.fresnel, s.fresnel, s.fresnel});
        GrDeviceSetConstant(nullptr, water->constants[2], rgba(s.patternColor, s.patternColor >> 24));
        if (t == MAP_WATER_TECH_SPECULAR)
            GrDeviceSetConstant(nullptr, water->constants[3],
                                {s.specularStrength * water->sunColor[2] / 255, s.specularStrength * water->sunColor[1] / 255,
                                 s.specularStrength * water->sunColor[0] / 255, 1});
    }
    if (t == MAP_WATER_TECH_NOISE && s.waveTextureScale != 0) {
        s_noiseTime = fmodf(s_noiseTime + seconds * 32 / 3, 32);
        uint32_t layer = (uint32_t)s_noiseTime & 31;
        if (layer != s_lastNoiseLayer) {
            s_lastNoiseLayer = layer;
            ASSERT_MSG(water->material[layer], "m_material[layer]");
            GrModelSetMaterial(water->model, 0, water->material[layer]);
        }
    }
}

} // namespace

MapWater* MapWaterCreate() {
    MapWater* water = new MapWater;
    water->noiseNames.Add(0);
    water->noiseNames.Add(0);
    return water;
}

MapWater* MapWaterLoad(uint32_t bytes, const void* data, const char16_t* dependencies) {
    MapWater* water = MapWaterCreate();
    const uint8_t* record = (const uint8_t*)data;
    uint32_t quality = 0;
    if (!bytes || !data) {
        quality = 1;
    } else if (bytes >= 5) {
        uint32_t version;
        memcpy(&version, record, 4);
        if (version == 1)
            quality = record[4] ? 1 : 0;
    }
    MapWaterSetQuality(water, quality);

    // 32 non-empty names, or none at all: a short list would leave layers without a file.
    const char16_t* name = dependencies;
    unsigned count = 0;
    for (; name && count < MAP_WATER_NOISE_LAYERS && *name; ++count)
        name += std::char_traits<char16_t>::length(name) + 1;
    if (count == MAP_WATER_NOISE_LAYERS) {
        water->noiseNames.Clear();
        water->noiseNames.Add(dependencies, (unsigned)(name - dependencies));
    } else if (dependencies && *dependencies) {
        LogWrite(LOG_TYPE_ERROR, "Water: %u noise layer names instead of %u; the layers are one colour.", count,
                 MAP_WATER_NOISE_LAYERS);
    }
    return water;
}

void MapWaterDestroy(MapWater* water) {
    if (!water)
        return;
    Unbuild(water);
    Close(&water->reflectionTarget);
    delete water;
}

const MapWaterSettings* MapWaterGetDefaults() {
    return &DEFAULTS;
}

float MapWaterGetHeight(const MapWater* water) {
    return water->height;
}

void MapWaterSetPatternTexture(MapWater* water, const char16_t* fileName) {
    SetName(&water->patternName, fileName);
    Unbuild(water);
}

void MapWaterSetPerturbationTexture(MapWater* water, const char16_t* fileName) {
    SetName(&water->perturbationName, fileName);
    Unbuild(water);
}

void MapWaterSetQuality(MapWater* water, uint32_t quality) {
    ASSERT_MSG(quality <= 1, "No valid case for switch variable 'm_reflectQuality'");
    if (quality == water->reflectQuality)
        return;
    water->reflectQuality = quality;
    Unbuild(water);
}

float MapWaterWaveOffset(float amplitude) {
    float s = 0;
    for (unsigned i = 0; i < 3; ++i)
        s += WAVE_WEIGHTS[i] * sinf(s_phase[i]);
    return 2 * amplitude * s;
}

void MapWaterUpdate(MapWater* water, float seconds, const Vec3& viewPosition, const Vec3& sunDirection,
                    const uint8_t* sunColor,
                    const MapWaterSettings& settings, uint32_t* reflectionWanted) {
    memcpy(water->sunColor, sunColor, sizeof water->sunColor);
    for (unsigned i = 0; i < 3; ++i) {
        s_phase[i] += seconds * WAVE_SPEEDS[i];
        if (s_phase[i] >= TWO_PI)
            s_phase[i] -= TWO_PI;
    }
    water->height = MapWaterWaveOffset(settings.waveAmplitude) - settings.altitude;
    *reflectionWanted = 0;
    // The surface's textures and materials live on a device.
    if (!GrDeviceExists())
        return;
    Build(water, settings);
    ApplySettings(water, seconds, settings, viewPosition, sunDirection);
    *reflectionWanted = UsesReflection(water->technique) && water->reflectionTarget &&
                        (settings.absorptionColor >> 24) && (settings.patternColor >> 24) != 255;
}

void MapWaterBeginReflection(MapWater* water, TArray<HandleRec*>* models) {
    if (!water->reflectionTarget)
        return;
    GrDeviceSetRenderTarget(nullptr, water->reflectionTarget, true, nullptr);
    const Plane clip = {0, 0, -1, water->height + 1};
    GrDeviceSetClipPlanes(nullptr, 1, &clip);
    GrDeviceClear(nullptr, GR_CLEAR_DEPTH, 0);
    GrDeviceRenderModels(nullptr, models->Count(), models->Ptr(), 0);
    // The target changes only between sub-frames.
    GrDeviceFlush(nullptr);
    GrDeviceSetRenderTarget(nullptr, nullptr, true, nullptr);
    GrDeviceSetClipPlanes(nullptr, 0, nullptr);
}

void MapWaterRender(MapWater* water, TArray<HandleRec*>* models) {
    if (!water->visible || water->technique == MAP_WATER_TECH_NONE)
        return;
    ASSERT_MSG(water->model, "m_model");
    models->Add(water->model);
}

uint32_t MapWaterWantedTechnique(const MapWaterSettings& s) {
    if (s.fresnel > 0)
        return s.specularStrength != 0 ? MAP_WATER_TECH_SPECULAR : MAP_WATER_TECH_FRESNEL;
    return s.perturbationStrength > 0 ? MAP_WATER_TECH_PERTURB : MAP_WATER_TECH_NOISE;
}

static uint32_t PowerBelow(uint32_t n) {
    uint32_t p = 1;
    while (p * 2 <= n)
        p *= 2;
    return p;
}

void MapWaterReflectionSize(uint32_t quality, uint32_t displayWidth, uint32_t displayHeight, uint32_t* width,
                            uint32_t* height) {
    if (displayWidth < 2 || displayHeight < 2) {
        *width = *height = 0;
        return;
    }
    uint32_t w = PowerBelow(displayWidth), h = PowerBelow(displayHeight);
    if (quality) {
        w = w < 1024 ? w : 1024;
        h = h < 512 ? h : 512;
    } else {
        w = w / 2 < 512 ? w / 2 : 512;
        h = h / 2 < 256 ? h / 2 : 256;
    }
    if (h > w)
        h = w;
    else if (w > 8 * h)
        w = 8 * h;
    *width = w;
    *height = h;
}

uint8_t MapWaterFresnelTexel(uint32_t i, uint32_t w) {
    return (uint8_t)floorf(255 / powf(1 + (float)i / (float)w, 8));
}

uint8_t MapWaterGlintTexel(uint32_t k, uint32_t j, uint32_t w, uint32_t h) {
    float x = (float)k / (float)w - 0.5f, y = (float)j / (float)h - 0.5f;
    float d = sqrtf(x * x + y * y);
    float v = 255 * powf(1 - d / 0.6f, 8);
    return (uint8_t)floorf(fminf(255, fmaxf(0, v)));
}

void MapWaterPerturbationTexel(uint32_t k, uint32_t j, uint32_t w, uint32_t h, float a, int8_t out[2]) {
    float v = (float)j / (float)h - 0.5f, u = (float)k / (float)w - 0.5f;
    float t1 = 55 * (v + u), t2 = 80 * (0.85f * v - u), t3 = 140 * (v + u), t4 = 150 * (0.85f * u - v);
    float c = 32 * a * cosf(t1) + 32 * a * cosf(t2) + 24 * a * cosf(t3) + 24 * a * cosf(t4);
    float s = 32 * a * sinf(t1) + 32 * a * sinf(t2) + 24 * a * sinf(t3) + 24 * a * sinf(t4);
    out[0] = (int8_t)lroundf(c);
    out[1] = (int8_t)lroundf(s);
}

void MapWaterDisc(float radius, MapWaterVertex vertices[MAP_WATER_DISC_VERTICES],
                  uint16_t indices[MAP_WATER_DISC_INDICES]) {
    vertices[0] = {0, 0, 0, 0, 0, -1};
    for (unsigned b = 0; b < 16; ++b) {
        float f = (float)b / 15, r = radius * f * f;
        for (unsigned i = 0; i < 24; ++i) {
            float theta = TWO_PI * (float)i / 23;
            vertices[1 + 24 * b + i] = {r * cosf(theta), r * sinf(theta), 0, 0, 0, -1};
        }
    }
    uint16_t* out = indices;
    for (unsigned i = 0; i < 23; ++i) {
        *out++ = 0;
        *out++ = (uint16_t)(i + 2);
        *out++ = (uint16_t)(i + 1);
    }
    *out++ = 0;
    *out++ = 1;
    *out++ = 24;
    for (unsigned b = 0; b < 15; ++b) {
        for (unsigned i = 0; i < 23; ++i) {
            uint16_t p = (uint16_t)(24 * b + i + 1), q = (uint16_t)(24 * b + i + 2), r = (uint16_t)(24 * (b + 1) + i + 2),
                     s = (uint16_t)(24 * (b + 1) + i + 1);
            uint16_t tri[6] = {p, q, r, p, r, s};
            memcpy(out, tri, sizeof tri);
            out += 6;
        }
    }
}
