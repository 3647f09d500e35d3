#include "Engine/Map/Environment/EnvFireworks.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Math.h"
#include "Base/Rtl/Random.h"
#include "Engine/Gr/GrCloud.h"
#include "Engine/Gr/GrDynaset.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrStage.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Map/Environment/Env.h"
#include "Engine/Sound/SndMain.h"

#include <math.h>

namespace {

constexpr float PI = 3.14159265f;
// The radius of the sphere the rockets burst on, inside the sky dome.
constexpr float SKY_RADIUS = 14036;
constexpr float LIGHT_SCALE = 2.0f;

constexpr float FLASH_START_SIZE = 250, FLASH_END_SIZE = 5000, FLASH_LIFE = 0.6f;
constexpr float TRAIL_START_SIZE = 100, TRAIL_END_SIZE = 2000, TRAIL_LIFE = 2.0f, TRAILS_PER_FLIGHT = 40;
constexpr float FLIGHT_TIME = 1.0f;
constexpr unsigned SPHERE_COUNT = 100;
constexpr float BURST_LIFE = 2.0f;
constexpr float SPHERE_START_SIZE = 100, SPHERE_END_SIZE = 1000, SPHERE_SPEED = 2000;
constexpr unsigned RING_COUNT = 60;
constexpr float RING_START_SIZE = 100, RING_END_SIZE = 500, RING_MIN_SPEED = 1200, RING_MAX_SPEED = 2500;

// Burst colours as B, G, R words with full alpha: the first palette, then the second.
constexpr uint32_t Bgr(uint32_t b, uint32_t g, uint32_t r) {
    return b | g << 8 | r << 16 | 0xFF000000u;
}
const uint32_t PALETTES[2][6] = {
    {Bgr(255, 247, 16), Bgr(233, 150, 0), Bgr(255, 211, 0), Bgr(0, 69, 238), Bgr(0, 41, 200), Bgr(0, 158, 247)},
    {Bgr(90, 135, 33), Bgr(230, 255, 7), Bgr(63, 200, 76), Bgr(6, 137, 41), Bgr(131, 185, 44), Bgr(144, 105, 163)},
};
constexpr uint32_t WHITE = 0xFFFFFFFFu;
constexpr uint32_t TRAIL_COLOR = 0x30FFFFFFu;

constexpr uint32_t ROW_TEXOPS[ENV_FIREWORK_ROWS] = {GR_TEXOP_ADD_WEIGHTED, GR_TEXOP_ADD_WEIGHTED, GR_TEXOP_BLEND,
                                                    GR_TEXOP_ADD_WEIGHTED};
constexpr uint32_t ROW_LAYER_WORD = 0x1E2;
constexpr uint32_t ROW_MATERIAL_FLAGS = 0x1C0;
constexpr unsigned FLASH_ROW = 0, SPHERE_ROW = 1, TRAIL_ROW = 2;

uint32_t s_fireworkCount = 0;

void AddParticle(EnvFireworkShow* show, unsigned row, EnvFireworkParticle p, bool wantsLight) {
    TArray<EnvFireworkParticle>& particles = show->rows[row];
    if (particles.Count() >= ENV_FIREWORK_MAX_ROW_PARTICLES)
        return;
    p.ownsLight = 0;
    if (wantsLight && !show->lightTaken) {
        show->lightTaken = 1;
        p.ownsLight = 1;
    }
    particles.Add(p);
}

EnvFireworkParticle Particle(const Vec3& position, const Vec3& velocity, float life, float startSize, float endSize,
                             uint32_t color, float fadeIn, float hold) {
    EnvFireworkParticle p{};
    p.position = position;
    p.velocity = velocity;
    p.life = life;
    p.startSize = startSize;
    p.endSize = endSize;
    p.color = color;
    p.fadeIn = fadeIn;
    p.hold = hold;
    return p;
}

Vec3 RandomSkyPoint() {
    float az = RandomFloatRange(-PI, 0);
    float el = RandomFloatRange(PI / 16, 2 * PI / 5);
    return {cosf(az) * SKY_RADIUS, sinf(az) * SKY_RADIUS, -sinf(el) * SKY_RADIUS};
}

float RandUnit() {
    return (float)RandomRand() * 2 / (float)RANDOM_RAND_MAX - 1;
}

Vec3 RandomDirection() {
    Vec3 d;
    d.z = RandUnit();
    d.y = RandUnit();
    d.x = RandUnit();
    if (d.x * d.x + d.y * d.y + d.z * d.z < 0.01f)
        return {0, 0, -1};
    return d;
}

Vec3 Scale(const Vec3& v, float s) {
    return {v.x * s, v.y * s, v.z * s};
}

Vec3 Add(const Vec3& a, const Vec3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

Vec3 Sub(const Vec3& a, const Vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

float Dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

uint32_t BurstColor(const EnvFireworkShow* show) {
    return PALETTES[show->palette ? 1 : 0][RandomRand() % 6];
}

class Flash : public EnvFirework {
public:
    using EnvFirework::EnvFirework;
    uint32_t Update(float) override {
        AddParticle(show, FLASH_ROW,
                    Particle(RandomSkyPoint(), {}, FLASH_LIFE, FLASH_START_SIZE, FLASH_END_SIZE, WHITE, 0.1f, 0), true);
        return 0;
    }
};

// A rocket climbs from the ground under its burst point, trailing smoke, and bursts there.
class Rocket : public EnvFirework {
public:
    explicit Rocket(EnvFireworkShow* show) : EnvFirework(show) {
        end = RandomSkyPoint();
        start = {end.x, end.y, 0};
    }
    uint32_t Update(float seconds) override {
        flightTime += seconds;
        Vec3 position = Add(start, Scale(Sub(end, start), fminf(flightTime / FLIGHT_TIME, 1)));
        trailTimer += seconds;
        if (trailTimer > FLIGHT_TIME / TRAILS_PER_FLIGHT) {
            trailTimer = 0;
            AddParticle(show, TRAIL_ROW,
                        Particle(position, {}, TRAIL_LIFE, TRAIL_START_SIZE, TRAIL_END_SIZE, TRAIL_COLOR, 0.1f, 0.4f),
                        false);
        }
        if (flightTime > FLIGHT_TIME)
            Burst();
        return flightTime < FLIGHT_TIME;
    }
    virtual void Burst() = 0;

    Vec3 start, end;
    float flightTime = 0, trailTimer = 0;
};

class Ring : public Rocket {
public:
    using Rocket::Rocket;
    // A flash, then sparks flying out in the plane across a random axis, and an invisible
    // particle last that lights the scene in the burst's colour.
    void Burst() override {
        float r1 = RandomFloat();
        float speed = RING_MIN_SPEED + r1 * (RING_MAX_SPEED - RING_MIN_SPEED);
        Vec3 axis = MathNormalize3(RandomDirection());
        float fadeIn = RandomFloatRange(0.05f, 0.15f);
        float hold = RandomFloatRange(0, 0.6f);
        AddParticle(show, FLASH_ROW,
                    Particle(end, {}, FLASH_LIFE, FLASH_START_SIZE, FLASH_END_SIZE * (0.8f + 0.7f * r1), WHITE, fadeIn,
                             hold),
                    false);
        uint32_t color = BurstColor(show);
        for (unsigned i = 0; i < RING_COUNT; ++i) {
            Vec3 d = MathNormalize3(RandomDirection());
            float dot = Dot(d, axis);
            if (dot >= 0.95f) {
                d = MathNormalize3(RandomDirection());
                dot = Dot(d, axis);
            }
            if (i + 1 == RING_COUNT) {
                AddParticle(show, FLASH_ROW, Particle(end, {}, BURST_LIFE, 0, 0, color, 0.1f, 0.3f), true);
                break;
            }
            Vec3 velocity = Scale(MathNormalize3(Sub(d, Scale(axis, dot))), speed);
            AddParticle(show, FLASH_ROW,
                        Particle(end, velocity, BURST_LIFE, RING_START_SIZE, RING_END_SIZE, color, 0.1f, 0.3f), false);
        }
    }
};

class Sphere : public Rocket {
public:
    using Rocket::Rocket;
    void Burst() override {
        uint32_t color = BurstColor(show);
        for (unsigned i = 0; i + 1 < SPHERE_COUNT; ++i) {
            Vec3 velocity = Scale(MathNormalize3(RandomDirection()), SPHERE_SPEED);
            AddParticle(show, SPHERE_ROW,
                        Particle(end, velocity, BURST_LIFE, SPHERE_START_SIZE, SPHERE_END_SIZE, color, 0.1f, 0.3f),
                        false);
        }
        AddParticle(show, SPHERE_ROW, Particle(end, {}, BURST_LIFE, 0, 0, color, 0.1f, 0.3f), true);
    }
};

struct Kind {
    float f0, f1;
    EnvFirework* (*create)(EnvFireworkShow* show);
};
template <class T>
EnvFirework* Create(EnvFireworkShow* show) {
    return new T(show);
}
const Kind KINDS[ENV_FIREWORK_KINDS] = {{5.0f, 1.0f, Create<Flash>}, {3.0f, 0.25f, Create<Ring>},
                                        {3.0f, 0.5f, Create<Sphere>}};

const uint8_t BLACK[3] = {0, 0, 0};

void DarkenLight(EnvFireworkShow* show) {
    GrLightSetColor(show->light, BLACK, 0);
}

EnvFireworkShow* CreateShow(const char16_t* const textures[ENV_FIREWORK_ROWS], const char16_t* soundName,
                            uint32_t palette) {
    EnvFireworkShow* show = new EnvFireworkShow;
    show->palette = palette;
    show->light = GrLightCreate(GR_LIGHT_DIRECTIONAL, BLACK, 0);
    GrLightSetDirection(show->light, {0, 0, 1}, 0);
    HandleRec* materials[ENV_FIREWORK_ROWS];
    for (unsigned i = 0; i < ENV_FIREWORK_ROWS; ++i) {
        show->batches[i] = GrDynasetCreate(CloudVertex::Fvf);
        HandleRec* texture = GrTextureCreateFromFile(textures[i], 0);
        materials[i] = GrMaterialCreate(1, &texture, &ROW_TEXOPS[i], &ROW_LAYER_WORD, nullptr, nullptr,
                                        ROW_MATERIAL_FLAGS, i == TRAIL_ROW ? 9 : 10);
        HandleClose(texture);
    }
    show->model = GrModelCreate(ENV_FIREWORK_ROWS, show->batches, materials, nullptr, nullptr);
    ASSERT(show->model);
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrModelSetTransform(show->model, 0);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    for (HandleRec* material : materials)
        HandleClose(material);
    if (soundName)
        show->sound = SndPlay(soundName, 1);
    return show;
}

void DestroyShow(EnvFireworkShow* show) {
    while (EnvFirework* firework = show->fireworks.Head())
        delete firework;
    HandleClose(show->model);
    for (HandleRec* batch : show->batches)
        HandleClose(batch);
    HandleClose(show->light);
    HandleCloseOptional(show->sound);
    delete show;
}

void MoveRow(EnvFireworkShow* show, TArray<EnvFireworkParticle>* row, float seconds) {
    for (unsigned i = row->Count(); i-- > 0;) {
        EnvFireworkParticle& p = (*row)[i];
        p.age += seconds;
        if (p.life < p.age) {
            if (p.ownsLight) {
                show->lightTaken = 0;
                DarkenLight(show);
            }
            row->DeleteUnordered(i);
            continue;
        }
        float d = seconds;
        p.position = Add(p.position, Scale(Add(p.velocity, Scale(p.acceleration, 0.5f * d)), d));
        p.velocity = Add(p.velocity, Scale(p.acceleration, d));
    }
}

void Grow(Vec3* lo, Vec3* hi, const Vec3& p) {
    lo->x = fminf(lo->x, p.x);
    lo->y = fminf(lo->y, p.y);
    lo->z = fminf(lo->z, p.z);
    hi->x = fmaxf(hi->x, p.x);
    hi->y = fmaxf(hi->y, p.y);
    hi->z = fmaxf(hi->z, p.z);
}

// Writes the row's quads; the batch's box is that of the quads themselves, so the device's
// culling never drops a particle of this row.
void WriteRow(EnvFireworkShow* show, unsigned r, const Vec3& right, const Vec3& up) {
    TArray<EnvFireworkParticle>& row = show->rows[r];
    uint32_t count = row.Count();
    CloudVertex* v = (CloudVertex*)GrDynasetLockVertices(show->batches[r], count * 4);
    uint16_t* index = GrDynasetLockIndices(show->batches[r], count * 6);
    Vec3 lo = {INFINITY, INFINITY, INFINITY}, hi = {-INFINITY, -INFINITY, -INFINITY};
    for (uint32_t k = 0; k < count; ++k) {
        const EnvFireworkParticle& p = row[k];
        float n = p.life > 0 ? fminf(fmaxf(p.age / p.life, 0), 1) : 1;
        float size = p.startSize + n * (p.endSize - p.startSize);
        Vec3 r2 = Scale(right, 0.5f * size), u2 = Scale(up, 0.5f * size);
        const Vec3 corners[4] = {Add(p.position, Sub(u2, r2)), Add(p.position, Add(r2, u2)),
                                 Add(p.position, Sub(r2, u2)), Sub(p.position, Add(r2, u2))};
        float a;
        if (p.fadeIn != 0 && n < p.fadeIn) {
            a = n / p.fadeIn;
        } else {
            float h = p.fadeIn + p.hold;
            a = n < h ? 1 : 1 - (n - h) / (1 - h);
        }
        a = fminf(fmaxf(a, 0), 1);
        uint32_t alpha = (p.color >> 24) * (uint32_t)floorf(a * 255) / 255;
        uint32_t color = (p.color & 0xFFFFFFu) | alpha << 24;
        static const float UV[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (unsigned c = 0; c < 4; ++c) {
            v[k * 4 + c] = {corners[c].x, corners[c].y, corners[c].z, color, UV[c][0], UV[c][1]};
            Grow(&lo, &hi, corners[c]);
        }
        uint16_t e = (uint16_t)(k * 4);
        const uint16_t quad[6] = {e, (uint16_t)(e + 1), (uint16_t)(e + 3), (uint16_t)(e + 3), (uint16_t)(e + 1),
                                  (uint16_t)(e + 2)};
        for (unsigned i = 0; i < 6; ++i)
            index[k * 6 + i] = quad[i];
        if (p.ownsLight) {
            GrLightSetDirection(show->light, MathNormalize3(Scale(p.position, -1)), 0);
            const uint8_t rgb[3] = {(uint8_t)(p.color >> 16), (uint8_t)(p.color >> 8), (uint8_t)p.color};
            GrLightSetColor(show->light, rgb, LIGHT_SCALE * a);
        }
    }
    if (!count)
        lo = hi = {0, 0, 0};
    show->boundsMin[r] = lo;
    show->boundsMax[r] = hi;
    GrDynasetUnlockVertices(show->batches[r], lo, hi);
    GrDynasetUnlockIndices(show->batches[r]);
}

} // namespace

EnvFirework::EnvFirework(EnvFireworkShow* owner) : show(owner) {
    ++s_fireworkCount;
}

EnvFirework::~EnvFirework() {
    link.Unlink();
    --s_fireworkCount;
}

uint32_t EnvFireworkCount() {
    return s_fireworkCount;
}

uint32_t EnvFireworksStart(Environment* environment, const char16_t* texture0, const char16_t* texture1,
                           const char16_t* texture2, const char16_t* texture3, const char16_t* skyTexture,
                           const char16_t* soundName, uint32_t palette) {
    if (environment->fireworks)
        return 0;
    const char16_t* const textures[ENV_FIREWORK_ROWS] = {texture0, texture1, texture2, texture3};
    environment->fireworks = CreateShow(textures, soundName, palette);

    EnvSettings& global = environment->envGlobal;
    environment->savedGlobal = global;
    EnvAcquireNames(&environment->savedGlobal);
    global.light.secondaryIntensity = 0.2f;
    global.light.intensity = 0.896094f;
    global.sky.sunSize = 0;
    global.light.secondaryColor = {118, 116, 105};
    global.sky.hazeRange = 1.0f;
    global.light.color = {255, 127, 118};
    global.haze.color = {0, 0, 0};
    global.post.level = 0.6f;
    EnvReleaseName(global.sky.cloudTexture);
    EnvReleaseName(global.sky.hazeTexture);
    global.sky.cloudTexture = nullptr;
    global.sky.hazeTexture = nullptr;

    EnvSkyInvalidate(&environment->sky);
    return EnvSkyPrefetch(&environment->sky, skyTexture) != nullptr;
}

void EnvFireworksEnd(Environment* environment) {
    if (!environment->fireworks)
        return;
    DestroyShow(environment->fireworks);
    environment->fireworks = nullptr;
    EnvSettings& global = environment->envGlobal;
    EnvReleaseNames(&global);
    // The saved copy's references pass to the global settings.
    global = environment->savedGlobal;
    environment->savedGlobal = EnvSettings{};
}

void EnvFireworksStop(Environment* environment) {
    EnvFireworksEnd(environment);
    EnvSkyInvalidate(&environment->sky);
}

void EnvFireworkShowUpdate(EnvFireworkShow* show, float seconds, const Vec3&, const Vec3& viewDirection) {
    for (unsigned k = 0; k < ENV_FIREWORK_KINDS; ++k) {
        show->launchTimers[k] -= seconds;
        if (show->launchTimers[k] > 0)
            continue;
        float r1 = RandomFloat();
        float r2 = RandomFloat();
        show->launchTimers[k] = r2 * (KINDS[k].f0 + (KINDS[k].f1 - KINDS[k].f0) * r1);
        EnvFirework* firework = KINDS[k].create(show);
        if (s_fireworkCount <= ENV_FIREWORK_MAX_OBJECTS)
            show->fireworks.Link(firework);
        else
            delete firework;
    }

    const Vec3& f = viewDirection;
    Vec3 right = MathNormalize3({f.y, -f.x, 0});
    Vec3 up = Cross(f, right);

    for (TArray<EnvFireworkParticle>& row : show->rows)
        MoveRow(show, &row, seconds);

    for (EnvFirework* firework = show->fireworks.Head(); firework;) {
        EnvFirework* next = show->fireworks.Next(firework);
        if (!firework->Update(seconds))
            delete firework;
        firework = next;
    }

    for (unsigned r = 0; r < ENV_FIREWORK_ROWS; ++r)
        WriteRow(show, r, right, up);
}

void EnvFireworkShowRender(EnvFireworkShow* show, TArray<HandleRec*>* models) {
    models->Add(show->model);
}
