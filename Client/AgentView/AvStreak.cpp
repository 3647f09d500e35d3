#include "Client/AgentView/AvStreak.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Log.h"
#include "Client/AgentView/AvUtil.h"
#include "Client/Const/Programmer/ConstStreak.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrDynaset.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Engine/Gr/GrTextureMod.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Model/ModelApi.h"
#include "Engine/Model/ModelInstance.h"

#include <math.h>

// Position, colour and one texture coordinate pair.
constexpr uint32_t STREAK_FVF = 0x109;
constexpr uint32_t STREAK_TEXTURE_FLAGS = 64;
constexpr uint32_t STREAK_TEXOP = 7;
constexpr uint32_t STREAK_TEXFLAGS = 66;
constexpr uint32_t STREAK_MATERIAL_FLAGS = 194;
constexpr uint32_t STREAK_CATEGORY = 2;
// The half-height of the ribbon through a model that has no streak points.
constexpr float FALLBACK_HALF_HEIGHT = 5;

static TList<CStreak> s_streaks{&CStreak::m_link};
static TArray<uint32_t> s_freeSlots;
static TArray<uint16_t> s_indices;

static const uint32_t ALPHA_SHIFT = 24;

static uint8_t AlphaOf(const AvStreakVertex& v) {
    return (uint8_t)(v.colour >> ALPHA_SHIFT);
}

static void SetAlpha(AvStreakVertex* v, uint32_t alpha) {
    v->colour = alpha << ALPHA_SHIFT;
}

// The two points of the model, or its position's 10-unit vertical when allowed; false when
// neither can be had.
static bool Sample(HModel model, bool allowFallback, Vec3 points[2]) {
    if (AvFindActionPoints(model, AV_STREAK_POINT_KEY, 2, points))
        return true;
    if (!allowFallback)
        return false;
    const CModel* instance = IModelGet(model);
    if (!instance)
        return false;
    Vec3 p = instance->m_position;
    points[0] = {p.x, p.y, p.z - FALLBACK_HALF_HEIGHT};
    points[1] = {p.x, p.y, p.z + FALLBACK_HALF_HEIGHT};
    return true;
}

CStreak::~CStreak() {
    ASSERT_MSG(!GetRefCount(), "!m_refCount");
    HandleCloseOptional(m_followed);
    HandleCloseOptional(m_grModel);
    HandleCloseOptional(m_dynaset);
    if (m_link.IsLinked())
        s_streaks.Unlink(this);
}

void CStreak::Grow(const Vec3& p) {
    ASSERT_MSG(p.x != (float)HUGE_VAL, "position.x != (float)HUGE_VAL");
    m_boundsMax = {fmaxf(m_boundsMax.x, p.x), fmaxf(m_boundsMax.y, p.y), fmaxf(m_boundsMax.z, p.z)};
    m_boundsMin = {fminf(m_boundsMin.x, p.x), fminf(m_boundsMin.y, p.y), fminf(m_boundsMin.z, p.z)};
}

void CStreak::BuildSegment(uint32_t slot, float t, const Vec3 sampled[2]) {
    Vec3 trailing[2];
    uint32_t trailingAlpha[2];
    if (m_last >= 0) {
        const AvStreakVertex* last = &m_vertices[(unsigned)m_last * AV_STREAK_SEGMENT_VERTICES];
        trailing[0] = last[4].position;
        trailing[1] = last[5].position;
        trailingAlpha[0] = AlphaOf(last[4]);
        trailingAlpha[1] = AlphaOf(last[5]);
    } else {
        trailing[0] = m_current[0];
        trailing[1] = m_current[1];
        trailingAlpha[0] = trailingAlpha[1] = m_startAlpha;
    }
    Vec3 leading[2];
    uint32_t leadingAlpha[2];
    if (t == 1) {
        leading[0] = sampled[0];
        leading[1] = sampled[1];
        leadingAlpha[0] = leadingAlpha[1] = m_startAlpha;
    } else {
        // A smooth curve through the previous, current and sampled pairs.
        float h = 0.75f * t * t - 0.25f * t * t * t;
        float kc = 1 - 2 * h, kp = h - t / 2, kn = h + t / 2;
        for (unsigned i = 0; i < 2; ++i) {
            const Vec3 &c = m_current[i], &p = m_previous[i], &n = sampled[i];
            leading[i] = {kc * c.x + kp * p.x + kn * n.x, kc * c.y + kp * p.y + kn * n.y,
                          kc * c.z + kp * p.z + kn * n.z};
            leadingAlpha[i] =
                (uint32_t)lroundf((float)trailingAlpha[i] + t * ((float)m_startAlpha - (float)trailingAlpha[i]));
        }
    }
    float u0 = (float)m_created * 0.1f;
    AvStreakVertex* v = &m_vertices[slot * AV_STREAK_SEGMENT_VERTICES];
    v[0] = {trailing[1], trailingAlpha[1] << ALPHA_SHIFT, u0, 0};
    v[1] = {trailing[0], trailingAlpha[0] << ALPHA_SHIFT, u0, 1};
    v[2] = {leading[0], leadingAlpha[0] << ALPHA_SHIFT, u0 + 0.1f, 1};
    v[3] = v[0];
    v[4] = v[2];
    v[5] = {leading[1], leadingAlpha[1] << ALPHA_SHIFT, u0 + 0.1f, 0};
    Grow(leading[0]);
    Grow(leading[1]);
}

static void Fade(AvStreakVertex* v, uint32_t fade) {
    uint32_t alpha = AlphaOf(*v);
    SetAlpha(v, alpha > fade ? alpha - fade : 0);
}

bool CStreak::Update(float dt) {
    bool done = true;
    s_freeSlots.Trim(0);
    unsigned slots = m_vertices.Count() / AV_STREAK_SEGMENT_VERTICES;
    if (slots) {
        uint32_t fade = (uint32_t)lroundf(dt * m_fadeRate);
        for (unsigned s = 0; s < slots; ++s) {
            AvStreakVertex* v = &m_vertices[s * AV_STREAK_SEGMENT_VERTICES];
            for (unsigned i = 0; i < AV_STREAK_SEGMENT_VERTICES; ++i)
                Fade(&v[i], fade);
            if (AlphaOf(v[2]) || AlphaOf(v[5])) {
                done = false;
            } else {
                s_freeSlots.Add(s);
                if ((int32_t)s == m_last)
                    m_last = -1;
            }
        }
    }
    if (!m_created)
        done = false;
    m_age += dt;
    ASSERT_MSG(m_age >= 0.0f, "m_age >= 0.0f");
    ASSERT_MSG(m_createRate >= 0.0f, "m_createRate >= 0.0f");
    uint32_t target = (uint32_t)floorf(fminf(m_createRate * m_age, (float)m_class->length));
    bool grew = false;
    if (m_created < target) {
        Vec3 sampled[2];
        if (!Sample(m_followed, true, sampled) || sampled[1].x == INFINITY) {
            done = true;  // the model lost its place: the streak ends
        } else {
            if (!m_created) {
                Grow(sampled[0]);
                Grow(sampled[1]);
            }
            done = false;
            uint32_t n = target - m_created;
            float step = 1.0f / (float)n, t = step;
            for (uint32_t i = 0; i < n; ++i, t += step) {
                uint32_t slot;
                if (s_freeSlots.Count()) {
                    slot = s_freeSlots[s_freeSlots.Count() - 1];
                    s_freeSlots.Trim(s_freeSlots.Count() - 1);
                } else {
                    slot = m_vertices.Count() / AV_STREAK_SEGMENT_VERTICES;
                    m_vertices.SetCountZero(m_vertices.Count() + AV_STREAK_SEGMENT_VERTICES);
                    grew = true;
                }
                BuildSegment(slot, i + 1 == n ? 1.0f : t, sampled);
                ++m_created;
                m_last = (int32_t)slot;
            }
            m_previous[0] = m_current[0];
            m_previous[1] = m_current[1];
            m_current[0] = sampled[0];
            m_current[1] = sampled[1];
        }
    }
    if (unsigned count = m_vertices.Count()) {
        if (grew) {
            while (s_indices.Count() < count)
                s_indices.Add((uint16_t)s_indices.Count());
            GrDynasetSetIndices(m_dynaset, s_indices.Ptr(), count);
        }
        void* out = GrDynasetLockVertices(m_dynaset, count);
        memcpy(out, m_vertices.Ptr(), (size_t)count * sizeof(AvStreakVertex));
        GrDynasetUnlockVertices(m_dynaset, m_boundsMin, m_boundsMax);
    }
    return done;
}


HStreak AvStreakCreate(uint32_t streakClass, HModel model, float seconds, bool noHandle, bool allowFallback) {
    const ConstStreakClass* row = ConstStreakFind(streakClass);
    if (!row) {
        AvLog(LOG_TYPE_ERROR, "Streak class %u unknown: no streak", streakClass);
        return nullptr;
    }
    if (!model || !(seconds > 0))
        return nullptr;
    if (seconds >= AV_STREAK_MAX_SECONDS) {
        // Flight and activation times are the server's.
        AvLog(LOG_TYPE_ERROR, "Streak of %g s clamped below %g s", seconds, AV_STREAK_MAX_SECONDS);
        seconds = nextafterf(AV_STREAK_MAX_SECONDS, 0);
    }
    if (!row->length || !(row->fadeTime > 0))
        return nullptr;  // the empty class draws nothing
    Vec3 points[2];
    if (!Sample(model, allowFallback, points) || points[1].x == INFINITY)
        return nullptr;

    CStreak* streak = new CStreak();
    streak->m_class = row;
    streak->m_startAlpha = row->opacity;
    streak->m_createRate = (float)row->length / seconds;
    streak->m_lifetime = row->fadeTime;
    streak->m_fadeRate = (float)row->opacity / row->fadeTime;
    streak->m_dynaset = GrDynasetCreate(STREAK_FVF);
    HGrTexture texture;
    if (row->texture) {
        char16_t path[FILE_ID_MAX_PATH];
        MakeArchiveFilePath(path, row->texture);
        texture = GrTextureCreateFromFile(path, STREAK_TEXTURE_FLAGS);
    } else {
        texture = GrBuildColorTextureEx(CONST_STREAK_PLAIN_COLOR, STREAK_TEXTURE_FLAGS);
    }
    constexpr float HUE_STEP = 2 * 3.14159265f / 100;
    int hue = row->hue < 0 ? row->hue + 100 : row->hue;
    GrTextureAdjustColor(texture, 0, 1, (float)hue * HUE_STEP, 1 + row->saturation / 100.0f,
                         1 + row->lightness / 100.0f);
    HGrMaterial material =
        GrMaterialCreate(1, &texture, &STREAK_TEXOP, &STREAK_TEXFLAGS, nullptr, nullptr, STREAK_MATERIAL_FLAGS, 0);
    HandleClose(texture);
    HGrGeoset geometry = streak->m_dynaset;
    streak->m_grModel = GrModelCreate(1, &geometry, &material, nullptr, nullptr);
    HandleClose(material);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrModelSetTransform(streak->m_grModel, 0);
    GrModelSetCategory(streak->m_grModel, STREAK_CATEGORY);
    streak->m_previous[0] = streak->m_current[0] = points[0];
    streak->m_previous[1] = streak->m_current[1] = points[1];
    streak->m_boundsMax = {-INFINITY, -INFINITY, -INFINITY};
    streak->m_boundsMin = {INFINITY, INFINITY, INFINITY};
    streak->m_followed = HandleDuplicate(model);
    streak->IncRef();  // the list's
    s_streaks.Link(streak);
    if (noHandle)
        return nullptr;
    return HandleCreate(streak, "HStreak", AV_STREAK_ACCESS_KEY);
}

CStreak* AvStreakGet(HStreak handle) {
    return static_cast<CStreak*>(HandleGetObject(handle, AV_STREAK_ACCESS_KEY));
}

bool AvStreakUpdateAll(float dt, TArray<HGrModel>* models) {
    unsigned first = models->Count();
    CStreak* next;
    for (CStreak* streak = s_streaks.Head(); streak; streak = next) {
        next = s_streaks.Next(streak);
        if (streak->Update(dt)) {
            s_streaks.Unlink(streak);
            streak->DecRef();
        } else {
            models->Add(HandleDuplicate(streak->m_grModel));
        }
    }
    unsigned added = models->Count() - first;
    if (added)
        GrModelSetFrustums(added, models->Ptr() + first);
    return added != 0;
}

unsigned AvStreakCount() {
    unsigned count = 0;
    for (CStreak* s = s_streaks.Head(); s; s = s_streaks.Next(s))
        ++count;
    return count;
}

void AvStreakShutdown() {
    while (CStreak* streak = s_streaks.Head()) {
        s_streaks.Unlink(streak);
        streak->DecRef();
    }
    s_freeSlots.Clear();
    s_indices.Clear();
}
