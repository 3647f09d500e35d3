#include "Client/Ui/Pregame/PreEnvironment.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Math.h"
#include "Base/Rtl/Random.h"
#include "Client/Ui/Char/UiChModel.h"
#include "Client/Ui/Pregame/PreChapter.h"
#include "Client/Ui/UiCharModel.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrDeviceRender.h"
#include "Engine/Gr/GrProjection.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Model/ModelLod.h"
#include "Engine/Model/ModelQuery.h"
#include "Engine/Model/ModelSeq.h"
#include "Engine/Model/ModelTex.h"
#include "Engine/Model/ModelTime.h"
#include "Engine/Services/PostProc/PostProc.h"

#include <math.h>

namespace {

// The flock is advanced with the level-of-detail bit that keeps it animating unseen.
constexpr uint32_t FLOCK_ANIM_FLAGS = 8;

}  // namespace

HModel PreModelCreate(uint32_t fileId, uint32_t flags) {
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, fileId);
    HModel model = ModelCreate(path, Vec3{0, 0, 0}, flags, nullptr);
    // The scene's models stand at the origin facing +y; without a facing their pose has none.
    ModelSetPosition(model, Vec3{0, 0, 0}, Vec3{0, 1, 0});
    return model;
}

void PreModelRelease(HModel* model) {
    if (*model)
        HandleClose(*model);
    *model = nullptr;
}

Vec3 PreFlatten(const Vec3& direction) {
    float length = sqrtf(direction.x * direction.x + direction.y * direction.y);
    if (!(length > 0))
        return Vec3{0, 1, 0};
    return Vec3{direction.x / length, direction.y / length, 0};
}

static float SequenceLength(HModel model, uint32_t sequenceId) {
    uint32_t count = 0, first = 0;
    ModelGetSequenceRange(model, sequenceId, &count, &first);
    if (!count)
        return 0;
    ModelSequenceInfo info;
    ModelGetSequenceInfo(model, first, &info);
    return info.duration;
}

void PreFlockCreate(PreFlock* flock, uint32_t fileId, uint32_t flockFlags, uint32_t birdFlags,
                    uint32_t flockSequenceFlags) {
    flock->flock = PreModelCreate(fileId, flockFlags);
    ModelPlaySequence(flock->flock, PRE_FLOCK_SEQUENCE, flockSequenceFlags);
    // The bird sequence's length is measured on the flock: both come from the one file.
    float length = SequenceLength(flock->flock, PRE_BIRD_SEQUENCE);
    for (HModel& bird : flock->birds) {
        bird = PreModelCreate(fileId, birdFlags);
        ModelPlaySequence(bird, PRE_BIRD_SEQUENCE, 0);
        // Neither the same size nor flapping in step.
        ModelSetScale(bird, 0.75f + (float)(RandomU32() % 51) / 100.0f);
        ModelAnimate(bird, (float)(RandomU32() % 50) * 0.01f * length, nullptr, 0);
    }
    flock->placed = 0;
    flock->warned = false;
}

void PreFlockRelease(PreFlock* flock) {
    PreModelRelease(&flock->flock);
    for (HModel& bird : flock->birds)
        PreModelRelease(&bird);
    flock->placed = 0;
}

void PreFlockStep(PreFlock* flock, float seconds, TArray<HGrModel>* list, TArray<Vec3>* points,
                  TArray<Vec3>* directions) {
    if (!flock->flock)
        return;
    ModelAnimate(flock->flock, seconds, list, FLOCK_ANIM_FLAGS);
    points->SetCount(0);
    directions->SetCount(0);
    ModelFindActionPoints(flock->flock, PRE_BIRD_KEY_FIRST, points, directions);
    ModelFindActionPoints(flock->flock, PRE_BIRD_KEY_SECOND, points, directions);
    unsigned count = points->Count() < directions->Count() ? points->Count() : directions->Count();
    // The model file is downloaded data: a flock with another number of points places the
    // birds it has room for and leaves the rest out.
    if (count != PRE_BIRD_MODELS && !flock->warned) {
        LogWrite(LOG_TYPE_ERROR, "PreEnvironment: the flock model carries %u bird points, not %u.", count,
                 PRE_BIRD_MODELS);
        flock->warned = true;
    }
    if (count > PRE_BIRD_MODELS)
        count = PRE_BIRD_MODELS;
    for (unsigned i = 0; i < count; ++i) {
        ModelSetPosition(flock->birds[i], (*points)[i], PreFlatten((*directions)[i]));
        ModelAnimate(flock->birds[i], seconds, list, 0);
    }
    flock->placed = count;
}

bool PreReadPoint(HModel model, uint32_t key, TArray<Vec3>* points, TArray<Vec3>* directions, Vec3* position,
                  Vec3* facing) {
    points->SetCount(0);
    directions->SetCount(0);
    ModelFindActionPoints(model, key, points, directions);
    if (!points->Count() || !directions->Count()) {
        *position = Vec3{0, 0, 0};
        *facing = Vec3{0, 0, 0};
        return false;
    }
    const Vec3& p = (*points)[0];
    // A point of downloaded data that is no place at all leaves the characters at the origin.
    if (!isfinite(p.x) || !isfinite(p.y) || !isfinite(p.z)) {
        *position = Vec3{0, 0, 0};
        *facing = Vec3{0, 0, 0};
        return false;
    }
    *position = p;
    *facing = PreFlatten((*directions)[0]);
    return true;
}

void PreSetCamera(const Vec3& eye, const Vec3& target, bool centre, bool mirror) {
    Vec3 e = eye, t = target;
    if (centre) {
        t = Vec3{t.x - e.x, t.y - e.y, t.z};
        e = Vec3{0, 0, e.z};
    }
    if (mirror) {
        e.z = -e.z;
        t.z = -t.z;
    }
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, e, t, Vec3{0, 0, -1});
}

void PrePointModelView() {
    Vec3 centre, direction;
    GrTransformUnprojectPoint(&centre, 0, 0, 0);
    GrTransformUnprojectDirection(&direction, 0, 0);
    ModelViewSet(centre, direction);
}

uint32_t PrePackColor(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
    return (uint32_t)b0 | (uint32_t)b1 << 8 | (uint32_t)b2 << 16 | (uint32_t)b3 << 24;
}

Vec3 PreLightDirection(float elevation, float azimuth) {
    return Vec3{cosf(elevation) * cosf(azimuth), cosf(elevation) * sinf(azimuth), sinf(elevation)};
}

PreEnvironment::PreEnvironment(unsigned chapter) : m_chapter(chapter) {}

PreEnvironment::~PreEnvironment() = default;

void PreEnvironment::Destroy() {
    if (m_loaded) {
        Unload();
        m_loaded = false;
    }
    delete this;
}

void PreEnvironment::Start() {
    ModelViewSet(Vec3{0, 0, 0}, Vec3{0, 1, 0});
    if (PostProcIsInitialized())
        PostProcResetEffects();
    Load();
    m_ready = true;
    m_loaded = true;
}

void PreEnvironment::Activate() {
    ASSERT_MSG(m_loaded, "m_loaded");
    OnActivate();
}

void PreEnvironment::Render(float value, const Vec3& eye, const Vec3& target) {
    OnRender(value, eye, target);
}

void PreEnvironment::SetFocusModel(UiChModel* model) {
    m_focus = model;
    OnSelectModel(model);
}

void PreEnvironment::GetSlotPosition(Vec3* position, float* facing) {
    *position = m_placement;
    *facing = m_facing.x || m_facing.y ? atan2f(m_facing.y, m_facing.x) : 0;
}

int PreEnvironment::QueryCamera(float, Vec3*, Vec3*, float*) {
    return 0;
}

void PreEnvironment::StepWind(float seconds) {
    m_windClock += seconds;
    ModelSetWind(PreChapter1WindAt(m_windClock));
}

void PreEnvironment::AddPreview() {
    if (!m_focus)
        return;
    m_preview.clear();
    m_focus->Update(0, &m_preview);
    for (HGrModel model : m_preview)
        m_render.Add(model);
}

void PreEnvironment::LightPreview() {
    if (!m_focus || !UiCharModelLightsGetRefCount())
        return;
    unsigned from = m_render.Count();
    AddPreview();
    if (m_render.Count() > from)
        UiCharModelLightsApply(m_render.Count() - from, m_render.Ptr() + from);
    m_render.SetCount(from);
}

void PreEnvironment::CaptureFrustums(unsigned from, bool glow) {
    if (!GrDeviceExists())
        return;
    if (m_render.Count() > from)
        GrModelSetFrustums(m_render.Count() - from, m_render.Ptr() + from);
    if (glow && m_glow.Count())
        GrModelSetFrustums(m_glow.Count(), m_glow.Ptr());
}

void PreEnvironment::PostProcSetup(float level, bool tint) {
    if (!PostProcIsInitialized())
        return;
    PostProcSetBaseLevel(level, true);
    if (tint)
        PostProcSetBaseTint(0, PrePackColor(0x43, 0x9C, 0xF7, 0), 1);
}

void PreEnvironment::Present(float seconds, uint32_t clearColor, bool update) {
    m_lastRender = m_render.Count();
    m_lastGlow = m_glow.Count();
    if (PostProcIsInitialized()) {
        if (update)
            PostProcManagerUpdate(seconds);
        PostProcManagerRender(&m_render, &m_glow, true, clearColor);
    } else {
        // Post-processing off (a preference) leaves the scene its own plain frame: the clear
        // is the only one the screens behind log-in and selection get each frame. The glow
        // list belongs to the post-processing pass and has no place without it.
        GrDeviceClear(nullptr, GR_CLEAR_COLOR_AND_DEPTH, clearColor);
        if (m_render.Count())
            GrDeviceRenderModels(nullptr, m_render.Count(), m_render.Ptr(), 0);
        // The flush gives the models' render references back before they move again.
        GrDeviceFlush(nullptr);
    }
    m_render.SetCount(0);
    m_glow.SetCount(0);
}

void PreEnvironment::PlaceFromMarker(HModel model) {
    PreReadPoint(model, PRE_PLACEMENT_KEY, &m_points, &m_directions, &m_placement, &m_facing);
}

void PreEnvironment::CreateMainLight(const uint8_t colour[3], float k, const uint8_t secondary[3], float ks,
                                     float elevation, float azimuth) {
    m_light = GrLightCreate(GR_LIGHT_DIRECTIONAL, colour, k);
    m_lightDirection = PreLightDirection(elevation, azimuth);
    GrLightSetDirection(m_light, m_lightDirection, 0);
    GrLightSetSecondaryColor(m_light, secondary, ks);
}

void PreEnvironment::ApplyMainLight(const uint8_t colour[3], float k, const uint8_t secondary[3], float ks) {
    GrLightSetDirection(m_light, m_lightDirection, 0);
    GrLightSetSecondaryColor(m_light, secondary, ks);
    GrLightSetColor(m_light, colour, k);
}

void PreEnvironment::ReleaseMainLight() {
    if (m_light)
        HandleClose(m_light);
    m_light = nullptr;
}

void PreEnvironment::SetHaze(uint32_t colour, float start, float end) {
    if (!GrDeviceExists())
        return;
    GrDeviceSetHaze(nullptr, colour, start, end);
    GrDeviceSetHazeHeight(nullptr, 4999, 5000);
}

void PreWaterCreate(PreWater* water, const PreWaterValues& values) {
    water->water = MapWaterCreate();
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, 154525);
    MapWaterSetPatternTexture(water->water, path);
    MakeArchiveFilePath(path, 157020);
    MapWaterSetPerturbationTexture(water->water, path);
    MapWaterSetQuality(water->water, 1);
    MapWaterSettings& s = water->settings;
    s = *MapWaterGetDefaults();
    s.altitude = 0;
    s.waveAmplitude = 0;
    s.waveTextureScale = values.waveTextureScale;
    s.perturbationStrength = values.perturbationStrength;
    s.waveTextureSpeed = values.waveTextureSpeed;
    s.patternScale = values.patternScale;
    s.patternSpeed = values.patternSpeed;
    s.fresnel = values.fresnel;
    s.specularStrength = values.specularStrength;
    s.specularSize = values.specularSize;
    s.absorptionColor = (s.absorptionColor & 0x00FFFFFF) | (uint32_t)values.absorptionAlpha << 24;
    s.patternColor = (s.patternColor & 0x00FFFFFF) | (uint32_t)values.patternAlpha << 24;
}

void PreWaterRelease(PreWater* water) {
    MapWaterDestroy(water->water);
    water->water = nullptr;
}

bool PreGlowUpdate(PreGlow* glow, HGrTexture texture, const HModel* models, unsigned count) {
    if (texture != glow->seen) {
        glow->seen = texture;
        for (unsigned i = 0; i < count; ++i)
            ModelSetBlitTexture(models[i], 5, texture);
    }
    return texture != nullptr;
}

bool PreEnvironment::ReflectWater(PreWater* water, float seconds, const Vec3& eye, const Vec3& target,
                                  const HModel* models, unsigned count, PreFlock* flock, HModel sky) {
    if (!water->water || !GrDeviceExists())
        return false;
    static const uint8_t WATER_COLOUR[3] = {0x98, 0xFF, 0xFF};
    uint32_t wanted = 0;
    MapWaterUpdate(water->water, seconds, eye, m_lightDirection, WATER_COLOUR, water->settings, &wanted);
    if (!wanted)
        return false;
    PreSetCamera(eye, target, false, true);
    for (unsigned i = 0; i < count; ++i)
        ModelAnimate(models[i], seconds, &m_render, 0);
    AddPreview();
    if (flock)
        PreFlockStep(flock, seconds, &m_render, &m_points, &m_directions);
    CaptureFrustums(0, false);
    unsigned n = m_render.Count();
    PreSetCamera(eye, target, true, true);
    if (sky)
        ModelAnimate(sky, seconds, &m_render, 0);
    CaptureFrustums(n, false);
    MapWaterBeginReflection(water->water, &m_render);
    m_render.SetCount(0);
    return true;
}

unsigned PreChapterForScene(uint32_t sceneValue) {
    return sceneValue <= 2 ? sceneValue + 1 : 4;
}

Vec3 PreChapter1WindAt(float clock) {
    float dx = sinf(2.223f * clock);
    float dy = sinf(3.223f * clock + 0.1243123f);
    float scale = dx * dx + dy * dy;
    // Both sines vanish together only at no real clock value; a zero direction stays still.
    if (scale > 0)
        MathFastRecipSqrt(&scale);
    return Vec3{5.6f * dx * scale, 5.6f * dy * scale, 0};
}

PreEnvironment* PreChapterCreate(unsigned chapter) {
    ASSERT(chapter >= 1 && chapter <= 4);
    switch (chapter) {
    case 1:
        return PreChapter1Create();
    case 2:
        return PreChapter2Create();
    case 3:
        return PreChapter3Create();
    default:
        return PreChapter4Create();
    }
}
