#include "Client/AgentView/AvCharEmote.h"

#include "Base/Rtl/Array.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Log.h"
#include "Client/AgentView/AvChar.h"
#include "Client/AgentView/AvCharAction.h"
#include "Client/AgentView/AvCharGhost.h"
#include "Client/AgentView/AvCharLink.h"
#include "Client/AgentView/AvCharPlay.h"
#include "Client/AgentView/AvGhost.h"
#include "Client/AgentView/AvSeq.h"
#include "Client/AgentView/AvUtil.h"
#include "Client/Char/Cli/ChCliApi.h"

#include <math.h>

namespace {

constexpr uint32_t ANIM_EMOTE = 12;
constexpr uint32_t ANIM_EMOTE_LOOP = 13;
constexpr uint32_t ANIM_SPECIAL_IDLE = 16;
constexpr uint32_t ANIM_PICK_UP = 33;
constexpr uint32_t ANIM_SCRIPTED = 59;
constexpr uint32_t ANIM_SCRIPTED_LOOP = 60;
constexpr uint32_t SEQ_EVENT_PICK_UP = 1;

// Profession emote sequences by profession 1-10: appearance field 6 equal to 1, otherwise.
constexpr uint32_t PROFESSION_SEQUENCES[11][2] = {
    {0x3730e023, 0x3730e023},  // any other profession
    {0x3730e013, 0x3730e023}, {0x3730e013, 0x3730e013}, {0x4ef90442, 0x51a96ba6}, {0x352ab742, 0x3730e013},
    {0x4fa342d5, 0x352ab742}, {0x51a96bb6, 0x3730e013}, {0x3730e015, 0x352ab742}, {0x3730e015, 0x3730e015},
    {0xd18c4b39, 0xd18c4b3a}, {0xd559e6f2, 0xd559e6f2},
};
constexpr uint32_t PROFESSION_EFFECTS[2] = {352171, 352174};
constexpr uint32_t LEVEL_EFFECTS[5] = {143808, 143811, 151825, 157995, 345363};
constexpr uint32_t EMOTE_EFFECTS[12] = {344776, 344787, 344798, 344801, 344804, 344807,
                                        344810, 344813, 344816, 344819, 344822, 344825};
constexpr uint32_t DANCE_PROPS[10] = {144781, 144782, 144780, 144779, 144776, 175338, 175337, 175343, 275022, 275021};
constexpr uint32_t DANCE_PROP_OTHER = 144780;
// Hand props of professions 9 and 10.
constexpr uint32_t HAND_PROPS[2] = {272500, 272495};
// Dancer partners of professions 7 and 8: appearance field 6 equal to 0, otherwise.
constexpr uint32_t PARTNERS[2][2] = {{193187, 193192}, {193193, 193194}};
constexpr uint32_t SPECIAL_IDLES[5] = {0xb0c99972, 0xd5aa4667, 0x592f606e, 0x3597dd74, 0x34eebc0b};

// The emote props hang as these link types, key 0 (auras keep their own keys).
constexpr int32_t LINK_HAND_PROP = CHAR_LINK_AURA;
constexpr int32_t LINK_DANCE_PROP = CHAR_LINK_DANCE_PROP;

struct Dancer {
    uint32_t agent;
    AvGhost* partner;
};
TArray<Dancer> s_dancers;

// The class record's profession; the shown one for a class that names none.
uint32_t ClassProfession(const CCharView* view) {
    uint32_t classId = view->m_classOverride ? view->m_classOverride : view->m_classId;
    uint32_t profession = view->m_agentId ? CharCliGetCharacter(classId).words[5] : 0;
    if (profession >= 1 && profession <= 10)
        return profession;
    uint8_t primary, secondary;
    CharViewGetProfessions(view, &primary, &secondary);
    return primary;
}

bool SecondVariant(const CCharView* view) {
    return (view->m_viewFlags & CHAR_VIEW_SECOND_VARIANT) != 0;
}

// A random variant of the sequence as the one-shot emote animation, when the model has it.
void PlayEmote(CCharView* view, uint32_t sequence) {
    if (!view->m_model)
        return;
    int index = AvSeqPickIndex(view->m_model, sequence, 0);
    if (index >= 0)
        CharAnimStart(view, ANIM_EMOTE, sequence, (uint32_t)index, INFINITY);
}

bool Live(const AvGhost* ghost) {
    for (unsigned i = 0; i < AvGhostGetActiveCount(); ++i)
        if (AvGhostGetActive(i) == ghost)
            return true;
    return false;
}

void Unregister(uint32_t agent) {
    for (unsigned i = 0; i < s_dancers.Count(); ++i)
        if (s_dancers[i].agent == agent) {
            if (Live(s_dancers[i].partner))
                AvGhostDestroy(s_dancers[i].partner);
            s_dancers.DeleteUnordered(i);
            return;
        }
}

void RemoveDancer(CCharView* view) {
    if (!(view->m_viewFlags & CHAR_VIEW_DANCER))
        return;
    Unregister(view->m_agentId);
    view->m_viewFlags &= ~CHAR_VIEW_DANCER;
}

void AddPartner(CCharView* view, uint32_t profession) {
    if (view->m_viewFlags & CHAR_VIEW_DANCER)
        return;
    uint32_t file = PARTNERS[profession == 8][SecondVariant(view) ? 1 : 0];
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, file);
    AvGhost* partner = AvGhostCreateFromFile(path, CHAR_EMOTE_DANCE, INFINITY, view->m_position, GHOST_FLAG_NO_PRELOAD);
    if (!partner) {
        // The partner's model is the game data's: without one the dance goes on alone.
        AvLog(LOG_TYPE_ERROR, "Dancer from file %u not made (AgentId=%u)", file, view->m_agentId);
        return;
    }
    AvGhostSetFacing(partner, view->m_facing);
    Unregister(view->m_agentId);
    s_dancers.Add(Dancer{view->m_agentId, partner});
    view->m_viewFlags |= CHAR_VIEW_DANCER;
}

void LinkProp(CCharView* view, int32_t type, uint32_t file) {
    if (CharViewLinkObject(view, type, 0, file, 1, CHAR_LINK_FLAG_UNLOADED))
        view->m_viewFlags |= CHAR_VIEW_EMOTE_PROP;
}

void Emote(CCharView* view, uint32_t sequence, uint32_t flags, uint32_t variant) {
    CharPlayState& play = view->m_play;
    if (CharAnimPriority(play.animation) > CharAnimPriority(ANIM_EMOTE))
        return;
    uint32_t animation = flags & CHAR_EMOTE_LOOP ? ANIM_EMOTE_LOOP : ANIM_EMOTE;
    bool reapply = false;
    if (flags & CHAR_EMOTE_LOOP) {
        if (flags & CHAR_EMOTE_KEEP) {
            if (sequence == play.seqName)
                return;
        } else {
            reapply = true;
        }
    }
    if (!(flags & CHAR_EMOTE_KEEP))
        RemoveDancer(view);
    bool override = view->m_compositeOverride != nullptr;
    bool propAttached = (view->m_viewFlags & CHAR_VIEW_EMOTE_PROP) != 0;
    if (sequence == CHAR_EMOTE_DANCE) {
        uint8_t primary, secondary;
        CharViewGetProfessions(view, &primary, &secondary);
        bool allowed = false;
        if ((flags & CHAR_EMOTE_PARTNER) && (primary == 7 || primary == 8) && !override) {
            uint32_t profession = ClassProfession(view);
            AddPartner(view, profession == 8 ? 8 : 7);
            allowed = true;
        }
        // The prop already in the hand allows the dance as well: a dance asked again keeps it.
        if ((flags & CHAR_EMOTE_HAND_PROP) && (primary == 9 || primary == 10) && !override) {
            if (!propAttached)
                LinkProp(view, LINK_HAND_PROP, HAND_PROPS[ClassProfession(view) == 10]);
            allowed = true;
        }
        if (!allowed)
            sequence = CHAR_EMOTE_PLAIN_DANCE;
    } else if ((flags & CHAR_EMOTE_PROP) && !override && !propAttached) {
        uint32_t profession = ClassProfession(view);
        LinkProp(view, LINK_DANCE_PROP, CharEmoteDanceProp(profession));
    }
    int index = view->m_model ? AvSeqPickIndex(view->m_model, sequence, variant) : -1;
    if (index < 0) {
        CharAnimPlay(view, CharAnimCurrent(view));
        return;
    }
    CharAnimStart(view, animation, sequence, (uint32_t)index, INFINITY);
    if (reapply)
        view->m_viewFlags |= CHAR_VIEW_SEQ_RESTART;
}

void PickUp(CCharView* view) {
    CharPlayState& play = view->m_play;
    if (CharAnimPriority(play.animation) < CharAnimPriority(ANIM_PICK_UP))
        CharAnimPlay(view, ANIM_PICK_UP);
    float at = view->m_model && play.seqIndex != CHAR_SEQ_INDEX_NONE
                   ? AvSeqFindEvent(view->m_model, (int)play.seqIndex, SEQ_EVENT_PICK_UP)
                   : INFINITY;
    if (!isfinite(at))
        at = 0;
    float scale = play.animScale > 0 ? play.animScale : 1;
    CharAnimSchedule(view, at / scale, IAgentView::TRIGGER_TYPE_PICK_UP, 0, 0);
}

}  // namespace

uint32_t CharEmoteProfessionSequence(uint32_t profession, bool secondVariant) {
    return PROFESSION_SEQUENCES[profession <= 10 ? profession : 0][secondVariant ? 0 : 1];
}

uint32_t CharEmoteLevelClass(uint32_t level) {
    int32_t c = ((int32_t)level - 3) / 3;
    if (level > 0x7FFFFFFF || c >= 4)
        return 4;
    return c < 1 ? 0 : (uint32_t)c;
}

uint32_t CharEmoteDanceProp(uint32_t profession) {
    return profession >= 1 && profession <= 10 ? DANCE_PROPS[profession - 1] : DANCE_PROP_OTHER;
}

unsigned CharEmoteDancerCount() {
    return s_dancers.Count();
}

void CharViewShowEmote(CCharView* view, const IAgentView::ActionChar* action) {
    const uintptr_t* a = action->args;
    switch (action->code) {
    case IAgentView::ACTION_EMOTE:
        Emote(view, (uint32_t)a[0], (uint32_t)a[1] & 0xFF, (uint32_t)a[2]);
        break;
    case IAgentView::ACTION_PROFESSION_EMOTE: {
        PlayEmote(view, CharEmoteProfessionSequence(ClassProfession(view), SecondVariant(view)));
        if (uint32_t b = (uint32_t)a[1])
            CharViewPlayEffectFile(view, PROFESSION_EFFECTS[(b < 2 ? 1 : 2) - 1], 0);
        break;
    }
    case IAgentView::ACTION_EMOTE_INTENSITY:
        PlayEmote(view, (uint32_t)a[0]);
        CharViewPlayEffectFile(view, LEVEL_EFFECTS[CharEmoteLevelClass((uint32_t)a[1])], 0);
        break;
    case IAgentView::ACTION_EMOTE_EFFECT:
        PlayEmote(view, (uint32_t)a[0]);
        if (uint32_t b = (uint32_t)a[1])
            CharViewPlayEffectFile(view, EMOTE_EFFECTS[(b < 12 ? b : 12) - 1], 0);
        break;
    case IAgentView::ACTION_PICK_UP:
        PickUp(view);
        break;
    default:
        break;
    }
}

void CharViewStartSpecialIdle(CCharView* view) {
    view->m_viewFlags |= CHAR_VIEW_SPECIAL_IDLE;
    uint8_t idle = view->m_dataVisible.specialIdle;
    if (idle >= 1 && idle <= 5 && view->m_model) {
        uint32_t sequence = SPECIAL_IDLES[idle - 1];
        int index = AvSeqPickIndex(view->m_model, sequence, 0);
        if (index >= 0) {
            CharAnimStartSequence(view, ANIM_SPECIAL_IDLE, sequence, (uint32_t)index);
            return;
        }
    }
    CharAnimPlay(view, ANIM_SPECIAL_IDLE);
}

int64_t CharViewPlayScripted(CCharView* view, uint32_t sequence, bool loop, uint32_t variant) {
    uint32_t priority = CharAnimPriority(view->m_play.animation);
    if (priority > CharAnimPriority(ANIM_SCRIPTED))
        return priority;
    int index = view->m_model ? AvSeqPickIndex(view->m_model, sequence, variant) : -1;
    if (index < 0)
        return -1;
    CharAnimStart(view, loop ? ANIM_SCRIPTED_LOOP : ANIM_SCRIPTED, sequence, (uint32_t)index, INFINITY);
    return sequence;
}

void CharViewEndScripted(CCharView* view) {
    if (view->m_play.animation == ANIM_SCRIPTED_LOOP)
        CharAnimPlay(view, CharAnimCurrent(view));
}

void CharViewEmoteRefresh(CCharView* view) {
    if (!(view->m_viewFlags & (CHAR_VIEW_EMOTE_PROP | CHAR_VIEW_DANCER)))
        return;
    uint32_t animation = view->m_play.animation;
    if (animation == ANIM_EMOTE || animation == ANIM_EMOTE_LOOP)
        return;
    if (view->m_viewFlags & CHAR_VIEW_EMOTE_PROP) {
        CharViewUnlinkObject(view, LINK_DANCE_PROP, 0);
        CharViewUnlinkObject(view, LINK_HAND_PROP, 0);
    }
    RemoveDancer(view);
    view->m_viewFlags &= ~(CHAR_VIEW_EMOTE_PROP | CHAR_VIEW_DANCER);
}

void CharViewRemoveDancer(CCharView* view) {
    RemoveDancer(view);
}

void CharViewEmoteShutdown() {
    s_dancers.Clear();
}
