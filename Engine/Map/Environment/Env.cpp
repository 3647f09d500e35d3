#include "Engine/Map/Environment/Env.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/HashDword.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Str.h"
#include "Base/Rtl/StrHashKey.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Map/Environment/EnvFireworks.h"
#include "Engine/Map/MapWater.h"
#include "Engine/Services/PostProc/PostProc.h"

#include <atomic>
#include <float.h>
#include <math.h>
#include <string.h>

constexpr float ENV_PI = 3.14159265358979f;

const EnvSettings ENV_DEFAULT = {
    0,
    0,
    0,
    0,
    0xFFFFFFFF,
    {1.0f, 0, 1600.0f, 4.0f, 0.5f, nullptr},
    {0, 1.0f, 0, {255, 255, 255}},
    {{128, 128, 96}, 5000.0f, 15000.0f, -1000.0f, -1000.0f},
    {{255, 200, 200}, 0.7f, {128, 255, 255}, 0.8f, 0.785398f},
    nullptr,
    {1.0f, 0, 0, nullptr, nullptr, nullptr, 0, 0, 0, nullptr},
    {1, 7, 0, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0, 0.5f, 0xC080B0D0, 0x60808080, nullptr, nullptr},
    {0, 0, 0, 0},
};

static float s_hazeScale = 1.0f;

// ---- the name pool ----

namespace {

struct EnvName : THashKeyStrI {
    std::atomic<int32_t> refs{0};
    THashLink hashLink;
    char16_t* text;
};

THash<EnvName, THashKeyStrI>& Names() {
    static THash<EnvName, THashKeyStrI> names(&EnvName::hashLink);
    return names;
}

const char16_t* AcquireName(const char16_t* name) {
    if (!name)
        return nullptr;
    EnvName* entry = Names().Find(THashKeyStrI(name));
    if (!entry) {
        size_t length = StrLen(name);
        entry = new EnvName;
        entry->text = new char16_t[length + 1];
        memcpy(entry->text, name, (length + 1) * sizeof(char16_t));
        entry->m_str = entry->text;
        Names().Add(entry);
    }
    entry->refs.fetch_add(1, std::memory_order_relaxed);
    return entry->text;
}

void ReleaseName(const char16_t* name) {
    if (!name)
        return;
    EnvName* entry = Names().Find(THashKeyStrI(name));
    ASSERT_AT(entry, "obj");
    int32_t previous = entry->refs.fetch_sub(1, std::memory_order_acq_rel);
    ASSERT_AT(previous > 0, "prevCount");
    if (previous == 1) {
        Names().Unlink(entry);
        delete[] entry->text;
        delete entry;
    }
}

// The order in which a record's names are taken and given back.
template <class F>
void ForEachName(EnvSettings* s, F f) {
    f(&s->water.patternTexture);
    f(&s->water.perturbationTexture);
    f(&s->cloud.texture);
    f(&s->extraName);
    f(&s->sky.sunTexture);
    f(&s->sky.skyTexture);
    f(&s->sky.cloudTexture);
    f(&s->sky.hazeTexture);
}

} // namespace

void EnvAcquireNames(EnvSettings* s) {
    ForEachName(s, [](const char16_t** name) { *name = AcquireName(*name); });
}

void EnvReleaseNames(EnvSettings* s) {
    ForEachName(s, [](const char16_t** name) {
        ReleaseName(*name);
        *name = nullptr;
    });
}

void EnvReleaseName(const char16_t* name) {
    ReleaseName(name);
}

unsigned EnvNameCount() {
    unsigned count = 0;
    for (EnvName* entry = Names().Head(); entry; entry = Names().Next(entry))
        ++count;
    return count;
}

int EnvNameRefs(const char16_t* name) {
    EnvName* entry = Names().Find(THashKeyStrI(name));
    return entry ? entry->refs.load(std::memory_order_relaxed) : 0;
}

// ---- the chunk ----

namespace {

constexpr uint32_t ENV_MAGIC = 0x92991030;
constexpr uint32_t ENV_VERSION = 16;
constexpr uint16_t ENV_NO_INDEX = 0xFFFF;

enum : unsigned {
    TABLE_CLOUD,
    TABLE_POST,
    TABLE_HAZE,
    TABLE_LIGHT,
    TABLE_NAME,
    TABLE_SKY,
    TABLE_WATER,
    TABLE_WIND,
    TABLE_COUNT,
};

constexpr unsigned TAG_GLOBAL = 8;
constexpr unsigned TAG_LOCAL = 9;
constexpr unsigned TAG_TAGS = 11;
constexpr unsigned TAG_POLYGONS = 12;
constexpr unsigned TAG_END = 255;

constexpr unsigned GLOBAL_BYTES = 17;
constexpr unsigned LOCAL_BYTES = 32;
constexpr unsigned TAG_ENTRY_BYTES = 5;
constexpr unsigned POINT_BYTES = 8;

const unsigned ELEMENT_BYTES[TABLE_COUNT] = {10, 6, 19, 8, 2, 15, 57, 4};

struct Table {
    const uint8_t* elements;
    unsigned count;
    unsigned elementBytes;
};

uint16_t U16(const uint8_t* p) {
    return (uint16_t)(p[0] | p[1] << 8);
}

uint32_t U32(const uint8_t* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

float F32(const uint8_t* p) {
    uint32_t bits = U32(p);
    float value;
    memcpy(&value, &bits, sizeof(value));
    return value;
}

float Fraction(uint8_t byte) {
    return byte / 256.0f;
}

float Angle(uint8_t byte) {
    return byte * 2 * ENV_PI / 256;
}

EnvColor Color(const uint8_t* p) {
    return {p[0], p[1], p[2]};
}

// The chunk's bytes with a cursor; every read stays inside them.
struct Reader {
    const uint8_t* data;
    uint32_t bytes;
    uint32_t cursor;

    bool Has(uint64_t count) const { return cursor + count <= bytes; }
    // The tag byte, passed whether or not it matches.
    bool Tag(unsigned tag) {
        if (!Has(1))
            return false;
        return data[cursor++] == tag;
    }
    bool Count(unsigned* count) {
        if (!Has(2))
            return false;
        *count = U16(data + cursor);
        cursor += 2;
        return true;
    }
    const uint8_t* Take(uint64_t count) {
        if (!Has(count))
            return nullptr;
        const uint8_t* p = data + cursor;
        cursor += (uint32_t)count;
        return p;
    }
};

struct Import {
    Reader reader;
    TArray<const char16_t*> names{64};
    Table tables[TABLE_COUNT];
    unsigned skyBytes;
    Environment* environment;
};

bool Name(const Import& im, const uint8_t* p, const char16_t** name) {
    uint16_t index = U16(p);
    if (index == ENV_NO_INDEX) {
        *name = nullptr;
        return true;
    }
    if (index >= im.names.Count()) {
        LogWrite(LOG_TYPE_ERROR, "Environment: name index %u beyond %u names.", index, im.names.Count());
        return false;
    }
    *name = im.names[index];
    return true;
}

bool DecodeCloud(const Import& im, const uint8_t* e, EnvCloudGroup* c) {
    c->opacity = Fraction(e[0]);
    c->terrainFade = Fraction(e[1]);
    c->height = (float)U32(e + 2);
    c->scale = e[6] * 15.0f / 256 + 1;
    c->speed = Fraction(e[7]);
    return Name(im, e + 8, &c->texture);
}

void DecodePost(const uint8_t* e, EnvPost* p) {
    p->level = Fraction(e[0]);
    p->tintAmount = Fraction(e[1]);
    p->tintLevel = Fraction(e[2]);
    p->tintColor = Color(e + 3);
}

void DecodeHaze(const uint8_t* e, EnvHaze* h) {
    h->color = Color(e);
    h->start = (float)U32(e + 3);
    h->end = (float)U32(e + 7);
    h->heightLow = (float)(int32_t)U32(e + 11);
    h->heightHigh = (float)(int32_t)U32(e + 15);
}

void DecodeLight(const uint8_t* e, EnvLightGroup* l) {
    l->secondaryColor = Color(e);
    l->secondaryIntensity = Fraction(e[3]);
    l->color = Color(e + 4);
    l->intensity = Fraction(e[7]);
}

bool DecodeSky(const Import& im, const uint8_t* e, EnvSkyGroup* s) {
    s->hazeDomeSize = Fraction(e[0]);
    if (!Name(im, e + 1, &s->skyTexture) || !Name(im, e + 3, &s->cloudTexture) ||
        !Name(im, e + 5, &s->hazeTexture) || !Name(im, e + 7, &s->sunTexture))
        return false;
    s->hazeRange = Fraction(e[9]);
    s->cloudSpeed1 = U16(e + 10) / 32768.0f - 1;
    s->cloudSpeed2 = U16(e + 12) / 32768.0f - 1;
    s->sunSize = Fraction(e[14]);
    s->hazeBias = im.skyBytes > 15 ? Fraction(e[15]) : 0;
    return true;
}

bool DecodeWater(const Import& im, const uint8_t* e, EnvWater* w) {
    if (e[0] > 3) {
        LogWrite(LOG_TYPE_ERROR, "Environment: water mode %u.", e[0]);
        return false;
    }
    w->mode = e[0];
    w->waterFlags = e[1] & 7;
    float* floats[] = {&w->altitude,         &w->waveAmplitude,    &w->waveTextureScale, &w->perturbationStrength,
                       &w->waveTextureSpeed, &w->patternScale,     &w->patternSpeed,     &w->fresnel,
                       &w->specularStrength, &w->specularSize};
    for (unsigned i = 0; i < 10; ++i)
        *floats[i] = F32(e + 5 + 4 * i);
    w->absorptionColor = U32(e + 45);
    w->patternColor = U32(e + 49);
    return Name(im, e + 53, &w->patternTexture) && Name(im, e + 55, &w->perturbationTexture);
}

void DecodeWind(const uint8_t* e, EnvWind* w) {
    w->azimuth = Angle(e[0]);
    w->elevation = Angle(e[1]);
    if (w->elevation > ENV_PI / 2)
        w->elevation -= 2 * ENV_PI;
    w->strength = Fraction(e[2]);
    w->speed = e[3] * 1000.0f / 256;
}

// The eight groups an environment's indices select, over s; the names are not yet acquired.
bool DecodeGroups(const Import& im, const uint8_t* indices, EnvSettings* s) {
    static const uint32_t BITS[TABLE_COUNT] = {ENV_GROUP_CLOUD, ENV_GROUP_POST,  ENV_GROUP_HAZE,  ENV_GROUP_LIGHT,
                                               ENV_GROUP_EXTRA_NAME, ENV_GROUP_SKY, ENV_GROUP_WATER, ENV_GROUP_WIND};
    const uint8_t* e[TABLE_COUNT];
    uint32_t flags = 0;
    for (unsigned t = 0; t < TABLE_COUNT; ++t) {
        unsigned index = U16(indices + 2 * t);
        const Table& table = im.tables[t];
        if (index >= table.count) {
            LogWrite(LOG_TYPE_ERROR, "Environment: group %u index %u beyond %u.", t, index, table.count);
            return false;
        }
        e[t] = table.elements + (size_t)index * table.elementBytes;
        if (index)
            flags |= BITS[t];
    }
    DecodePost(e[TABLE_POST], &s->post);
    DecodeHaze(e[TABLE_HAZE], &s->haze);
    DecodeLight(e[TABLE_LIGHT], &s->light);
    DecodeWind(e[TABLE_WIND], &s->wind);
    s->flags = flags;
    return DecodeCloud(im, e[TABLE_CLOUD], &s->cloud) && Name(im, e[TABLE_NAME], &s->extraName) &&
           DecodeSky(im, e[TABLE_SKY], &s->sky) && DecodeWater(im, e[TABLE_WATER], &s->water);
}

bool ReadTable(Import* im, unsigned tag, unsigned elementBytes) {
    Reader& r = im->reader;
    Table& table = im->tables[tag];
    table.elementBytes = elementBytes;
    if (!r.Tag(tag) || !r.Count(&table.count))
        return false;
    table.elements = r.Take((uint64_t)table.count * elementBytes);
    return table.elements != nullptr;
}

bool ReadGlobal(Import* im) {
    Reader& r = im->reader;
    const uint8_t* e;
    if (!r.Tag(TAG_GLOBAL) || !(e = r.Take(GLOBAL_BYTES)))
        return false;
    EnvRecord& global = im->environment->envGlobal;
    EnvReleaseNames(&global);
    // Decoded aside, so that a failure leaves the record holding only pooled names.
    EnvSettings settings = global;
    settings.light.angle = Angle(e[16]);
    if (!DecodeGroups(*im, e, &settings))
        return false;
    static_cast<EnvSettings&>(global) = settings;
    EnvAcquireNames(&global);
    global.flags = 0xFFFFFFFF;
    return true;
}

bool ReadLocals(Import* im) {
    Reader& r = im->reader;
    unsigned count;
    if (!r.Tag(TAG_LOCAL) || !r.Count(&count) || !r.Has((uint64_t)count * LOCAL_BYTES))
        return false;
    Environment* env = im->environment;
    env->envArray.SetCapacity(env->envArray.Count() + count);
    for (unsigned i = 0; i < count; ++i) {
        const uint8_t* e = r.Take(LOCAL_BYTES);
        EnvRecord* record = new EnvRecord;
        static_cast<EnvSettings&>(*record) = env->envGlobal;
        record->x = (float)(int32_t)U32(e + 16);
        record->y = (float)(int32_t)U32(e + 20);
        float inner = (float)U32(e + 24);
        float outer = (float)U32(e + 28);
        record->innerRadiusSq = inner * inner;
        record->outerRadiusSq = outer * outer;
        if (!DecodeGroups(*im, e, record)) {
            delete record;
            return false;
        }
        EnvAcquireNames(record);
        env->envArray.Add(record);
    }
    return true;
}

bool EnvIndex(const Environment* env, uint16_t index, const char* what) {
    if (index < env->envArray.Count())
        return true;
    LogWrite(LOG_TYPE_ERROR, "Environment: %s names environment %u of %u.", what, index, env->envArray.Count());
    return false;
}

bool ReadTags(Import* im) {
    Reader& r = im->reader;
    unsigned count;
    if (!r.Tag(TAG_TAGS) || !r.Count(&count) || !r.Has((uint64_t)count * TAG_ENTRY_BYTES))
        return false;
    Environment* env = im->environment;
    for (unsigned i = 0; i < count; ++i) {
        const uint8_t* e = r.Take(TAG_ENTRY_BYTES);
        uint16_t index = U16(e + 2);
        if (index != ENV_NO_INDEX && !EnvIndex(env, index, "a tag"))
            return false;
        EnvTag* tag = new EnvTag;
        tag->m_value = U16(e);
        tag->envIndex = index == ENV_NO_INDEX ? -1 : index;
        tag->tagFlags = e[4] & ENV_TAG_FADE_ONLY;
        env->tags.Add(tag, HashComputeDword(tag->m_value));
        (index == ENV_NO_INDEX ? &env->envGlobal : env->envArray[index])->tag = tag;
    }
    return true;
}

// A polygon's centre is the mean of its points, its outer radius that of the farthest one.
void MeasurePolygon(EnvRecord* record) {
    const TArray<Vec2>& points = record->polygon;
    float sumX = 0, sumY = 0;
    for (unsigned k = 0; k < points.Count(); ++k) {
        sumX += points[k].x;
        sumY += points[k].y;
    }
    record->x = sumX / points.Count();
    record->y = sumY / points.Count();
    float farthest = 0;
    for (unsigned k = 0; k < points.Count(); ++k) {
        float dx = points[k].x - record->x, dy = points[k].y - record->y;
        farthest = fmaxf(farthest, dx * dx + dy * dy);
    }
    record->outerRadiusSq = farthest;
}

bool ReadPolygons(Import* im) {
    Reader& r = im->reader;
    if (!r.Has(1) || r.data[r.cursor] != TAG_POLYGONS)
        return true;
    ++r.cursor;
    unsigned count;
    if (!r.Count(&count))
        return false;
    Environment* env = im->environment;
    for (unsigned i = 0; i < count; ++i) {
        const uint8_t* head = r.Take(3);
        if (!head)
            return false;
        unsigned n = head[0];
        uint16_t index = U16(head + 1);
        if (!n) {
            LogWrite(LOG_TYPE_ERROR, "Environment: a polygon without points.");
            return false;
        }
        const uint8_t* points = r.Take((uint64_t)n * POINT_BYTES);
        if (!points || !EnvIndex(env, index, "a polygon"))
            return false;
        EnvRecord* record = env->envArray[index];
        for (unsigned k = 0; k < n; ++k) {
            Vec2 p = {F32(points + k * POINT_BYTES), F32(points + k * POINT_BYTES + 4)};
            // The partition places records by the reach measured from these.
            if (!isfinite(p.x) || !isfinite(p.y)) {
                LogWrite(LOG_TYPE_ERROR, "Environment: a polygon point that is no number.");
                return false;
            }
            record->polygon.Add(p);
        }
    }
    // Centres and reaches once all points are in: a record may gather several polygons, and
    // measuring after each would grow with the square of its points.
    for (unsigned i = 0; i < env->envArray.Count(); ++i)
        if (env->envArray[i]->polygon.Count())
            MeasurePolygon(env->envArray[i]);
    return true;
}

bool ReadRecords(Import* im) {
    for (unsigned t = 0; t < TABLE_COUNT; ++t) {
        unsigned bytes = t == TABLE_SKY ? im->skyBytes : ELEMENT_BYTES[t];
        if (!ReadTable(im, t, bytes))
            return false;
    }
    return ReadGlobal(im) && ReadLocals(im) && ReadTags(im) && ReadPolygons(im) && im->reader.Tag(TAG_END);
}

void SplitNames(const char16_t* list, TArray<const char16_t*>* names) {
    for (const char16_t* name = list; name && *name; name += StrLen(name) + 1)
        names->Add(name);
}

void FreeContents(Environment* env) {
    while (EnvTag* tag = env->tags.Head()) {
        env->tags.Unlink(tag);
        delete tag;
    }
    PartitionClear(&env->partition);
    EnvReleaseNames(&env->envGlobal);
    for (unsigned i = 0; i < env->envArray.Count(); ++i) {
        EnvReleaseNames(env->envArray[i]);
        delete env->envArray[i];
    }
    env->envArray.Clear();
}

Environment* Construct() {
    Environment* env = new Environment;
    static_cast<EnvSettings&>(env->envGlobal) = ENV_DEFAULT;
    PartitionInit(&env->partition, &EnvRecord::partition);
    return env;
}

void SetUp(Environment* env, const MapParams* params, Terrain* terrain, MapWater* water) {
    env->terrain = terrain;
    env->water = water;
    env->reflectionWanted = 0;
    env->hazeScaleInUse = s_hazeScale;
    env->windDirection = {1, 0, 0};
    env->current = env->envGlobal;
    EnvLightCreate(&env->lights, params, env->envGlobal.light);
    env->cloudShadows.environment = env;
    env->sky.env = env;
    env->sky.farDist = ENV_FAR_DISTANCE;
    if (params) {
        float rect[4] = {params->left, params->top, params->right, params->bottom};
        memcpy(env->cloudShadows.mapRect, rect, sizeof rect);
    }
    if (terrain)
        EnvCloudBuildAlphaMaps(&env->cloudShadows, terrain);
    // Without a map rectangle the locals are kept but found by no update.
    if (params)
        PartitionCreate(&env->partition, {params->left, params->top, params->right, params->bottom}, 16);
    for (unsigned i = 0; i < env->envArray.Count(); ++i) {
        EnvRecord* record = env->envArray[i];
        record->index = (int32_t)i;
        if (params)
            PartitionUpdateCircle(&env->partition, record, record->x, record->y, sqrtf(record->outerRadiusSq));
    }
    if (water) {
        if (env->envGlobal.water.patternTexture)
            MapWaterSetPatternTexture(water, env->envGlobal.water.patternTexture);
        if (env->envGlobal.water.perturbationTexture)
            MapWaterSetPerturbationTexture(water, env->envGlobal.water.perturbationTexture);
    }
    if (!GrDeviceExists())
        return;
    const EnvHaze& haze = env->envGlobal.haze;
    uint32_t color = haze.color.b | haze.color.g << 8 | haze.color.r << 16 | 0xFF000000u;
    GrDeviceSetHaze(nullptr, color, haze.start, haze.end * env->hazeScaleInUse);
    GrDeviceSetHazeHeight(nullptr, -haze.heightLow, -haze.heightHigh);
}

} // namespace

Environment* EnvImport(uint32_t bytes, const void* data, const char16_t* dependencies) {
    Import im{};
    im.reader = {(const uint8_t*)data, data ? bytes : 0, 0};
    SplitNames(dependencies, &im.names);
    const uint8_t* header = im.reader.Take(8);
    if (!header || U32(header) != ENV_MAGIC || (U32(header + 4) & 0xFFFF) != ENV_VERSION) {
        LogWrite(LOG_TYPE_ERROR, "Environment: not an environment chunk of a known version.");
        return nullptr;
    }
    im.skyBytes = U32(header + 4) >> 16 ? 16 : 15;
    im.environment = Construct();
    if (ReadRecords(&im))
        return im.environment;
    LogWrite(LOG_TYPE_ERROR, "Environment: malformed chunk at byte %u.", im.reader.cursor);
    FreeContents(im.environment);
    delete im.environment;
    return nullptr;
}

Environment* EnvCreateEmpty(const MapParams* params) {
    Environment* env = Construct();
    SetUp(env, params, nullptr, nullptr);
    return env;
}

Environment* EnvLoad(const MapParams* params, uint32_t bytes, const void* data, const char16_t* dependencies,
                     Terrain* terrain, MapWater* water) {
    Environment* env = bytes ? EnvImport(bytes, data, dependencies) : Construct();
    if (!env) {
        LogWrite(LOG_TYPE_ERROR, "Environment: Failed to import data.");
        return nullptr;
    }
    SetUp(env, params, terrain, water);
    return env;
}

void EnvDestroy(Environment* environment) {
    if (!environment)
        return;
    EnvFireworksEnd(environment);
    FreeContents(environment);
    EnvCloudDestroy(&environment->cloudShadows);
    EnvSkyDestroy(&environment->sky);
    EnvLightDestroy(&environment->lights);
    delete environment;
    if (!GrDeviceExists())
        return;
    GrDeviceSetHaze(nullptr, 0, 0, 0);
    GrDeviceSetHazeHeight(nullptr, 0, 0);
    PostProcResetEffects();
}

EnvTag* EnvFindTag(const Environment* environment, uint32_t id) {
    return HashFindDword(&environment->tags, id);
}

// ---- queries ----

float EnvGetWaterAltitude(const Environment* environment) {
    return environment->current.water.altitude;
}

static uint32_t ColorWord(EnvColor c) {
    return c.b | c.g << 8 | c.r << 16;
}

void EnvGetLightColors(const Environment* environment, unsigned which, EnvLightColors* colors) {
    const EnvLightGroup& l = which ? environment->envGlobal.light : environment->current.light;
    *colors = {ColorWord(l.secondaryColor), l.secondaryIntensity, ColorWord(l.color), l.intensity, l.angle};
}

void EnvGetSunDirection(const Environment* environment, Vec3* direction) {
    *direction = EnvLightGetSunDirection(&environment->lights);
}

HGrLightZone EnvGetLightZone(const Environment* environment, unsigned zone) {
    return EnvLightGetZone(&environment->lights, zone);
}

float EnvGetFarHazeDistance(const Environment* environment) {
    float s = environment->hazeScaleInUse, e = environment->current.haze.end;
    return s > 1 ? e * (s + 0.5f) : s * e;
}

void EnvSetHazeScale(float scale) {
    s_hazeScale = fmaxf(scale, 0.1f);
}

float EnvGetHazeScale() {
    return s_hazeScale;
}

float EnvGetWindSpeedFactor(const Environment* environment) {
    return environment->current.wind.speed / 800;
}

bool EnvGetReflectionWanted(const Environment* environment) {
    return environment->reflectionWanted != 0;
}

uint32_t EnvGetWaterMode(const Environment* environment) {
    return environment->current.water.mode;
}

uint32_t EnvGetWaterFlags(const Environment* environment) {
    return environment->current.water.waterFlags;
}

uint32_t EnvGetClearColor(const Environment* environment) {
    return ColorWord(environment->current.haze.color) | 0xFF000000u;
}

void EnvRender(Environment* environment, const Vec3& eye, TArray<HandleRec*>* models) {
    EnvCloudRender(&environment->cloudShadows, eye, models);
    const EnvColor& haze = environment->current.haze.color;
    EnvSkyRender(&environment->sky, environment->current.sky, haze.b | haze.g << 8 | (uint32_t)haze.r << 16, models);
    if (environment->fireworks)
        EnvFireworkShowRender(environment->fireworks, models);
}
