#include "Client/AgentView/AvCharGhost.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Exe/ExeArchive.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/Str.h"
#include "Client/AgentView/AvChar.h"
#include "Client/AgentView/AvGhost.h"
#include "Client/AgentView/AvManager.h"
#include "Client/Const/Tool/ConstEffect.h"
#include "Client/Const/Tool/ConstSkill.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Model/ModelApi.h"
#include "Engine/Model/ModelLink.h"
#include "Engine/Model/ModelPreload.h"
#include "Engine/Model/ModelQuery.h"
#include "Engine/Model/ModelSeq.h"
#include "Engine/Sound/SndMain.h"

using IAgentView::PendingGhost;

// Attachment key of an effect made of a pair of models, and the pair's two keys.
constexpr uint32_t ATTACH_PAIR = 0x1d0cf4fe;
constexpr uint32_t ATTACH_PAIR_SECOND = 0x5f19ea9b;
constexpr uint32_t ATTACH_PAIR_FIRST = 0x0932b878;
// Geometry flag of beam effects: always a free ghost.
constexpr uint32_t GEOMETRY_FLAG_BEAM = 0x200;
// Skeleton flags: the ghost follows the agent; the ghost faces its target.
constexpr uint32_t SKELETON_FLAG_FOLLOW = 0x10;
constexpr uint32_t SKELETON_FLAG_FACE = 0x20;
// Model flag of the camera agent's own effects.
constexpr int32_t MODEL_FLAG_OWN = 8;

static TList<PendingGhost> s_pending{&PendingGhost::link};
static bool s_closed = false;

PendingGhost* PendingGhostCreate(CCharView* view, const char16_t* fileName, uint32_t sequence, float lifetime,
                                 int32_t placement) {
    PendingGhost* record = (PendingGhost*)MemAlloc(sizeof(PendingGhost), 0, "PendingGhost", __LINE__);
    new (record) PendingGhost{};
    record->view = view;
    record->fileName = StrDup(fileName);
    record->sequence = sequence;
    record->lifetime = lifetime;
    record->placement = placement;
    return record;
}

void PendingGhostFree(PendingGhost* record) {
    record->link.Unlink();
    MemFree(record->fileName);
    record->~PendingGhost();
    MemFree(record);
}

static void Realise(PendingGhost* record) {
    ASSERT_MSG(record->fileName, "pending.filename");
    CCharView* view = record->view;
    int32_t modelFlags = record->modelFlags | ((record->ghostFlags & GHOST_FLAG_MODEL_OPTION) ? 0xa : 2);
    HModel m = ModelCreate(record->fileName, record->point, (uint32_t)modelFlags, nullptr);
    if (!m) {
        LogWrite(LOG_TYPE_ERROR, "Effect model not made (AgentId=%u)", view->m_agentId);
        return;
    }
    ModelSetCategory(m, 2);
    uint32_t key = ModelGetAttachKey(m);
    uint32_t geometry = ModelGetGeometryFlags(m);
    uint32_t ghostFlags = (uint32_t)record->ghostFlags | GHOST_FLAG_NO_PRELOAD;
    bool linked = (record->placement & PENDING_GHOST_LINK) && key && !(geometry & GEOMETRY_FLAG_BEAM) && view->m_model;
    if (!linked) {
        AvGhost* ghost;
        bool atPoint = (record->placement & PENDING_GHOST_AT_POINT) != 0;
        if (atPoint)
            ghost = AvGhostCreateAtPoint(m, record->sequence, record->lifetime, record->point, ghostFlags);
        else
            ghost = AvGhostCreateAtAgent(m, record->sequence, record->lifetime, view->m_agentId, ghostFlags);
        ASSERT_MSG(ghost, "ghost");
        if (!atPoint) {
            uint32_t skeleton = ModelGetSkeletonFlags(m);
            if ((record->placement & PENDING_GHOST_FOLLOW) || (skeleton & SKELETON_FLAG_FOLLOW) ||
                (ghostFlags & GHOST_FLAG_WATER_EFFECT) || (geometry & GEOMETRY_FLAG_BEAM))
                AvGhostFollowAgent(ghost, view->m_agentId);
            if (record->target && AgentIsValid(record->target)) {
                if (geometry & GEOMETRY_FLAG_BEAM)
                    AvGhostSetBeamTarget(ghost, record->target);
                else if (skeleton & SKELETON_FLAG_FACE)
                    AvGhostFaceAgent(ghost, record->target);
            }
        }
        if (record->colour)
            AvGhostSetColor(ghost, (uint32_t)record->colour);
        if (record->placement & PENDING_GHOST_SCALE)
            AvGhostSetScale(ghost, view->Radius() * (1.0f / 14));
    } else if (key == ATTACH_PAIR) {
        HModel second = ModelCreate(record->fileName, record->point, (uint32_t)modelFlags, nullptr);
        if (second) {
            ModelSetCategory(second, 2);
            ModelLink(view->m_model, ATTACH_PAIR_SECOND, second, 3);
            HandleClose(second);
        }
        ModelLink(view->m_model, ATTACH_PAIR_FIRST, m, 3);
    } else {
        ModelLink(view->m_model, key, m, 3);
    }
    HandleClose(m);
}

void PendingGhostSubmit(PendingGhost* record) {
    if (s_closed) {
        PendingGhostFree(record);
        return;
    }
    record->fileId = ExtractArchiveFileId(record->fileName, nullptr);
    if (record->fileId && !ModelPreload(record->fileName)) {
        MemFree(record->fileName);
        record->fileName = nullptr;
        s_pending.Link(record);
        return;
    }
    Realise(record);
    PendingGhostFree(record);
}

void PendingGhostPoll() {
    for (PendingGhost* record = s_pending.Head(); record;) {
        PendingGhost* next = s_pending.Next(record);
        ASSERT_MSG(record->fileId, "curr->fileId");
        char16_t path[FILE_ID_MAX_PATH];
        MakeArchiveFilePath(path, record->fileId);
        if (ModelPreload(path)) {
            record->fileName = StrDup(path);
            Realise(record);
            PendingGhostFree(record);
        }
        record = next;
    }
}

void PendingGhostRemoveView(CCharView* view) {
    for (PendingGhost* record = s_pending.Head(); record;) {
        PendingGhost* next = s_pending.Next(record);
        if (record->view == view || (view->m_agentId && record->target == view->m_agentId))
            PendingGhostFree(record);
        record = next;
    }
}

unsigned PendingGhostCount() {
    unsigned count = 0;
    for (PendingGhost* record = s_pending.Head(); record; record = s_pending.Next(record))
        ++count;
    return count;
}

void PendingGhostClose() {
    s_closed = true;
}

void PendingGhostShutdown() {
    while (PendingGhost* record = s_pending.Head())
        PendingGhostFree(record);
    s_closed = false;
}

void CharViewPlayEffectName(CCharView* view, const char16_t* fileName, uint32_t target) {
    if (!view || !fileName)
        return;
    PendingGhost* record = PendingGhostCreate(view, fileName, 0, 0, PENDING_GHOST_LINK);
    if (view->m_agentId && view->m_agentId == AvManagerGetCameraAgent())
        record->modelFlags = MODEL_FLAG_OWN;
    record->target = target;
    PendingGhostSubmit(record);
}

void CharViewPlayEffectFile(CCharView* view, uint32_t fileId, uint32_t target) {
    if (!fileId)
        return;
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, fileId);
    CharViewPlayEffectName(view, path, target);
}

uint32_t CharViewEffectRowFile(const ConstEffectData& row, bool restricted) {
    return restricted && row.restricted ? row.restricted : row.model;
}

uint32_t CharViewEffectFile(uint32_t effect) {
    const ConstEffectData* row = ConstEffectFindData(effect);
    return row ? CharViewEffectRowFile(*row, MissionCliIsRestrictedRegion()) : 0;
}

bool CharViewPlayEffectRow(CCharView* view, uint32_t effect, uint32_t target) {
    // The null view stands for no character: nothing to put an effect on.
    if (!view || !view->m_agentId)
        return false;
    uint32_t file = CharViewEffectFile(effect);
    if (!file)
        return false;
    CharViewPlayEffectFile(view, file, target);
    return true;
}

void CharViewPreloadSkill(uint32_t skill) {
    if (const ConstSkillData* row = ConstSkillFindData(skill))
        CharViewPreloadSkillRow(*row);
}

void CharViewPreloadSkillRow(const ConstSkillData& row) {
    for (uint32_t effect : row.effects)
        if (uint32_t file = CharViewEffectFile(effect)) {
            char16_t path[FILE_ID_MAX_PATH];
            MakeArchiveFilePath(path, file);
            ModelPreload(path);
        }
}

static SndVector SoundPosition(const CCharView* view) {
    return SndVector{view->m_position.x, view->m_position.y, view->m_position.z};
}

void CharViewSpeak(CCharView* view, const char16_t* soundFile, uint32_t flags) {
    if (!soundFile || (view->m_voiceSound && SndIsPlaying(view->m_voiceSound)))
        return;
    HandleCloseOptional(view->m_voiceSound);
    view->m_voiceSound = nullptr;
    flags &= ~VOICE_FLAG_DROPPED;
    if (view->m_playerId)
        flags |= VOICE_FLAG_PLAYER;
    SndVector position = SoundPosition(view);
    view->m_voiceSound = SndPlay3d(soundFile, flags, &position, 0);
    if (view->m_voiceSound && (flags & VOICE_FLAG_LIP_SYNC))
        CharViewStartLipSync(view, view->m_voiceSound);
}

void CharViewStartLipSync(CCharView* view, HSound sound) {
    if (view->m_lipSyncSound)
        CharViewStopLipSync(view);
    ASSERT_MSG(!view->m_lipSyncSound, "!m_lipSyncSound");
    if (!sound)
        return;
    view->m_lipSyncSound = HandleDuplicate(sound);
    if (view->m_model)
        ModelPlaySequenceBlend(view->m_model, CHAR_MOUTH_SEQUENCE, 1, 0);
}

void CharViewStopLipSync(CCharView* view) {
    if (!view->m_lipSyncSound)
        return;
    if (SndIsPlaying(view->m_lipSyncSound))
        SndStop(view->m_lipSyncSound, 0);
    HandleClose(view->m_lipSyncSound);
    view->m_lipSyncSound = nullptr;
    if (view->m_model)
        ModelStopSequence(view->m_model, CHAR_MOUTH_SEQUENCE);
}

void CharViewUpdateVoice(CCharView* view) {
    if (view->m_voiceSound) {
        if (SndIsPlaying(view->m_voiceSound)) {
            SndVector position = SoundPosition(view);
            SndSetPosition(view->m_voiceSound, &position);
        } else {
            HandleClose(view->m_voiceSound);
            view->m_voiceSound = nullptr;
        }
    }
    if (view->m_lipSyncSound && view->m_model) {
        if (SndIsPlaying(view->m_lipSyncSound)) {
            float level = SndGetLevel(view->m_lipSyncSound);
            ModelSetSequencePosition(view->m_model, CHAR_MOUTH_SEQUENCE, level < 1 ? (level > 0 ? level : 0) : 1);
        }
    }
}

void CharViewFreeVoice(CCharView* view) {
    CharViewStopLipSync(view);
    HandleCloseOptional(view->m_voiceSound);
    view->m_voiceSound = nullptr;
}
