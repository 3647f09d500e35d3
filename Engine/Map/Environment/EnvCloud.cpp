#include "Engine/Map/Environment/EnvCloud.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Gr/Img/ImgFmt.h"
#include "Engine/Map/Environment/Env.h"
#include "Engine/Map/Environment/EnvSky.h"
#include "Engine/Map/Terrain/Terrain.h"

#include <math.h>

namespace {

constexpr uint32_t DISC_FVF = GR_FVF_POSITION | GR_FVF_DIFFUSE | GR_FVF_TEXCOORD0;
constexpr unsigned SEGMENTS = 24;
constexpr unsigned RINGS = 7;
constexpr float DISC_RADIUS = 28072;
constexpr float TWO_PI = 6.2831855f;
constexpr uint32_t CLOUD_CATEGORY = 4;

const EnvCloudGroup& LayerCloud(const Environment* env, int32_t key) {
    if (key < 0 || (unsigned)key >= env->envArray.Count())
        return env->envGlobal.cloud;
    return env->envArray[(unsigned)key]->cloud;
}

uint32_t NextPow2(uint32_t n) {
    uint32_t p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

HandleRec* BuildAlphaTexture(Terrain* terrain, float height, float fade) {
    uint32_t w = terrain->dims[0] + 1, hh = terrain->dims[1] + 1;
    Coord2u dims = {NextPow2(w) / 2, NextPow2(hh) / 2};
    if (!dims.x)
        dims.x = 1;
    if (!dims.y)
        dims.y = 1;
    void** argb = GrImageCreate(GR_FORMAT_ARGB_8888, dims, 0, nullptr);
    if (!argb)
        return nullptr;
    uint32_t* pixels = (uint32_t*)argb[0];
    for (uint32_t j = 0; j < dims.y; ++j) {
        uint32_t row = (uint32_t)((uint64_t)j * hh / dims.y);
        for (uint32_t i = 0; i < dims.x; ++i) {
            uint32_t column = (uint32_t)((uint64_t)i * w / dims.x);
            float altitude = -SampleGridAt(terrain->mapMgr.heights, column, row);
            float alpha = EnvCloudGroundAlpha(altitude, height, fade);
            pixels[j * dims.x + i] = (uint32_t)(alpha * 255) << 24 | 0xFFFFFF;
        }
    }
    unsigned levels = GrImageGetLevelCount(dims);
    GrImageBuildMips(argb, nullptr, GR_FORMAT_ARGB_8888, dims, 1, levels, 0);
    HandleRec* texture = nullptr;
    void** dxt = GrImageCreate(GR_FORMAT_DXT5, dims, levels, nullptr);
    if (dxt && GrImageBlt(dxt, nullptr, GR_FORMAT_DXT5, argb, nullptr, GR_FORMAT_ARGB_8888, dims, levels, 0))
        texture = GrTextureCreate(dxt, GR_FORMAT_DXT5, dims, levels, 0);
    if (dxt)
        GrImageFree(dxt);
    GrImageFree(argb);
    return texture;
}

void AddAlphaTexture(EnvCloud* cloud, const EnvRecord& record, Terrain* terrain) {
    const EnvCloudGroup& c = record.cloud;
    if (!(record.flags & ENV_GROUP_CLOUD) || !c.texture || c.terrainFade == 0)
        return;
    for (unsigned i = 0; i < ENV_CLOUD_ALPHA_TEXTURES; ++i)
        if (cloud->alphaTextures[i] && cloud->alphaKeys[i] == c.height)
            return;
    for (unsigned i = 0; i < ENV_CLOUD_ALPHA_TEXTURES; ++i) {
        if (!cloud->alphaTextures[i]) {
            cloud->alphaKeys[i] = c.height;
            cloud->alphaTextures[i] = BuildAlphaTexture(terrain, c.height, c.terrainFade);
            return;
        }
    }
    LogWrite(LOG_TYPE_PERF, "Maps can have a maximum of %d cloud alpha textures.", (int)ENV_CLOUD_ALPHA_TEXTURES);
}

HandleRec* AlphaFor(const EnvCloud* cloud, float height) {
    for (unsigned i = 0; i < ENV_CLOUD_ALPHA_TEXTURES; ++i)
        if (cloud->alphaTextures[i] && cloud->alphaKeys[i] == height)
            return cloud->alphaTextures[i];
    return nullptr;
}

// The cloud texture modulated by the ground's alpha (texture transform 1), the result
// modulating the diffuse colour (the layer's weight as alpha).
HandleRec* AlphaMaterial(HandleRec* texture, HandleRec* alpha) {
    const uint32_t op = 7, stages = 3;
    HandleRec* textures[3] = {texture, alpha, nullptr};
    const uint32_t argMask[3] = {0x23, 3, 8}, colorOp[3] = {0xD, 0xD, 0x10}, alphaOp[3] = {0xD, 0xD, 0xD},
                   flags[3] = {0xE00, 0x980, 0};
    const int32_t arrays[3] = {0, 0, 0}, transforms[3] = {0, 1, -1};
    return GrMaterialCreatePasses(1, &op, &stages, 3, argMask, textures, colorOp, alphaOp, flags, arrays, transforms,
                                  0xC0, 8);
}

HandleRec* PlainMaterial(HandleRec* texture) {
    const uint32_t op = 7, stages = 2;
    HandleRec* textures[2] = {texture, nullptr};
    const uint32_t argMask[2] = {0x23, 8}, colorOp[2] = {0xD, 0x10}, alphaOp[2] = {0xD, 0xD}, flags[2] = {0xE00, 0};
    const int32_t arrays[2] = {0, 0}, transforms[2] = {0, -1};
    return GrMaterialCreatePasses(1, &op, &stages, 2, argMask, textures, colorOp, alphaOp, flags, arrays, transforms,
                                  0xC0, 8);
}

bool Accepted(HandleRec* material) {
    if (!material)
        return false;
    if (GrDeviceExists() && GrDeviceValidateMaterial(nullptr, material))
        return true;
    HandleClose(material);
    return false;
}

void BuildDisc(EnvCloud* cloud) {
    if (cloud->disc)
        return;
    EnvCloudVertex vertices[ENV_CLOUD_DISC_VERTICES];
    uint16_t indices[ENV_CLOUD_DISC_INDICES];
    EnvCloudDisc(vertices, indices);
    cloud->disc = GrGeosetCreate(ENV_CLOUD_DISC_VERTICES, DISC_FVF, vertices, ENV_CLOUD_DISC_INDICES, indices, 0);
}

void RebuildModels(EnvCloud* cloud) {
    BuildDisc(cloud);
    HandleRec* old[ENV_MAX_LAYERS] = {cloud->models[0], cloud->models[1]};
    cloud->models[0] = cloud->models[1] = nullptr;
    for (unsigned i = 0; i < cloud->selection.Count() && i < ENV_MAX_LAYERS; ++i) {
        const EnvCloudGroup& c = LayerCloud(cloud->environment, cloud->selection[i].key);
        cloud->usesAlpha[i] = 0;
        if (!c.texture)
            continue;
        HandleRec* texture = GrTextureCreateFromFile(c.texture, 0);
        HandleRec* material = nullptr;
        if (HandleRec* alpha = AlphaFor(cloud, c.height)) {
            material = AlphaMaterial(texture, alpha);
            if (Accepted(material))
                cloud->usesAlpha[i] = 1;
            else
                material = nullptr;
        }
        if (!material) {
            material = PlainMaterial(texture);
            if (!Accepted(material))
                material = nullptr;
        }
        if (material) {
            cloud->models[i] = EnvModelCreate(cloud->disc, material, CLOUD_CATEGORY);
            HandleClose(material);
        }
        HandleClose(texture);
    }
    for (HandleRec* model : old)
        if (model)
            HandleClose(model);
}

} // namespace

void EnvCloudDisc(EnvCloudVertex vertices[ENV_CLOUD_DISC_VERTICES], uint16_t indices[ENV_CLOUD_DISC_INDICES]) {
    vertices[0] = {0, 0, 0, 0xFFFFFFFF, 0, 0};
    for (unsigned r = 0; r < RINGS; ++r) {
        float t = (float)r / 6, radius = t * DISC_RADIUS;
        uint32_t alpha = (uint32_t)((1 - t * t) * 255);
        for (unsigned s = 0; s < SEGMENTS; ++s) {
            float theta = (float)s / 23 * TWO_PI;
            vertices[1 + SEGMENTS * r + s] = {cosf(theta) * radius, sinf(theta) * radius, 0,
                                              alpha << 24 | 0xFFFFFF, 0.5f * t * cosf(theta),
                                              0.5f * t * sinf(theta)};
        }
    }
    uint16_t* out = indices;
    for (unsigned k = 0; k < 23; ++k) {
        *out++ = 0;
        *out++ = (uint16_t)(k + 1);
        *out++ = (uint16_t)(k + 2);
    }
    *out++ = 0;
    *out++ = 24;
    *out++ = 1;
    for (unsigned r = 0; r + 1 < RINGS; ++r) {
        unsigned b = SEGMENTS * r + 1, n = b + SEGMENTS;
        for (unsigned s = 0; s < 23; ++s) {
            unsigned s1 = s + 1;
            *out++ = (uint16_t)(b + s);
            *out++ = (uint16_t)(n + s1);
            *out++ = (uint16_t)(b + s1);
            *out++ = (uint16_t)(b + s);
            *out++ = (uint16_t)(n + s);
            *out++ = (uint16_t)(n + s1);
        }
    }
}

float EnvCloudGroundAlpha(float altitude, float height, float fade) {
    float band = 2 * fade * height;
    float m = height - band;
    if (altitude <= m)
        return 1;
    float alpha = 1 - (altitude - m) / band;
    // Below 0, or not a number (a band of 0 at the layer), is no shadow.
    return alpha > 0 ? alpha : 0;
}

void EnvCloudDestroy(EnvCloud* cloud) {
    for (unsigned i = 0; i < ENV_CLOUD_ALPHA_TEXTURES; ++i) {
        if (cloud->alphaTextures[i])
            HandleClose(cloud->alphaTextures[i]);
        cloud->alphaTextures[i] = nullptr;
        cloud->alphaKeys[i] = 0;
    }
    for (unsigned i = 0; i < ENV_MAX_LAYERS; ++i) {
        if (cloud->models[i])
            HandleClose(cloud->models[i]);
        cloud->models[i] = nullptr;
    }
    if (cloud->disc)
        HandleClose(cloud->disc);
    cloud->disc = nullptr;
    cloud->selection.Clear();
    cloud->signature = -2;
}

void EnvCloudBuildAlphaMaps(EnvCloud* cloud, Terrain* terrain) {
    for (unsigned i = 0; i < ENV_CLOUD_ALPHA_TEXTURES; ++i) {
        cloud->alphaKeys[i] = 0;
        if (cloud->alphaTextures[i])
            HandleClose(cloud->alphaTextures[i]);
        cloud->alphaTextures[i] = nullptr;
    }
    const Environment* env = cloud->environment;
    ASSERT(env);
    AddAlphaTexture(cloud, env->envGlobal, terrain);
    for (unsigned i = 0; i < env->envArray.Count(); ++i)
        AddAlphaTexture(cloud, *env->envArray[i], terrain);
    cloud->signature = -2;
}

void EnvCloudSelectAdd(EnvCloud* cloud, int32_t key, float weight) {
    EnvSelectAdd(&cloud->selection, key, weight);
}

void EnvCloudSelectScale(EnvCloud* cloud, float total) {
    EnvSelectScale(&cloud->selection, total);
}

void EnvCloudInvalidate(EnvCloud* cloud) {
    cloud->signature = -2;
}

void EnvCloudUpdate(EnvCloud* cloud, float seconds, const Vec3& wind) {
    EnvSelectKeepHeaviest(&cloud->selection);
    int32_t signature = EnvSelectSignature(cloud->selection);
    bool keysChanged = EnvSelectKeysChanged(cloud->selection, cloud->builtKeys, &cloud->builtCount);
    if (signature != cloud->signature || keysChanged) {
        cloud->signature = signature;
        RebuildModels(cloud);
    }
    float speed = 0;
    for (unsigned i = 0; i < cloud->selection.Count(); ++i)
        speed += cloud->selection[i].weight * LayerCloud(cloud->environment, cloud->selection[i].key).speed;
    cloud->scrollU += speed * seconds * wind.x * 0.01f;
    cloud->scrollV += speed * seconds * wind.y * 0.01f;
}

void EnvCloudRender(EnvCloud* cloud, const Vec3& eye, TArray<HandleRec*>* models) {
    for (unsigned i = 0; i < cloud->selection.Count() && i < ENV_MAX_LAYERS; ++i) {
        const EnvCloudGroup& c = LayerCloud(cloud->environment, cloud->selection[i].key);
        HandleRec* model = cloud->models[i];
        if (!c.texture || !model)
            continue;
        float s = c.scale;
        float u = eye.x / ENV_CLOUD_SPAN + cloud->scrollU, v = eye.y / ENV_CLOUD_SPAN + cloud->scrollV;
        GrTransformPush(GR_TRANSFORM_TEXTURE);
        GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
        GrTransformScaleTranslate(GR_TRANSFORM_TEXTURE, {s, s, 0}, {u * s, v * s, 0});
        GrModelSetTextureTransform(model, 0);
        if (cloud->usesAlpha[i]) {
            const float* r = cloud->mapRect;
            float width = r[2] - r[0], height = r[3] - r[1];
            float u1 = (eye.x - r[0]) / width, v1 = 1 - (eye.y - r[1]) / height;
            GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
            GrTransformScaleTranslate(GR_TRANSFORM_TEXTURE, {ENV_CLOUD_SPAN / width, -ENV_CLOUD_SPAN / height, 0},
                                      {u1, v1, 0});
            GrModelSetTextureTransform(model, 1);
        }
        GrTransformPop(GR_TRANSFORM_TEXTURE, 1);

        float k = fminf(fabsf(-eye.z - c.height) / 500, 1);
        uint32_t alpha = (uint32_t)fminf(k * k * c.opacity * cloud->selection[i].weight * 255, 255);
        if (alpha == 0)
            return;
        GrModelSetSubmodelColor(model, 0, alpha << 24 | 0xFFFFFF);
        GrTransformPush(GR_TRANSFORM_WORLD);
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
        GrTransformTranslate(GR_TRANSFORM_WORLD, {0, 0, -c.height});
        GrModelSetTransform(model, 0);
        GrTransformPop(GR_TRANSFORM_WORLD, 1);
        models->Add(model);
    }
}
