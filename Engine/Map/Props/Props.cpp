#include "Engine/Map/Props/Props.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/HashTable.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Str.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Engine/Gr/GrTextureMod.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Model/ModelDebug.h"
#include "Engine/Model/ModelMtls.h"
#include "Engine/Model/ModelQueryCollision.h"
#include "Engine/Model/ModelQuery.h"
#include "Engine/Model/ModelSeq.h"
#include "Engine/Model/ModelTime.h"
#include "Engine/Services/PostProc/PostProc.h"

#include <math.h>
#include <string.h>

static unsigned s_detailLevel = 1;

constexpr uint32_t KEY_HASH_SEED = 844963502;
constexpr float UNKNOWN_RADIUS = 200;
constexpr uint32_t PROPS_MODEL_CATEGORY = 3;
constexpr uint32_t MODEL_CREATE_IMPOSTOR_OPTION = 0x40;
constexpr unsigned BLIT_SLOT_TEXTURE = 3, BLIT_SLOT_CUBE = 4, BLIT_SLOT_POST = 5;
constexpr uint32_t POST_PROC_PROPS_TEXTURE = 6;

static IProps::Prop* PropAt(const Props* props, unsigned propIndex) {
    ASSERT(props);
    ASSERT(propIndex < props->propArray.Count());
    return props->propArray[propIndex];
}

Props* PropsCreate(const TerrainRect& mapRect) {
    Props* props = new Props;
    props->rect = mapRect;
    props->colors.Add(PropsColorEntry{});
    props->callbacks.Add(PropsCallbackEntry{});
    float distance = PROPS_DISTANCE_PER_LEVEL * (float)s_detailLevel;
    props->maxDistance = distance < PROPS_MAX_DISTANCE ? distance : PROPS_MAX_DISTANCE;
    PartitionInit(&props->partition, &IProps::Prop::partition);
    PartitionCreate(&props->partition, RectF{mapRect.x0, mapRect.y0, mapRect.x1, mapRect.y1}, 16);
    return props;
}

void PropsDestroy(Props* props) {
    ASSERT(props);
    PartitionClear(&props->partition);
    for (auto& prop : props->propPool)
        if (prop->model)
            HandleClose(prop->model);
    delete props;
}

void PropsSetDetailLevel(unsigned level) {
    s_detailLevel = level ? level : 1;
}

unsigned PropsGetDetailLevel() {
    return s_detailLevel;
}

void PropsSetUpdatesEnabled(Props* props, bool on) {
    ASSERT(props);
    props->updatesSuspended = !on;
}

static PropModelData* FindModelData(Props* props, const char16_t* fileName) {
    const uint32_t hash = StrHashI(fileName);
    auto range = props->modelData.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it)
        if (!StrCmpI(it->second->fileName.c_str(), fileName))
            return it->second.get();
    auto data = std::make_unique<PropModelData>();
    data->fileName = fileName;
    return props->modelData.emplace(hash, std::move(data))->second.get();
}

static float PartitionRadius(const IProps::Prop* prop, float recordRadius) {
    if (recordRadius != 0)
        return recordRadius;
    return prop->modelData->radius != 0 ? prop->modelData->radius * prop->scale : UNKNOWN_RADIUS;
}

IProps::Prop* IPropsAdd(Props* props, const char16_t* modelFileName, const Vec3& position, const Vec3& forward,
                        const Vec3& up, float scale, float radius, uint32_t flags) {
    props->propPool.push_back(std::make_unique<IProps::Prop>());
    IProps::Prop* prop = props->propPool.back().get();
    prop->propIndex = props->propArray.Add(prop);
    prop->position = position;
    prop->forward = forward;
    prop->up = up;
    prop->scale = scale;
    prop->flags = flags;
    prop->modelData = FindModelData(props, modelFileName);
    if (flags & PROPS_FLAG_ALWAYS)
        props->alwaysList.Add(prop);
    else
        PartitionUpdateCircle(&props->partition, prop, position.x, position.y, PartitionRadius(prop, radius));
    return prop;
}

static uint32_t KeyHash(uint32_t key) {
    const uint8_t bytes[4] = {(uint8_t)key, (uint8_t)(key >> 8), (uint8_t)(key >> 16), (uint8_t)(key >> 24)};
    return HashTableBytes(KEY_HASH_SEED, bytes, 4);
}

void IPropsAddKey(Props* props, uint32_t key, uint32_t propIndex) {
    IProps::Prop* prop = PropAt(props, propIndex);
    ASSERT(prop);
    const unsigned entry = props->keys.Add(PropsKeyEntry{key, propIndex});
    props->keyIndex.emplace(KeyHash(key), entry);
    prop->keyEntry = (int32_t)entry;
    if (!(prop->flags & PROPS_FLAG_KEYED_IMPOSTOR))
        prop->flags |= PROPS_FLAG_NO_IMPOSTOR;
}

int PropsLookupKey(const Props* props, uint32_t key) {
    ASSERT(props);
    auto range = props->keyIndex.equal_range(KeyHash(key));
    for (auto it = range.first; it != range.second; ++it)
        if (props->keys[it->second].key == key)
            return (int)props->keys[it->second].propIndex;
    return -1;
}

unsigned PropsGetCount(const Props* props) {
    ASSERT(props);
    return props->propArray.Count();
}

const char16_t* PropsGetName(const Props* props, unsigned propIndex) {
    const IProps::Prop* prop = PropAt(props, propIndex);
    return prop && prop->model ? prop->modelData->fileName.c_str() : nullptr;
}

HModel PropsGetModel(const Props* props, unsigned propIndex) {
    const IProps::Prop* prop = PropAt(props, propIndex);
    return prop && prop->model ? HandleDuplicate(prop->model) : nullptr;
}

void PropsGetSightSolids(const Props* props, TArray<PropsSightSolid>* solids) {
    ASSERT(props);
    ASSERT(solids);
    for (unsigned i = 0; i < props->propArray.Count(); ++i) {
        const IProps::Prop* prop = props->propArray[i];
        if (!prop)
            continue;
        const uint32_t key = prop->keyEntry >= 0 ? props->keys[(unsigned)prop->keyEntry].key : 0xFFFFFFFFu;
        solids->Add(PropsSightSolid{prop->modelData->fileName.c_str(), prop->position, prop->forward, prop->up,
                                    prop->scale, key, prop->flags, prop->propIndex});
    }
}

void PropsGetPathProps(const Props* props, unsigned* count, const uint16_t** planeProps) {
    ASSERT(props);
    ASSERT_MSG(count, "count");
    *count = props->planeProps.Count();
    if (planeProps)
        *planeProps = props->planeProps.Ptr();
}

void PropsGetPathPoints(const Props* props, TArray<PathRecord>* collisionPoints, TArray<Vec2>* portalPoints) {
    ASSERT(props);
    ASSERT_MSG(collisionPoints, "collisionPoints");
    ASSERT_MSG(portalPoints, "portalPoints");
    collisionPoints->Add(props->collisionPoints.Ptr(), props->collisionPoints.Count());
    portalPoints->Add(props->portalPoints.Ptr(), props->portalPoints.Count());
}

// ---- Colours and callbacks on the model's blit texture

// The blit texture of slot 2, else of slot 1, refreshed; argument 1 for slot 2, 0 for slot 1.
static HGrTexture ColorTexture(HModel model, unsigned* argument) {
    for (unsigned slot = 2; slot >= 1; --slot) {
        HGrTexture texture = nullptr;
        ModelGetBlitTexture(model, slot, &texture, nullptr);
        if (texture) {
            ModelUpdateBlitTexture(model, slot);
            *argument = slot == 2 ? 1 : 0;
            return texture;
        }
    }
    return nullptr;
}

static void ApplyColor(Props* props, IProps::Prop* prop) {
    unsigned argument;
    HGrTexture texture = ColorTexture(prop->model, &argument);
    if (!texture)
        return;
    if (prop->colorIndex) {
        const float* v = props->colors[prop->colorIndex].values;
        GrTextureAdjustColor(texture, v[0], v[1], v[2], v[3], v[4]);
    }
    HandleClose(texture);
}

static void ApplyCallback(Props* props, IProps::Prop* prop) {
    unsigned argument;
    HGrTexture texture = ColorTexture(prop->model, &argument);
    if (!texture)
        return;
    if (prop->callbackIndex) {
        const PropsCallbackEntry& entry = props->callbacks[prop->callbackIndex];
        entry.callback(texture, entry.userValue, argument);
    }
    HandleClose(texture);
}

static uint32_t ColorHash(const float values[5]) {
    uint32_t hash = 0;
    for (unsigned i = 0; i < 5; ++i) {
        uint32_t bits;
        memcpy(&bits, &values[i], 4);
        hash ^= bits;
    }
    return hash;
}

void PropsSetColor(Props* props, unsigned propIndex, const float values[5]) {
    IProps::Prop* prop = PropAt(props, propIndex);
    if (!prop)
        return;
    const uint32_t hash = ColorHash(values);
    unsigned index = 0;
    for (unsigned i = 1; i < props->colors.Count() && !index; ++i)
        if (props->colors[i].hash == hash && !memcmp(props->colors[i].values, values, sizeof(float) * 5))
            index = i;
    if (!index) {
        PropsColorEntry entry = {hash, {}};
        memcpy(entry.values, values, sizeof(entry.values));
        index = props->colors.Add(entry);
    }
    if (index == prop->colorIndex)
        return;
    prop->colorIndex = (uint16_t)index;
    if (prop->model)
        ApplyColor(props, prop);
}

void PropsSetBlitCallback(Props* props, unsigned propIndex, PropsBlitCallback callback, void* userValue) {
    IProps::Prop* prop = PropAt(props, propIndex);
    if (!prop)
        return;
    unsigned index = 0;
    if (callback) {
        for (unsigned i = 1; i < props->callbacks.Count() && !index; ++i)
            if (props->callbacks[i].callback == callback)
                index = i;
        if (!index)
            index = props->callbacks.Add(PropsCallbackEntry{callback, userValue});
    }
    prop->callbackIndex = (uint16_t)index;
    if (prop->model)
        ApplyCallback(props, prop);
}

// ---- Display modes

static uint32_t DisplayMode(unsigned visMode, uint32_t flags) {
    switch (visMode) {
    case 0:
        return flags & PROPS_FLAG_NO_SURFACES ? 0 : 2;
    case 1:
        return flags & PROPS_FLAG_DISPLAY ? 0 : 1;
    case 2:
        return flags & (PROPS_FLAG_NO_SURFACES | PROPS_FLAG_DISPLAY) ? 0 : 3;
    case 3:
        return 9;
    case 4:
        return 10;
    case 5:
    case 6:
        return 0;
    }
    AssertFail("No valid case for switch variable 'props->visMode'", ASSERT_FILE, __LINE__);
    return 0;
}

void IPropsApplyVisMode(Props* props, IProps::Prop* prop) {
    prop->displayMode = DisplayMode(props->visMode, prop->flags);
    prop->materialMode = props->visMode == 5 ? PROPS_MATERIAL_MODE_VIS : 0;
    ModelSetDebugView(prop->model, prop->displayMode);
    // The material mode is the model system's own, one for every model.
    if (prop->materialMode)
        ModelSetMaterialMode((int)prop->materialMode);
}

void PropsCycleVisMode(Props* props) {
    ASSERT(props);
    if (props->visMode >= PROPS_VIS_MODES)
        AssertFail("No valid case for switch variable 'props->visMode'", ASSERT_FILE, __LINE__);
    // Vis mode 5 shows its own material mode; leaving it gives back the one it replaced (the
    // map's), rather than none.
    if (props->visMode == 4)
        props->materialModeBefore = ModelGetMaterialMode();
    if (props->visMode == 5)
        ModelSetMaterialMode(props->materialModeBefore);
    props->visMode = (props->visMode + 1) % PROPS_VIS_MODES;
    for (unsigned i = 0; i < props->propArray.Count(); ++i) {
        IProps::Prop* prop = props->propArray[i];
        if (prop && prop->model)
            IPropsApplyVisMode(props, prop);
    }
}

// ---- The prop's model

bool IPropsCreateModel(Props* props, IProps::Prop* prop) {
    ASSERT_MSG(prop->modelData, "prop->modelData");
    if (prop->model)
        return true;
    if (prop->modelFailed)
        return false;
    HGrTexture textures[MODEL_NUM_TEX_BLITIDS] = {};
    if (prop->textureName)
        textures[BLIT_SLOT_TEXTURE] = GrTextureCreateFromFile(prop->textureName->c_str(), 0);
    if ((prop->flags & PROPS_FLAG_CUBE_MAP) && MapGetCurrent())
        if (HGrTextureCube cube = MapGetNearestCubeMap(prop->position))
            textures[BLIT_SLOT_CUBE] = HandleDuplicate(cube);
    if (prop->flags & PROPS_FLAG_POST_PROC)
        if (HGrTexture post = PostProcGetTexture(POST_PROC_PROPS_TEXTURE))
            textures[BLIT_SLOT_POST] = HandleDuplicate(post);
    const uint32_t createFlags = prop->flags & PROPS_FLAG_MODEL_OPTION ? MODEL_CREATE_IMPOSTOR_OPTION : 0;
    HModel model = ModelCreate(prop->modelData->fileName.c_str(), prop->position, createFlags, textures);
    for (HGrTexture texture : textures)
        if (texture)
            HandleClose(texture);
    // A file that cannot be loaded would show the placeholder in the prop's place.
    if (model && !ModelIsBuilt(model)) {
        HandleClose(model);
        model = nullptr;
    }
    if (!model) {
        // Not drawn or picked from now on; said once.
        LogWrite(LOG_TYPE_ERROR, "Props: model '%S' of prop %u could not be made",
                  prop->modelData->fileName.c_str(), prop->propIndex);
        prop->modelFailed = true;
        return false;
    }
    prop->model = model;
    ModelPlaySequence(model, prop->sequenceId, prop->sequenceFlags);
    if (prop->callbackIndex)
        ApplyCallback(props, prop);
    else if (prop->colorIndex)
        ApplyColor(props, prop);
    if (prop->flags & (PROPS_FLAG_NO_IMPOSTOR | PROPS_FLAG_ALWAYS))
        ModelSetImpostorDistance(model, INFINITY);
    IPropsApplyVisMode(props, prop);

    PropModelData* data = prop->modelData;
    if (!(data->flags & PROPS_MODEL_BOUNDS_KNOWN)) {
        ModelGetBounds(model, 0, &data->radius, &data->top, &data->bottom);
        data->flags |= PROPS_MODEL_BOUNDS_KNOWN;
        if (ModelGetGeometryFlags(model) & 0x40)
            data->flags |= PROPS_MODEL_NEVER_FADES;
    }
    ModelSetPositionAndUp(model, prop->position, prop->forward, prop->up);
    if (prop->scale != 1)
        ModelSetScale(model, prop->scale);
    if (!(prop->flags & PROPS_FLAG_ALWAYS))
        PartitionUpdateCircle(&props->partition, prop, prop->position.x, prop->position.y,
                              data->radius * prop->scale);
    ModelSetCategory(model, PROPS_MODEL_CATEGORY);
    return true;
}

void PropsSetModelFile(Props* props, unsigned propIndex, const char16_t* fileName) {
    IProps::Prop* prop = PropAt(props, propIndex);
    ASSERT(fileName);
    if (!prop)
        return;
    prop->modelData = FindModelData(props, fileName);
    prop->modelFailed = false;
    if (prop->model) {
        HandleClose(prop->model);
        prop->model = nullptr;
    }
    prop->grCount = 0;
}

bool PropsQueryAltitude(const Props* props, unsigned propIndex, unsigned layer, const Vec3& point, float radius,
                        float* altitude) {
    ASSERT_MSG(altitude, "altitude");
    const IProps::Prop* prop = PropAt(props, propIndex);
    *altitude = 0;
    if (!prop || !prop->model)
        return false;
    // The path maps count a prop's layers from 0, its model from 1.
    return ModelQueryHeight(prop->model, point, layer + 1, radius, altitude);
}

void PropsUpdateBlitTexture(Props* props, unsigned propIndex, unsigned blitSlot) {
    IProps::Prop* prop = PropAt(props, propIndex);
    if (prop && prop->model)
        ModelUpdateBlitTexture(prop->model, blitSlot);
}

void PropsPlaySequence(Props* props, unsigned propIndex, uint32_t sequenceId, uint32_t flags) {
    IProps::Prop* prop = PropAt(props, propIndex);
    if (!prop)
        return;
    prop->sequenceId = sequenceId;
    prop->sequenceFlags = flags;
    if (prop->model)
        ModelPlaySequence(prop->model, sequenceId, flags);
}
