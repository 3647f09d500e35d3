#include "Engine/Map/Environment/EnvSky.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrMaterialData.h"
#include "Engine/Gr/GrMaterialProgram.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrStage.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Gr/Img/ImgFmt.h"
#include "Engine/Map/Environment/Env.h"
#include "Engine/Map/Environment/EnvSkyMaterials.h"

#include <math.h>
#include <string.h>

namespace {

constexpr uint32_t DOME_FVF = GR_FVF_POSITION | GR_FVF_DIFFUSE | GR_FVF_TEXCOORD0;
constexpr uint32_t SKY_CATEGORY = 4;
constexpr unsigned RINGS = 11;
constexpr unsigned SEGMENTS = 24;
constexpr float TWO_PI = 6.2831855f;

struct Ring {
    float height, radius, v;
};
// From the horizon up a wall of the dome's radius, then across a flat ceiling.
constexpr Ring PROFILE[RINGS] = {
    {0, 1, 1},         {0.03125f, 1, 0.96875f}, {0.0625f, 1, 0.9375f},   {0.125f, 1, 0.875f},
    {0.25f, 1, 0.75f}, {1, 1, 0.25f},           {1, 0.5f, 0.125f},       {1, 0.25f, 0.0625f},
    {1, 0.125f, 0.03125f}, {1, 0.0625f, 0.015625f}, {1, 0, 0.001953125f},
};

HandleRec* Duplicate(HandleRec* texture) {
    return HandleDuplicate(texture);
}

void CloseAll(HandleRec** handles, unsigned count) {
    for (unsigned i = 0; i < count; ++i)
        if (handles[i])
            HandleClose(handles[i]);
}

EnvSkyCacheEntry* Find(const EnvSky* sky, const char16_t* name) {
    for (unsigned i = 0; i < sky->cache.Count(); ++i)
        if (sky->cache[i]->name == name)
            return sky->cache[i];
    return nullptr;
}

void MakePlaceHolder(EnvSky* sky) {
    if (!sky->placeHolderTexture)
        sky->placeHolderTexture = GrBuildColorTexture(0);
}

// Fixed-function skies drop the texture's alpha: RGB 565 with every level of the file.
HandleRec* LoadOpaque(EnvSky* sky, const char16_t* name) {
    void** levels = nullptr;
    uint32_t* palette = nullptr;
    unsigned format = 0, levelCount = 0;
    Coord2u dims{};
    if (!GrImageLoadFile(name, &levels, &palette, &format, &dims, &levelCount) || !levels)
        return Duplicate(sky->placeHolderTexture);
    HandleRec* texture = nullptr;
    void** converted = GrImageCreate(GR_FORMAT_RGB_565, dims, levelCount, nullptr);
    if (converted && GrImageBlt(converted, nullptr, GR_FORMAT_RGB_565, levels, palette, format, dims, levelCount, 0))
        texture = GrTextureCreate(converted, GR_FORMAT_RGB_565, dims, levelCount, GR_TEXTURE_TRANSFER_OWNERSHIP);
    else if (converted)
        GrImageFree(converted);
    GrImageFree(levels);
    return texture ? texture : Duplicate(sky->placeHolderTexture);
}

HandleRec* CachedOrOpened(EnvSky* sky, const char16_t* name) {
    if (!name)
        return Duplicate(sky->placeHolderTexture);
    if (EnvSkyCacheEntry* e = Find(sky, name))
        return Duplicate(e->texture);
    return GrTextureCreateFromFile(name, 0);
}

HandleRec* Opened(EnvSky* sky, const char16_t* name) {
    return name ? GrTextureCreateFromFile(name, 0) : Duplicate(sky->placeHolderTexture);
}

HandleRec* DomeModel(float radius) {
    EnvDomeVertex vertices[ENV_DOME_VERTICES];
    uint16_t indices[ENV_DOME_INDICES];
    EnvSkyDome(radius, vertices, indices);
    HandleRec* geoset = GrGeosetCreate(ENV_DOME_VERTICES, DOME_FVF, vertices, ENV_DOME_INDICES, indices, 0);
    HandleRec* material = GrBuildColorMaterial(0);
    HandleRec* model = EnvModelCreate(geoset, material, SKY_CATEGORY);
    HandleClose(material);
    HandleClose(geoset);
    return model;
}

void BuildSun(EnvSky* sky, const EnvSkyGroup& s, const Vec3& sunDirection) {
    if (sky->sunModel) {
        HandleClose(sky->sunModel);
        sky->sunModel = nullptr;
    }
    if (!s.sunTexture || s.sunSize == 0)
        return;
    float h = s.sunSize * 25000;
    Vec3 d = {-sunDirection.x, -sunDirection.y, -sunDirection.z};
    Vec3 c = {d.x * sky->domeRadius, d.y * sky->domeRadius, d.z * sky->domeRadius};
    float sign = d.x < 0 ? -1.0f : 1.0f;
    Vec3 u = {sign * d.z * h, 0, -sign * d.x * h};
    Vec3 v = {0, sign * h, 0};
    EnvDomeVertex quad[4] = {
        {c.x + u.x + v.x, c.y + u.y + v.y, c.z + u.z + v.z, 0xFFFFFFFF, 0, 0},
        {c.x + u.x - v.x, c.y + u.y - v.y, c.z + u.z - v.z, 0xFFFFFFFF, 1, 0},
        {c.x - u.x + v.x, c.y - u.y + v.y, c.z - u.z + v.z, 0xFFFFFFFF, 0, 1},
        {c.x - u.x - v.x, c.y - u.y - v.y, c.z - u.z - v.z, 0xFFFFFFFF, 1, 1},
    };
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    HandleRec* geoset = GrGeosetCreate(4, DOME_FVF, quad, 6, indices, 0);
    HandleRec* texture = GrTextureCreateFromFile(s.sunTexture, 0);
    const uint32_t op = GR_TEXOP_BLEND, word = 0x180;
    HandleRec* material = GrMaterialCreate(1, &texture, &op, &word, nullptr, nullptr, 0x1C0, 4);
    sky->sunModel = EnvModelCreate(geoset, material, SKY_CATEGORY);
    HandleClose(material);
    HandleClose(texture);
    HandleClose(geoset);
}

// Stage arrays of the fixed-function layers: the sky textures load and cross-fade, the
// clouds blend over them with the scrolling texture transform 0.
HandleRec* BlockMaterial(uint32_t block, unsigned count, HandleRec* const* textures, uint32_t flags) {
    uint32_t bytes = 0;
    const uint8_t* data = EnvSkyMaterialGetBlock(block, &bytes);
    return GrMaterialCreateFromData(bytes, data, count, textures, 0, nullptr, flags);
}

HandleRec* SkyMaterial(EnvSky* sky, unsigned count, HandleRec* const* skies, HandleRec* const* clouds) {
    ASSERT_MSG(count, "count");
    ASSERT_MSG(skies[0], "ramps[0]");
    if (sky->useShaders) {
        HandleRec* textures[4] = {skies[0], clouds[0], count > 1 ? skies[1] : nullptr, count > 1 ? clouds[1] : nullptr};
        return BlockMaterial(count > 1 ? ENV_SKY_BLOCK_SKY_2 : ENV_SKY_BLOCK_SKY_1, 2 * count, textures, 0xC0);
    }
    HandleRec* textures[4];
    uint32_t ops[4], words[4];
    int32_t arrays[4] = {0, 0, 0, 0};
    int32_t transforms[4] = {-1, 0, -1, 0};
    unsigned layers = 0;
    CIGrTexture* none = IGrTextureGet(sky->placeHolderTexture);
    bool cloud0 = IGrTextureGet(clouds[0]) != none;
    bool cloud1 = count > 1 && IGrTextureGet(clouds[1]) != none;
    auto layer = [&](HandleRec* t, uint32_t op, uint32_t word) {
        textures[layers] = t;
        ops[layers] = op;
        words[layers] = word;
        ++layers;
    };
    layer(skies[0], GR_TEXOP_LOAD, 0x300);
    const int32_t* transformWords = nullptr;
    const int32_t* arrayWords = nullptr;
    if (count == 1) {
        if (cloud0) {
            layer(clouds[0], GR_TEXOP_BLEND, 0xB00);
            arrayWords = arrays;
            transformWords = transforms;
        }
    } else if (!cloud0 && !cloud1) {
        layer(skies[1], GR_TEXOP_BLEND, 0x312);
        arrayWords = arrays;
    } else {
        layer(clouds[0], GR_TEXOP_BLEND, 0xB00);
        layer(skies[1], GR_TEXOP_BLEND, 0x312);
        layer(clouds[1], GR_TEXOP_BLEND, 0xB12);
        arrayWords = arrays;
        transformWords = transforms;
    }
    return GrMaterialCreate(layers, textures, ops, words, arrayWords, transformWords, 0x1C0, 3);
}

const EnvSkyGroup& LayerSky(const Environment* env, int32_t key) {
    if (key < 0 || (unsigned)key >= env->envArray.Count())
        return env->envGlobal.sky;
    return env->envArray[(unsigned)key]->sky;
}

void SelectLayers(EnvSky* sky) {
    unsigned count = sky->selection.Count();
    ASSERT_MSG(count, "m_selectArray.Count()");
    ASSERT_MSG(count <= ENV_MAX_LAYERS, "m_selectArray.Count() <= MAX_LAYERS");
    HandleRec* skies[ENV_MAX_LAYERS] = {};
    HandleRec* clouds[ENV_MAX_LAYERS] = {};
    HandleRec* hazes[ENV_MAX_LAYERS] = {};
    sky->hasHazeLayer = 0;
    for (unsigned i = 0; i < count; ++i) {
        const EnvSkyGroup& s = LayerSky(sky->env, sky->selection[i].key);
        skies[i] = CachedOrOpened(sky, s.skyTexture);
        clouds[i] = Opened(sky, s.cloudTexture);
        // Only a haze dome draws the haze textures.
        if (sky->hazeModel)
            hazes[i] = Opened(sky, s.hazeTexture);
        if (s.hazeTexture)
            sky->hasHazeLayer = 1;
    }
    HandleRec* material = SkyMaterial(sky, count, skies, clouds);
    GrModelSetMaterialAll(sky->skyModel, material);
    HandleClose(material);
    if (sky->hazeModel) {
        ASSERT_MSG(sky->useShaders, "m_useShaders");
        HandleRec* textures[ENV_MAX_LAYERS] = {hazes[0], count > 1 ? hazes[1] : nullptr};
        HandleRec* haze = BlockMaterial(count > 1 ? ENV_SKY_BLOCK_HAZE_2 : ENV_SKY_BLOCK_HAZE_1, count, textures, 0x1C1);
        GrModelSetMaterialAll(sky->hazeModel, haze);
        HandleClose(haze);
    }
    CloseAll(skies, count);
    CloseAll(clouds, count);
    CloseAll(hazes, count);
}

void Build(EnvSky* sky, float radius, const EnvSettings& next, const Vec3& sunDirection) {
    sky->domeRadius = radius;
    sky->built = true;
    MakePlaceHolder(sky);
    sky->useShaders = EnvSkyDeviceIsProgrammable();
    sky->skyModel = DomeModel(radius);
    if (sky->useShaders) {
        sky->hazeModel = DomeModel(radius);
        sky->hazeScaleConstant = GrMaterialConstantGet("skyHazeScale");
        sky->blendWeightConstants[0] = GrMaterialConstantGet("skyBlendWeights0");
        sky->blendWeightConstants[1] = GrMaterialConstantGet("skyBlendWeights1");
        sky->scrollConstants[0] = GrMaterialConstantGet("skyCloudScroll1");
        sky->scrollConstants[1] = GrMaterialConstantGet("skyCloudScroll2");
        sky->hazeColorConstant = GrMaterialConstantGet("skyHazeColor");
    }
    BuildSun(sky, next.sky, sunDirection);
    ASSERT_MSG(sky->env, "m_env");
    EnvSkyPrefetch(sky, sky->env->envGlobal.sky.skyTexture);
    for (unsigned i = 0; i < sky->env->envArray.Count(); ++i) {
        const EnvRecord* r = sky->env->envArray[i];
        if (r->flags & ENV_GROUP_SKY)
            EnvSkyPrefetch(sky, r->sky.skyTexture);
    }
}

} // namespace

HandleRec* EnvModelCreate(HandleRec* geoset, HandleRec* material, uint32_t category) {
    HandleRec* model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    ASSERT(model);
    GrModelSetCategory(model, category);
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrModelSetTransform(model, 0);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    return model;
}

void EnvSkyDome(float radius, EnvDomeVertex vertices[ENV_DOME_VERTICES], uint16_t indices[ENV_DOME_INDICES]) {
    EnvDomeVertex* out = vertices;
    for (unsigned r = 0; r < RINGS; ++r) {
        const Ring& ring = PROFILE[r];
        float grey = (1 - ring.v) * (1 - ring.v) * 255;
        uint32_t g = (uint32_t)fmaxf(grey, 1);
        uint32_t color = 0xFF000000u | g << 16 | g << 8 | g;
        for (unsigned s = 0; s < SEGMENTS; ++s) {
            float theta = (float)s / 23 * TWO_PI;
            *out++ = {cosf(theta) * radius * ring.radius, sinf(theta) * radius * ring.radius, -radius * ring.height,
                      color, 1 - (float)s / 23, ring.v};
        }
    }
    uint16_t* i = indices;
    for (unsigned r = 0; r + 1 < RINGS; ++r) {
        for (unsigned s = 0; s + 1 < SEGMENTS; ++s) {
            uint16_t m = (uint16_t)(SEGMENTS * r + s), l = (uint16_t)(m + 1), o = (uint16_t)(l + SEGMENTS);
            *i++ = m;
            *i++ = o;
            *i++ = l;
            *i++ = m;
            *i++ = (uint16_t)(m + SEGMENTS);
            *i++ = o;
        }
    }
}

void EnvSkyDestroy(EnvSky* sky) {
    HandleRec* handles[] = {sky->sunModel, sky->hazeModel, sky->skyModel, sky->placeHolderTexture};
    CloseAll(handles, 4);
    sky->sunModel = sky->hazeModel = sky->skyModel = sky->placeHolderTexture = nullptr;
    for (unsigned i = 0; i < sky->cache.Count(); ++i) {
        HandleClose(sky->cache[i]->texture);
        delete sky->cache[i];
    }
    sky->cache.Clear();
    sky->selection.Clear();
    sky->built = false;
    sky->selectSignature = -2;
}

void EnvSkySelectAdd(EnvSky* sky, int32_t key, float weight) {
    EnvSelectAdd(&sky->selection, key, weight);
}

void EnvSkySelectScale(EnvSky* sky, float total) {
    EnvSelectScale(&sky->selection, total);
}

void EnvSkyInvalidate(EnvSky* sky) {
    sky->selectSignature = -2;
}

HandleRec* EnvSkyPrefetch(EnvSky* sky, const char16_t* name) {
    if (!name)
        return sky->placeHolderTexture ? sky->placeHolderTexture : (HandleRec*)1;
    if (EnvSkyCacheEntry* e = Find(sky, name))
        return e->texture;
    // The missing-file stand-in must exist before a first entry can fall back on it, and
    // the look decided before the sky is built.
    MakePlaceHolder(sky);
    if (!sky->built)
        sky->useShaders = EnvSkyDeviceIsProgrammable();
    HandleRec* texture = sky->useShaders ? GrTextureCreateFromFile(name, 0) : LoadOpaque(sky, name);
    sky->cache.Add(new EnvSkyCacheEntry{name, texture});
    return texture;
}

void EnvSkyUpdate(EnvSky* sky, float seconds, Environment* environment, const EnvSettings& next) {
    const Vec3& sun = EnvLightGetSunDirection(&environment->lights);
    if (!sky->built) {
        ASSERT_MSG(sky->farDist != 0, "m_farDist != 0");
        Build(sky, sky->farDist, next, sun);
    }
    const EnvSettings& current = environment->current;
    if (current.sky.sunSize != next.sky.sunSize || current.sky.sunTexture != next.sky.sunTexture ||
        current.light.angle != next.light.angle)
        BuildSun(sky, next.sky, sun);

    ASSERT_MSG(sky->selection.Count(), "m_selectArray.Count()");
    EnvSelectKeepHeaviest(&sky->selection);
    int32_t signature = EnvSelectSignature(sky->selection);
    bool keysChanged = EnvSelectKeysChanged(sky->selection, sky->builtKeys, &sky->builtCount);
    if (signature != sky->selectSignature || keysChanged) {
        SelectLayers(sky);
        sky->selectSignature = signature;
    }
    if (sky->selection.Count() == 2) {
        if (sky->useShaders) {
            for (unsigned i = 0; i < 2; ++i)
                GrDeviceSetConstant(nullptr, sky->blendWeightConstants[i], {0, 0, 0, sky->selection[i].weight});
        } else {
            uint32_t fade = 255 - (uint32_t)floorf(sky->selection[0].weight * 255);
            GrModelSetColor(sky->skyModel, fade * 0x01010101u);
        }
    }
    sky->scroll1 += seconds * current.sky.cloudSpeed1 * 0.03125f;
    sky->scroll2 += seconds * current.sky.cloudSpeed2 * 0.03125f;
}

bool EnvSkyDeviceIsProgrammable() {
    if (!GrDeviceExists() || GrDeviceGetMode(nullptr) >= GR_MODES)
        return false;
    uint32_t caps = GrDeviceGetMetric(nullptr, 19);
    return (caps & 0x2000000) && (caps & 0x8000);
}

void EnvSkyRender(EnvSky* sky, const EnvSkyGroup& settings, uint32_t haze, TArray<HandleRec*>* models) {
    if (!sky->built)
        return;
    float s1 = fmodf(sky->scroll1 / TWO_PI, 1);
    if (sky->useShaders) {
        float range = settings.hazeRange;
        GrDeviceSetConstant(nullptr, sky->hazeScaleConstant,
                            {range != 0 ? 1 / (range * range) : 1e8f, -settings.hazeBias, 0, 0});
        GrDeviceSetConstant(nullptr, sky->scrollConstants[0], {s1, 0, 0, 0});
        if (sky->hazeModel) {
            GrDeviceSetConstant(nullptr, sky->scrollConstants[1], {fmodf(sky->scroll2 / TWO_PI, 1), 0, 0, 0});
            GrDeviceSetConstant(nullptr, sky->hazeColorConstant,
                                {(float)(haze >> 16 & 255) / 255, (float)(haze >> 8 & 255) / 255,
                                 (float)(haze & 255) / 255, 1});
        }
    } else {
        GrTransformPush(GR_TRANSFORM_TEXTURE);
        GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
        GrTransformTranslate(GR_TRANSFORM_TEXTURE, {s1, 0, 0});
        GrModelSetTextureTransform(sky->skyModel, 0);
        GrTransformPop(GR_TRANSFORM_TEXTURE, 1);
    }
    models->Add(sky->skyModel);
    if (sky->hazeModel && sky->hasHazeLayer) {
        GrTransformPush(GR_TRANSFORM_WORLD);
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
        GrTransformScaleUniform(GR_TRANSFORM_WORLD, 0.5f + 0.5f * fminf(settings.hazeDomeSize, 0.95f));
        GrModelSetTransform(sky->hazeModel, 0);
        GrTransformPop(GR_TRANSFORM_WORLD, 1);
        models->Add(sky->hazeModel);
    }
    if (sky->sunModel)
        models->Add(sky->sunModel);
}
