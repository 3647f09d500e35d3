#include "Client/AgentView/AvGhost.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/List.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Math.h"
#include "Client/AgentView/AvAgent.h"
#include "Client/AgentView/AvManager.h"
#include "Client/AgentView/AvTrigger.h"
#include "Client/AgentView/AvUtil.h"
#include "Client/Const/Programmer/ConstColor.h"
#include "Engine/Gr/GrTextureMod.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Model/ModelApi.h"
#include "Engine/Model/ModelEffectAnim.h"
#include "Engine/Model/ModelMtl.h"
#include "Engine/Model/ModelPreload.h"
#include "Engine/Model/ModelQuery.h"
#include "Engine/Model/ModelSeq.h"
#include "Engine/Model/ModelTime.h"

#include <math.h>
#include <string.h>

using IAgentView::CTrigger;

// The action code of a queued sequence change of a ghost.
constexpr int32_t ACTION_GHOST_CHANGE_SEQUENCE = 28;

// Numbered colours a ghost can take; others are refused at the caller's boundary.
constexpr uint32_t GHOST_COLOUR_LAST = 7;

struct AvGhost {
    uint32_t followed = 0;
    uint32_t attachKey = 0;
    AvGhostCallback endCallback = nullptr;
    Vec2 facing = {1, 0};
    uint32_t flags = 0;
    HModel model = nullptr;
    uint32_t target = 0;
    Vec3 position = {0, 0, 0};
    TList<CTrigger> triggers{&CTrigger::ownerLink};
    TLink link;
};

struct WaterPair {
    uint32_t agent;
    AvGhost* ghost;
};

static TList<AvGhost> s_active{&AvGhost::link};
static TList<AvGhost> s_ended{&AvGhost::link};
static TList<AvGhost> s_free{&AvGhost::link};
static TArray<WaterPair> s_water;

static void OnGhostTrigger(CTrigger* trigger);

static void Schedule(AvGhost* ghost, int32_t type, float delay, uintptr_t param2) {
    CTrigger* trigger = AvTriggerCreateWithCallback(type, delay, (uintptr_t)ghost, param2, OnGhostTrigger);
    ghost->triggers.Link(trigger);
}

static void RemoveWaterPairs(AvGhost* ghost) {
    for (unsigned i = 0; i < s_water.Count();) {
        if (s_water[i].ghost == ghost) {
            s_water[i] = s_water[s_water.Count() - 1];
            s_water.SetCount(s_water.Count() - 1);
        } else {
            ++i;
        }
    }
}

// Model, triggers with their actions, water pairs: what a ghost holds.
static void Release(AvGhost* ghost) {
    HandleCloseOptional(ghost->model);
    ghost->model = nullptr;
    while (CTrigger* trigger = ghost->triggers.Head()) {
        while (IAgentView::ActionChar* action = trigger->actions.Head())
            AvActionFree(action);
        AvTriggerCancel(trigger);
        // A trigger being fired is only detached; make sure it left the list either way.
        if (ghost->triggers.Head() == trigger)
            trigger->ownerLink.Unlink();
    }
    if (ghost->flags & GHOST_FLAG_WATER_EFFECT)
        RemoveWaterPairs(ghost);
}

void AvGhostDestroy(AvGhost* ghost) {
    Release(ghost);
    s_ended.Link(ghost);
}

static AvGhost* Start(HModel model, uint32_t sequenceId, float lifetime, const Vec3& point, uint32_t flags) {
    AvGhost* ghost = s_free.Head();
    if (ghost)
        ghost->link.Unlink();
    else
        ghost = new AvGhost;
    ghost->followed = 0;
    ghost->attachKey = 0;
    ghost->endCallback = nullptr;
    ghost->target = 0;
    ghost->facing = {1, 0};
    ghost->flags = flags;
    ghost->model = model;
    ghost->position = point;

    uint32_t count = 0, first = 0;
    ModelGetSequenceRange(model, sequenceId, &count, &first);
    if (!count)
        first = 0;
    uint32_t playFlags = 2;
    if (lifetime == 0) {
        playFlags = 6;
        ModelSequenceInfo info = {};
        ModelGetSequenceInfo(model, first, &info);
        lifetime = info.duration;
    }
    ModelPlaySequenceIndex(model, first, playFlags);
    if (!isinf(lifetime))
        Schedule(ghost, IAgentView::TRIGGER_TYPE_GHOST_DESTROY_START, lifetime > 0 ? lifetime : 0, 0);
    s_active.Link(ghost);
    return ghost;
}

static bool FlagsAccepted(uint32_t flags) {
    if ((flags & GHOST_FLAG_CENTER_ON_BODY) && (flags & GHOST_FLAG_WATER_EFFECT)) {
        LogWrite(LOG_TYPE_ERROR, "ghost refused: centred on the body and on the water at once (flags 0x%x)", flags);
        return false;
    }
    return true;
}

AvGhost* AvGhostCreateFromFile(const char16_t* fileName, uint32_t sequenceId, float lifetime, const Vec3& point,
                               uint32_t flags) {
    if (!FlagsAccepted(flags))
        return nullptr;
    if (!(flags & GHOST_FLAG_NO_PRELOAD) && !ModelPreload(fileName))
        return nullptr;
    HModel model = ModelCreate(fileName, point, (flags & GHOST_FLAG_MODEL_OPTION) ? 10 : 2, nullptr);
    if (!model)
        return nullptr;
    ModelSetCategory(model, 2);
    return Start(model, sequenceId, lifetime, point, flags);
}

AvGhost* AvGhostCreateAtPoint(HModel model, uint32_t sequenceId, float lifetime, const Vec3& point, uint32_t flags) {
    if (!model || !FlagsAccepted(flags))
        return nullptr;
    return Start(HandleDuplicate(model), sequenceId, lifetime, point, flags);
}

AvGhost* AvGhostCreateAtAgent(HModel model, uint32_t sequenceId, float lifetime, uint32_t agent, uint32_t flags) {
    if (!model || !FlagsAccepted(flags))
        return nullptr;
    Vec3 point = {0, 0, 0};
    if (CAgentView* view = ManagerFindAgent(agent)) {
        point = view->m_position;
        if (flags & GHOST_FLAG_CENTER_ON_BODY)
            point.z -= view->Height() / 2;
        ModelSetPositionOnly(model, point);
    }
    return Start(HandleDuplicate(model), sequenceId, lifetime, point, flags);
}

void AvGhostFollowAgent(AvGhost* ghost, uint32_t agent) {
    ghost->followed = agent;
    ghost->attachKey = ModelGetAttachKey(ghost->model);
    ghost->flags |= GHOST_FLAG_FOLLOW_AGENT | GHOST_FLAG_DIRTY;
    if (ghost->flags & GHOST_FLAG_WATER_EFFECT)
        s_water.Add(WaterPair{agent, ghost});
}

AvGhost* AvGhostFindByAgent(uint32_t agent) {
    for (unsigned i = 0; i < s_water.Count(); ++i) {
        if (s_water[i].agent == agent)
            return s_water[i].ghost;
    }
    return nullptr;
}

void AvGhostSetBeamTarget(AvGhost* ghost, uint32_t agent) {
    ghost->target = agent;
    ghost->flags |= GHOST_FLAG_BEAM | GHOST_FLAG_DIRTY;
}

void AvGhostFaceAgent(AvGhost* ghost, uint32_t agent) {
    ghost->target = agent;
    ghost->flags |= GHOST_FLAG_FACE_TARGET | GHOST_FLAG_DIRTY;
}

void AvGhostSetFacing(AvGhost* ghost, const Vec2& direction) {
    ghost->facing = direction;
    ghost->flags &= ~GHOST_FLAG_FACE_TARGET;
    ghost->flags |= GHOST_FLAG_DIRTY;
}

void AvGhostSetScale(AvGhost* ghost, float scale) {
    if (scale != 0)
        ModelSetScale(ghost->model, scale);
}

void AvGhostSetColor(AvGhost* ghost, uint32_t colorId) {
    // Colour ids come from data rows: an unknown one leaves the ghost as drawn.
    if (!colorId || colorId > GHOST_COLOUR_LAST) {
        LogWrite(LOG_TYPE_ERROR, "ghost colour %u unknown; left uncoloured", colorId);
        return;
    }
    HGrTexture texture = nullptr, second = nullptr;
    ModelGetBlitTexture(ghost->model, 0, &texture, &second);
    HandleCloseOptional(second);
    if (!texture)
        return;
    const ColorAdjust* adjust = ConstColorGetInfo(colorId);
    GrTextureAdjustColor(texture, adjust->brightness, adjust->contrast, adjust->hue, adjust->saturation,
                         adjust->lightness);
    HandleClose(texture);
}

void AvGhostPlaySequence(AvGhost* ghost, uint32_t sequenceId) {
    ModelPlaySequence(ghost->model, sequenceId, 0);
}

void AvGhostSetEndCallback(AvGhost* ghost, AvGhostCallback callback) {
    ghost->endCallback = callback;
}

void AvGhostEndAfter(AvGhost* ghost, float seconds) {
    if (ghost->flags & GHOST_FLAG_WATER_EFFECT)
        RemoveWaterPairs(ghost);
    Schedule(ghost, IAgentView::TRIGGER_TYPE_GHOST_DESTROY_START, seconds > 0 ? seconds : 0, 0);
}

static void OnGhostTrigger(CTrigger* trigger) {
    AvGhost* ghost = (AvGhost*)trigger->param1;
    switch (trigger->type) {
    case IAgentView::TRIGGER_TYPE_GHOST_DESTROY_START: {
        trigger->ownerLink.Unlink();
        if (ghost->endCallback)
            ghost->endCallback(ghost);
        // The callback may have destroyed the ghost itself.
        if (!ghost->model)
            return;
        float left = ModelGetEmitterTimeLeft(ghost->model, true);
        if (left <= 0) {
            AvGhostDestroy(ghost);
        } else {
            ghost->flags |= GHOST_FLAG_ENDING;
            Schedule(ghost, IAgentView::TRIGGER_TYPE_GHOST_DESTROY_FINAL, left, (uintptr_t)ghost->model);
        }
        break;
    }
    case IAgentView::TRIGGER_TYPE_GHOST_DESTROY_FINAL:
        trigger->ownerLink.Unlink();
        AvGhostDestroy(ghost);
        break;
    case IAgentView::TRIGGER_TYPE_SEQUENCE_CHANGE:
        while (IAgentView::ActionChar* action = trigger->actions.Head()) {
            ASSERT_MSG(action->code == ACTION_GHOST_CHANGE_SEQUENCE,
                       "action->code == ACTION_GHOST_CHANGE_SEQUENCE");
            ModelPlaySequence(ghost->model, (uint32_t)action->args[0], 0);
            AvActionFree(action);
        }
        trigger->ownerLink.Unlink();
        break;
    default:
        ASSERT_MSG(false,
                   "trigger->GetType() == TRIGGER_TYPE_GHOST_DESTROY_START || trigger->GetType() == "
                   "TRIGGER_TYPE_GHOST_DESTROY_FINAL || trigger->GetType() == TRIGGER_TYPE_SEQUENCE_CHANGE");
    }
}

static bool Animated(const CAgentView* view) {
    return view && view->m_model && (view->m_flags & AV_FLAG_DRAWN);
}

static void PlaceOnFollowed(AvGhost* ghost) {
    ASSERT_MSG(ghost->flags & GHOST_FLAG_FOLLOW_AGENT, "m_flags & GHOST_FLAG_FOLLOW_AGENT");
    CAgentView* view = ManagerFindAgent(ghost->followed);
    if (!view)
        return;
    ghost->flags |= GHOST_FLAG_DIRTY;
    bool placed = false;
    if (ghost->attachKey && Animated(view)) {
        CAgentView* target = (ghost->flags & GHOST_FLAG_BEAM) ? ManagerFindAgent(ghost->target) : nullptr;
        if (Animated(target)) {
            Vec3 source, end;
            view->GetActionPoint(ghost->attachKey, &source);
            target->GetActionPoint(ghost->attachKey, &end);
            uint32_t words[4];
            float v[4] = {source.x, source.y, source.z, 0};
            memcpy(words, v, sizeof words);
            ModelSetMaterialParam(ghost->model, 1, words);
            float w[4] = {end.x, end.y, end.z, 0};
            memcpy(words, w, sizeof words);
            ModelSetMaterialParam(ghost->model, 2, words);
            ghost->position = view->m_position;
            placed = true;
        } else if (AvFindActionPoint(view->m_model, ghost->attachKey, &ghost->position)) {
            placed = true;
        }
    }
    if (!placed) {
        ghost->position = view->m_position;
        if (ghost->flags & GHOST_FLAG_CENTER_ON_BODY)
            ghost->position.z -= view->Height() / 2;
    }
    if (ghost->flags & GHOST_FLAG_WATER_EFFECT)
        ghost->position.z = MapGetWaterHeight() - GHOST_WATER_DEPTH;
}

static void UpdateOne(AvGhost* ghost, float dt, TArray<HGrModel>* models) {
    if (ghost->flags & GHOST_FLAG_FOLLOW_AGENT)
        PlaceOnFollowed(ghost);
    CAgentView* target = (ghost->flags & GHOST_FLAG_FACE_TARGET) ? ManagerFindAgent(ghost->target) : nullptr;
    if (target) {
        ghost->facing = MathNormalize2(
            Vec2{target->m_position.x - ghost->position.x, target->m_position.y - ghost->position.y});
        ghost->flags |= GHOST_FLAG_DIRTY;
    } else if (ghost->flags & GHOST_FLAG_FOLLOW_AGENT) {
        if (CAgentView* view = ManagerFindAgent(ghost->followed)) {
            ghost->facing = view->m_facing;
            ghost->flags |= GHOST_FLAG_DIRTY;
        }
    }
    if (ghost->facing.x == 0 && ghost->facing.y == 0)
        ghost->facing = {1, 0};
    if (ghost->flags & GHOST_FLAG_DIRTY)
        ModelSetPosition(ghost->model, ghost->position, Vec3{ghost->facing.x, ghost->facing.y, 0});
    unsigned before = models ? models->Count() : 0;
    ModelAnimate(ghost->model, dt, models, ghost->flags & GHOST_FLAG_ENDING);
    // The queue holds its own references, as the drawing closes them.
    for (unsigned i = before; models && i < models->Count(); ++i)
        (*models)[i] = HandleDuplicate((*models)[i]);
    ghost->flags &= ~GHOST_FLAG_DIRTY;
}

bool AvGhostUpdateAll(float dt, TArray<HGrModel>* models) {
    while (AvGhost* ghost = s_ended.Head())
        s_free.Link(ghost);
    unsigned before = models ? models->Count() : 0;
    for (AvGhost* ghost = s_active.Head(); ghost;) {
        AvGhost* next = s_active.Next(ghost);
        if (ghost->model)
            UpdateOne(ghost, dt, models);
        ghost = next;
    }
    return models && models->Count() != before;
}

void AvGhostShutdown() {
    for (TList<AvGhost>* list : {&s_active, &s_ended, &s_free}) {
        while (AvGhost* ghost = list->Head()) {
            Release(ghost);
            ghost->link.Unlink();
            delete ghost;
        }
    }
    s_water.Clear();
}

HModel AvGhostGetModel(const AvGhost* ghost) {
    return ghost->model;
}

uint32_t AvGhostGetFlags(const AvGhost* ghost) {
    return ghost->flags;
}

Vec3 AvGhostGetPosition(const AvGhost* ghost) {
    return ghost->position;
}

Vec2 AvGhostGetFacing(const AvGhost* ghost) {
    return ghost->facing;
}

uint32_t AvGhostGetFollowed(const AvGhost* ghost) {
    return ghost->followed;
}

unsigned AvGhostGetActiveCount() {
    unsigned count = 0;
    for (AvGhost* ghost = s_active.Head(); ghost; ghost = s_active.Next(ghost))
        ++count;
    return count;
}

AvGhost* AvGhostGetActive(unsigned index) {
    AvGhost* ghost = s_active.Head();
    for (; ghost && index; --index)
        ghost = s_active.Next(ghost);
    return ghost;
}
