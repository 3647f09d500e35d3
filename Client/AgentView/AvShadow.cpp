#include "Client/AgentView/AvShadow.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/List.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/RefObject.h"
#include "Client/AgentView/AvAgent.h"
#include "Client/AgentView/AvManager.h"
#include "Engine/Model/ModelQuery.h"
#include "Engine/Model/ModelTime.h"

#include <algorithm>
#include <math.h>

constexpr unsigned MAX_GROUPS = 1;

struct CShadow : CRefObject {
    ~CShadow() override;
    TLink link;       // in the ranked list
    TLink transLink;  // in the transition list
    float alpha = 1, rate = 0;
    Vec3 position = {0, 0, 0};
    float key = 0;
    bool reset = false;
    int group = -1, slot = -1, target = -1;
    bool inTransition = false;
    bool controlled = false;
    bool ranked = false;
};

static TList<CShadow> s_ranked{&CShadow::link};
static TList<CShadow> s_transitions{&CShadow::transLink};
static TArray<CShadow*> s_sorted;
static AvShadowGroup s_groups[MAX_GROUPS];
static unsigned s_groupCount;
static TArray<int> s_free[MAX_GROUPS];
static unsigned s_transitioning[MAX_GROUPS];
static uint32_t s_quality = 1;
static bool s_renderTargets;

static CShadow* Get(HShadow shadow) {
    return static_cast<CShadow*>(HandleGetObject(shadow, 0));
}

static void ReturnSlot(CShadow* s) {
    if (s->group >= 0) {
        ASSERT(s->group < (int)s_groupCount && s->slot >= 0);
        s_free[s->group].Add(s->slot);
    }
    s->group = s->slot = -1;
}

static bool TakeSlot(CShadow* s, int group) {
    if (group < 0 || !s_free[group].Count())
        return false;
    s->group = group;
    s->slot = s_free[group][s_free[group].Count() - 1];
    s_free[group].SetCount(s_free[group].Count() - 1);
    return true;
}

static void CancelTransitions() {
    while (CShadow* s = s_transitions.Head()) {
        s->transLink.Unlink();
        if (s->target >= 0)
            --s_transitioning[s->target];
        s->target = -1;
        s->alpha = 1;
        s->rate = 0;
        s->inTransition = false;
    }
}

CShadow::~CShadow() {
    if (target >= 0 && transLink.IsLinked())
        --s_transitioning[target];
    link.Unlink();
    transLink.Unlink();
    ReturnSlot(this);
}

static void BuildPool() {
    for (unsigned g = 0; g < s_groupCount; ++g)
        s_free[g].Clear();
    s_groupCount = 0;
    if (!s_renderTargets || s_quality < 2)
        return;
    s_groups[0] = s_quality == 2 ? AvShadowGroup{1, 128, 128}
                  : s_quality == 3 ? AvShadowGroup{9, 128, 128}
                                   : AvShadowGroup{32, 256, 256};
    s_groupCount = 1;
    for (uint32_t i = 0; i < s_groups[0].count; ++i)
        s_free[0].Add((int)i);
    s_transitioning[0] = 0;
}

// Every shadow with a slot becomes a blob, before the pool changes.
static void AllToBlobs() {
    CancelTransitions();
    for (CShadow* s = s_ranked.Head(); s; s = s_ranked.Next(s)) {
        if (s->group >= 0) {
            ReturnSlot(s);
            s->reset = true;
        }
    }
}

void AvShadowStartup() {
    BuildPool();
}

void AvShadowShutdown() {
    // Shadows still held become blobs, so none points into the pool that goes.
    AllToBlobs();
    for (unsigned g = 0; g < MAX_GROUPS; ++g)
        s_free[g].Clear();
    s_groupCount = 0;
    s_sorted.Clear();
}

void AvShadowSetRenderTargets(bool supported) {
    if (supported == s_renderTargets)
        return;
    AllToBlobs();
    s_renderTargets = supported;
    BuildPool();
}

uint32_t AvShadowGetQuality() {
    return s_quality;
}

void AvShadowSetQuality(uint32_t quality) {
    if (quality > 4) {
        LogWrite(LOG_TYPE_ERROR, "Shadow quality %u refused: 0 to 4", quality);
        return;
    }
    if (quality == s_quality)
        return;
    AllToBlobs();
    s_quality = quality;
    BuildPool();
}

unsigned AvShadowGetGroups(const AvShadowGroup** groups) {
    *groups = s_groups;
    return s_groupCount;
}

float AvShadowDistanceMax() {
    return s_quality == 4 ? 2500.0f : 1500.0f;
}

static void Sort(const Vec3& point) {
    s_sorted.SetCount(0);
    for (CShadow* s = s_ranked.Head(); s; s = s_ranked.Next(s)) {
        float dx = s->position.x - point.x, dy = s->position.y - point.y, dz = s->position.z - point.z;
        s->key = s->controlled ? 0 : dx * dx + dy * dy + dz * dz + 0.0001f;
        s_sorted.Add(s);
    }
    std::stable_sort(s_sorted.Ptr(), s_sorted.Ptr() + s_sorted.Count(), [](CShadow* a, CShadow* b) { return a->key < b->key; });
}

// The group each sorted shadow belongs to: the next count shadows to each group in order.
static int GroupAt(unsigned index) {
    for (unsigned g = 0; g < s_groupCount; ++g) {
        if (index < s_groups[g].count)
            return (int)g;
        index -= s_groups[g].count;
    }
    return -1;
}

static void StartTransition(CShadow* s, int target) {
    s->target = target;
    s->alpha = 1;
    s->rate = SHADOW_TRANSITION_RATE;
    s->inTransition = true;
    if (target >= 0)
        ++s_transitioning[target];
    s_transitions.Link(s);
}

void AvShadowRankAround(const Vec3& point) {
    if (s_transitions.Head())
        return;
    Sort(point);
    for (unsigned i = 0; i < s_sorted.Count(); ++i) {
        CShadow* s = s_sorted[i];
        int group = GroupAt(i);
        if (s->group != group)
            StartTransition(s, group);
    }
}

void AvShadowRankByAgent(uint32_t cameraAgent) {
    CAgentView* view = cameraAgent ? ManagerFindAgent(cameraAgent) : nullptr;
    AvShadowRankAround(view ? view->m_position : Vec3{0, 0, 0});
}

void AvShadowFinishTransitions() {
    CShadow* first = s_transitions.Head();
    if (!first || first->inTransition)
        return;
    for (CShadow* s = first; s; s = s_transitions.Next(s)) {
        ReturnSlot(s);
        s->reset = true;
    }
    while (CShadow* s = s_transitions.Head()) {
        s->transLink.Unlink();
        if (s->target >= 0) {
            --s_transitioning[s->target];
            TakeSlot(s, s->target);
        }
        s->target = -1;
        s->alpha = 0;
        s->rate = -SHADOW_TRANSITION_RATE;
    }
}

// A new controlled shadow: the groups are refilled around it at once, without fading.
static void ReassignAround(const Vec3& point) {
    CancelTransitions();
    Sort(point);
    for (unsigned i = 0; i < s_sorted.Count(); ++i) {
        CShadow* s = s_sorted[i];
        if (GroupAt(i) != s->group) {
            if (s->group < 0)
                s->reset = true;
            ReturnSlot(s);
        }
    }
    for (unsigned i = 0; i < s_sorted.Count(); ++i) {
        CShadow* s = s_sorted[i];
        int group = GroupAt(i);
        if (group >= 0 && s->group != group)
            TakeSlot(s, group);
    }
}

HShadow AvShadowCreateSized(float radius, float height, const Vec3& position, bool controlled) {
    CShadow* s = new CShadow;
    s->position = position;
    s->controlled = controlled;
    bool oversized = !(radius < SHADOW_OVERSIZE_RADIUS) || !(height < SHADOW_OVERSIZE_HEIGHT);
    if (!oversized) {
        for (unsigned g = 0; g < s_groupCount; ++g) {
            if (s_free[g].Count() > s_transitioning[g]) {
                TakeSlot(s, (int)g);
                break;
            }
        }
        s->ranked = true;
        s_ranked.Link(s);
    }
    HShadow handle = HandleCreate(s, "HShadow", 0);
    if (controlled && s->ranked)
        ReassignAround(position);
    return handle;
}

HShadow AvShadowCreate(HModel model, const Vec3& position, bool controlled) {
    float radius = 0, top = 0, bottom = 0;
    ModelGetBounds(model, 0, &radius, &top, &bottom);
    float scale = ModelGetScale(model);
    return AvShadowCreateSized(radius * scale, (top - bottom) * scale, position, controlled);
}

float AvShadowStep(HShadow shadow, const Vec3& position, float seconds, float cameraDistance) {
    CShadow* s = Get(shadow);
    s->position = position;
    float maxDistance = AvShadowDistanceMax();
    float factor = cameraDistance <= SHADOW_FADE_START
                       ? 1
                       : (maxDistance - cameraDistance) / (maxDistance - SHADOW_FADE_START);
    factor = std::clamp(factor, 0.0f, 1.0f);
    float fade = factor;
    if (s->rate != 0) {
        s->alpha = std::clamp(s->alpha - seconds * s->rate, 0.0f, 1.0f);
        if (s->alpha == 0 || s->alpha == 1)
            s->rate = 0;
        fade = std::min(factor, s->alpha);
    }
    if (s->rate == 0)
        s->inTransition = false;
    return fade;
}

void AvShadowFadeOut(HShadow shadow, float seconds) {
    CShadow* s = Get(shadow);
    s->alpha = 1;
    s->rate = seconds > 0 ? 1 / seconds : 0;
}

int AvShadowGetGroup(HShadow shadow) {
    return Get(shadow)->group;
}

float AvShadowGetAlpha(HShadow shadow) {
    return Get(shadow)->alpha;
}

float AvShadowGetRate(HShadow shadow) {
    return Get(shadow)->rate;
}

float AvShadowClampElevation(float radians) {
    if (!(radians >= SHADOW_ELEVATION_MIN))
        return SHADOW_ELEVATION_MIN;
    return radians > SHADOW_ELEVATION_MAX ? SHADOW_ELEVATION_MAX : radians;
}

float AvShadowDarkness(float base, const uint8_t lightRgb[3], float intensity) {
    float lit = (0.212671f * lightRgb[0] + 0.71516f * lightRgb[1] + 0.072169f * lightRgb[2]) * intensity / 255;
    return std::min(base + 1 - lit, SHADOW_DARKNESS_MAX);
}
