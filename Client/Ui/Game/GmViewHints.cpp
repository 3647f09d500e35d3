#include "Client/Ui/Game/GmViewHints.h"

#include "Base/Rtl/Array.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/ChCliAttrib.h"
#include "Client/Char/Cli/ChCliHero.h"
#include "Client/Char/Cli/ChCliSkill.h"
#include "Client/Comm/CommCli.h"
#include "Client/Const/Programmer/ConstKey.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Text/TextCoded.h"

namespace {

constexpr uint32_t TEXT_HERO_LINE = 1643;  // hero name, hint
constexpr uint32_t TEXT_ATTRIBUTE_HINT = 56362;
constexpr uint32_t TEXT_SKILL_HINT = 56560;
constexpr uint32_t TEXT_EQUIP_HINT = 56561;
constexpr uint32_t TEXT_GUIDE_HERO = 82876;
constexpr uint32_t TEXT_GUIDE_HERO_HINT = 82779;
constexpr uint32_t KEY_ACTION_HERO_PANEL = 143;
constexpr uint32_t KEY_ACTION_INVENTORY = 139;
constexpr uint32_t GUIDE_HERO = 16;
constexpr uint32_t MAP_FLAG_GUIDE = 0x40000;
constexpr uint32_t EQUIP_SLOT_WEAPON = 0;

// The coded name of the first key bound to the action; the action's own name when none is.
const char16_t* KeyName(uint32_t action) {
    uint32_t enumIndex = 0, key = 0;
    return ConstKeyGetName(FrameKeyEnumFromOsKey(action, &enumIndex, &key) ? key : action);
}

void PostHeroLine(uint32_t agent, const TArray<char16_t>& hint) {
    // A hero the constants do not name has no line to head.
    const char16_t* name = ICharCliHeroGetName(agent);
    if (!name || !*name)
        return;
    TArray<char16_t> line;
    TextEncodeString(&line, TEXT_HERO_LINE, {{TEXT_PARAM_CODED1, name}, {TEXT_PARAM_CODED2, hint.Ptr()}});
    CommCliShowText(GM_VIEW_HINT_CHANNEL, line.Ptr());
}

bool SkillBarEmpty(uint32_t agent) {
    const CharCliHotKeyState* bar = ICharCliSkillFindBar(agent);
    if (!bar)
        return true;
    for (const CharCliSkillSlot& slot : bar->hotKey)
        if (slot.skill)
            return false;
    return true;
}

}  // namespace

bool GmViewAttributeHintDue(int32_t freePoints, uint32_t totalPoints) {
    return freePoints >= GM_VIEW_HINT_FREE_POINTS && (uint64_t)freePoints * 2 >= totalPoints;
}

void GmViewPostAttributeHint(uint32_t agent) {
    // A hero may join before the server has told its attributes.
    if (!CharCliAttribHasState(agent))
        return;
    int32_t freePoints = CharCliAttribGetPointsFree(agent);
    if (!GmViewAttributeHintDue(freePoints, CharCliAttribGetPointsTotal(agent)))
        return;
    TArray<char16_t> hint;
    TextEncodeString(&hint, TEXT_ATTRIBUTE_HINT,
                     {{TEXT_PARAM_NUM1, (uint32_t)freePoints},
                      {TEXT_PARAM_NUM2, (uint32_t)GM_VIEW_HINT_FREE_POINTS},
                      {TEXT_PARAM_CODED1, KeyName(KEY_ACTION_HERO_PANEL)}});
    PostHeroLine(agent, hint);
}

void GmViewPostHeroHints(bool gameMap, uint32_t mapFlags) {
    uint32_t cookie = 0;
    while (const CharHeroEntry* hero = CharCliHeroEnum(&cookie)) {
        // The entry may move as the lines go out; keep what is needed.
        const uint32_t agent = hero->agent, heroId = hero->hero;
        GmViewPostAttributeHint(agent);
        if (gameMap) {
            if (SkillBarEmpty(agent)) {
                TArray<char16_t> hint;
                TextEncodeString(&hint, TEXT_SKILL_HINT, {{TEXT_PARAM_CODED1, KeyName(KEY_ACTION_HERO_PANEL)}});
                PostHeroLine(agent, hint);
            }
            if (!CharCliAgentGetEquipSlot(agent, EQUIP_SLOT_WEAPON)) {
                TArray<char16_t> hint;
                TextEncodeString(&hint, TEXT_EQUIP_HINT, {{TEXT_PARAM_CODED1, KeyName(KEY_ACTION_INVENTORY)}});
                PostHeroLine(agent, hint);
            }
        }
        if (heroId == GUIDE_HERO && (mapFlags & MAP_FLAG_GUIDE)) {
            TArray<char16_t> line, inner;
            TextEncodeString(&inner, TEXT_GUIDE_HERO_HINT);
            TextEncodeString(&line, TEXT_GUIDE_HERO, {{TEXT_PARAM_CODED1, inner.Ptr()}});
            CommCliShowText(COMM_CHANNEL_NOTICE, line.Ptr());
        }
    }
}
