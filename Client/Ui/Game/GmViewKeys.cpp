#include "Client/Ui/Game/GmViewKeys.h"

#include "Base/Rtl/Log.h"
#include "Client/AgentView/AvApi.h"
#include "Client/AgentView/AvSelectTarget.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/CharCliPlayer.h"
#include "Client/Char/Cli/CharCliRequest.h"
#include "Client/Cinematic/Cli/CiCliApi.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Party/Cli/PyCliParty.h"
#include "Client/Pref/PrApi.h"
#include "Client/Ui/Game/GmCam.h"
#include "Client/Ui/Game/GmView.h"
#include "Client/Ui/Game/GmViewDialogs.h"
#include "Client/Ui/Game/GmViewHud.h"
#include "Client/Ui/Game/GmViewIntro.h"
#include "Client/Ui/Game/GmViewMsg.h"
#include "Client/Ui/Game/GmViewInput.h"
#include "Client/Ui/Game/GmViewTargeting.h"
#include "Client/Ui/Game/GmCamSpecial.h"
#include "Client/Ui/Game/GmWalk.h"
#include "Client/Ui/Game/GmWalkKeys.h"
#include "Client/Ui/Game/Skill/GmSkUse.h"
#include "Client/Chat/ChatEdit.h"
#include "Client/Ui/Game/Social/GmHeroCommander.h"
#include "Client/Ui/Game/Hud/GmStartMenu.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Map/MapMission.h"
#include "Client/Comm/CommCli.h"
#include "Net/Cli/Linux/GcPlatform.h"

namespace {

enum : uint32_t {
    KEY_SELECT_TARGET = 128,
    KEY_SELECT_AUTO_TARGET = 204,
    KEY_TARGET_SMART = 300,
    KEY_LOOK_AT_TARGET = 301,
    KEY_START_MENU = 303,
    KEY_PARTY_WINDOW = 309,
    KEY_CLOSE_DIALOGS = 133,
    KEY_WEAPON_SET_CYCLE = 134,
    KEY_SHOW_NAMES = 137,
    KEY_FRONT_VIEW = 144,
    KEY_SHOW_FOE_NAMES = 148,
    KEY_TARGET_SELF = 160,
    KEY_CANCEL = 175,  // CONST_KEY_ACTION_CANCEL
    KEY_FREE_LOOK = 176,
    KEY_MAP_INTRO = 140,
    KEY_DROP_BUNDLE = 205,
    KEY_ZOOM_IN = 206,
    KEY_ZOOM_OUT = 207,
    KEY_CAST_LOCK = 208,
    KEY_CLEAR_TARGET = 227,
    KEY_ESCAPE = 302,
    KEY_NAMES_TOGGLE = 304,
};
enum : unsigned {
    PREF_SHOW_NAMES = 89,
    PREF_SHOW_FOE_NAMES = 90,
    PREF_CONCISE = 50,
};
// Weapon bar control messages.
constexpr uint32_t WEAPON_SET = 85;
constexpr uint32_t WEAPON_CYCLE = 86;
// The compass's command: the index of the heroes to command, 8 to cancel.
constexpr uint32_t COMPASS_COMMAND = 89;
constexpr uint32_t COMPASS_CANCEL = 8;
constexpr uint32_t COMPASS_CANCEL_COMMANDS = 90;
constexpr uint32_t KEY_COMMAND_HENCHMEN = 214;
constexpr uint32_t KEY_COMMAND_PARTY_CANCEL = 219;
// The template kinds of the keys 209..213, and the keys only a PvP character has.
constexpr uint32_t KEY_TEMPLATES_FIRST = 209;
constexpr uint32_t KEY_TEMPLATES_LAST = 213;
// The debug key that steps the screen effects: the row shown next, 9 for off.
uint32_t s_debugEffectRow;
// The start point the debug jumps went to last.
unsigned s_debugStart;
constexpr unsigned MAP_START_TYPE = 1;
// A game master's raw debug keys, and the claim key 68 holds while its toggle is engaged.
constexpr uint32_t DEBUG_KEYS[] = {26, 27, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 65, 68,
                                   69, 70, 75, 76, 79, 80, 82, 83, 84, 86, 90};
constexpr uint32_t DEBUG_KEY_FLAGS = 0x29;
constexpr uint32_t CONCISE_HELD_KEY_FLAGS = 5;
constexpr uint32_t KEY_CONCISE = 68;

// A dialog toggled from a key: with the mobile HUD its page of the mobile menu.
struct DialogKey {
    uint32_t action;
    unsigned dialog;
    int32_t page;
};
constexpr DialogKey DIALOG_KEYS[] = {
    {138, DLG_ATTRIBUTES, 4},  {139, DLG_INVENTORY, 5},     {310, DLG_INVENTORY, 5},
    {142, DLG_QUEST, 13},      {143, DLG_DECK_BUILDER, 15}, {182, DLG_MAP_WINDOW, 8},
    {185, DLG_FRIENDS, 1},     {186, DLG_GUILD, 2},         {189, DLG_SCORE_CHART, 14},
    {228, DLG_HELP_GUIDE, 3},  {253, DLG_PARTY_MINIONS, -1},
};

void ToggleDialog(uint32_t view, unsigned dialog, int32_t page) {
    if (GmViewIsMobileHud() && page >= 0) {
        GmViewToggleMobileMenu(view, true, (uint32_t)page);
        return;
    }
    bool absent = !FrameGetChild(view, GM_VIEW_DIALOG_FIRST_CODE + dialog);
    GmViewOpenDialog(view, dialog, absent, 0);
}

// An action bound to start-menu items acts only while one of them is enabled.
bool StartMenuAllows(uint32_t action) {
    bool bound = false;
    for (unsigned d = 0; d < GM_VIEW_DIALOGS; ++d) {
        const GmViewDialogEntry& entry = GmViewDialogGet(d);
        if (entry.key != action || entry.menu >= START_MENU_ITEMS)
            continue;
        if (GmStartMenuIsItemEnabled(entry.menu))
            return true;
        bound = true;
    }
    return !bound;
}

void SendTo(uint32_t view, uint32_t code, uint32_t msg, uintptr_t wparam) {
    if (uint32_t frame = FrameGetChild(view, code))
        FrameSendMessage(frame, msg, wparam, 0);
}

void Broadcast(uint32_t msgId, uint32_t kind, uint32_t id) {
    GmViewGameTarget target = {kind, id};
    FrameBroadcastMessage(msgId, (uintptr_t)&target, 0);
}

void CancelAction(uint32_t view) {
    GmCamSetLookAtAgent(0);
    GmWalkHalt();
    GmViewCommandHeroes(view, KEY_CANCEL);
}

// The chat window's control messages: start typing, the typing state, whisper to a name.
constexpr uint32_t CHAT_FOCUS = 89;
constexpr uint32_t CHAT_START_TYPING = 86;
constexpr uint32_t CHAT_IS_TYPING = 87;
constexpr uint32_t CHAT_OPEN = 85;
constexpr uint32_t CHAT_CLOSE = 88;
constexpr uint32_t CHAT_WHISPER = 90;
// The party window's and the mobile start menu's key messages.
constexpr uint32_t PARTY_WINDOW_KEY = 85;
constexpr uint32_t MOBILE_START_MENU_KEY = 97;

uintptr_t SendToChild(uint32_t view, uint32_t code, uint32_t msg, uintptr_t wparam) {
    uint32_t frame = FrameGetChild(view, code);
    return frame ? FrameSendMessage(frame, msg, wparam, 0) : 0;
}

void ChatKey(uint32_t view, uint32_t action, uint32_t keyFlags) {
    switch (action) {
    case 136:
        if (!(keyFlags & GM_VIEW_KEY_FLAG_1)) {
            SendToChild(view, GM_VIEW_CHILD_CHAT, CHAT_FOCUS, 0);
            SendToChild(view, GM_VIEW_CHILD_CHAT, CHAT_START_TYPING, 0);
            return;
        }
        // A whisper to the target's account, when the target is another player's character.
        if (uint32_t target = GmViewGetState()->target; target && AvValidate(target) && AvIsPlayer(target))
            if (const char16_t* name = CharCliPlayerGetAccountName(AvCharGetPlayerId(target)))
                SendToChild(view, GM_VIEW_CHILD_CHAT, CHAT_WHISPER, (uintptr_t)name);
        return;
    case 161:
        SendToChild(view, GM_VIEW_CHILD_CHAT,
                    SendToChild(view, GM_VIEW_CHILD_CHAT, CHAT_IS_TYPING, 0) ? CHAT_CLOSE : CHAT_OPEN, 0);
        return;
    case 190:
        SendToChild(view, GM_VIEW_CHILD_CHAT, CHAT_FOCUS, 0);
        // Before the first whisper there is no one to reply to.
        if (const char16_t* name = ChatEditGetReplyName())
            SendToChild(view, GM_VIEW_CHILD_CHAT, CHAT_WHISPER, (uintptr_t)name);
        return;
    default: return;
    }
}

// The result of a search becomes the view's target.
void Search(const GmViewSearchKey& key) {
    if (uint32_t agent = GmViewTargetSearch(key.search, key.filter))
        GmViewSetTarget(agent);
}

// Escape: the map intro first, then the target, then the dialogs, else a cancel.
void Escape(uint32_t view) {
    if (GmViewIsMapIntroShowing(view)) {
        GmViewShowMapIntro(view, false);
        return;
    }
    if (GmViewGetState()->target) {
        GmViewSetTarget(0);
        return;
    }
    if (!GmViewCloseDialogs(view, true))
        CancelAction(view);
}

void NamesHeld(uint32_t flag, bool on) {
    GmViewSetFlag(flag, on);
    GmViewPushNameMask();
}

void TemplatesKey(uint32_t action) {
    const unsigned kind = 2 + (action - KEY_TEMPLATES_FIRST);
    // The skill and equipment loads go with a PvP character only.
    if ((action == 209 || action == 212) && !CharCliPlayerIsPvp())
        return;
    bool open = false;
    FrameBroadcastMessage(UI_MSG_TEMPLATES_MENU_QUERY, kind, (uintptr_t)&open);
    if (open) {
        FrameBroadcastMessage(UI_MSG_TEMPLATES_DIALOG_CLOSE, kind, 0);
        return;
    }
    switch (kind) {
    case 2:
    case 3: FrameBroadcastMessage(UI_MSG_TEMPLATES_LOAD, kind == 2 ? 1 : 0, CharCliAgentGetControlled()); break;
    case 4: FrameBroadcastMessage(UI_MSG_TEMPLATES_MANAGE_OPEN, 2, 0); break;
    default: FrameBroadcastMessage(UI_MSG_TEMPLATES_SAVE_OPEN, kind == 5 ? 1 : 0, CharCliAgentGetControlled()); break;
    }
}

// The agent a party entry stands for: a player's agent, or the entry's own.
uint32_t EntryAgent(const PartyCliTeamEntry& entry) {
    return entry.kind == 0 ? CharCliPlayerGetAgent(entry.id) : entry.id;
}

void SelectEntry(const PartyCliTeamEntry& entry) {
    if (entry.kind == 0)
        Broadcast(UI_MSG_GAME_SELECT, GM_VIEW_TARGET_FROM_KEY, entry.id);
    else if (entry.id)
        Broadcast(UI_MSG_GAME_TARGET, GM_VIEW_TARGET_FROM_KEY, entry.id);
}

bool Table(uint32_t view, uint32_t action, uint32_t keyFlags) {
    for (const DialogKey& key : DIALOG_KEYS)
        if (key.action == action) {
            ToggleDialog(view, key.dialog, key.page);
            return true;
        }
    unsigned hero, slot;
    if (GmViewHeroSkillKey(action, &hero, &slot)) {
        GmViewUseHeroSkill(hero, slot);
        return true;
    }
    if (action >= 164 && action <= 171) {
        GmSkUseSlot(action - 164);
        return true;
    }
    if ((action >= 214 && action <= 217) || action == 219 || (action >= 258 && action <= 261)) {
        GmViewCommandHeroes(view, action);
        return true;
    }
    // The hero commanders of slots 0..2 and 3..6.
    if ((action >= 220 && action <= 222) || (action >= 294 && action <= 297)) {
        const unsigned slot = action >= 294 ? 3 + action - 294 : action - 220;
        if (uint32_t hero = GmHeroCommanderAgent(slot))
            FrameBroadcastMessage(UI_MSG_HERO_COMMANDER_TOGGLE, hero, 0);
        return true;
    }
    if (action >= 129 && action <= 132) {
        SendTo(view, GM_VIEW_CHILD_WEAPON_BAR, WEAPON_SET, action - 129);
        return true;
    }
    if (action >= 150 && action <= 157) {
        GmViewSelectPartyEntry(action - 150);
        return true;
    }
    if (action >= 198 && action <= 201) {
        GmViewSelectPartyEntry(8 + action - 198);
        return true;
    }
    if (action >= KEY_TEMPLATES_FIRST && action <= KEY_TEMPLATES_LAST) {
        TemplatesKey(action);
        return true;
    }
    const GmViewState& state = *GmViewGetState();
    const GmViewSearchKey search =
        GmViewSearchForKey(action, keyFlags, state.map.kind == GM_VIEW_MAP_GAME, state.map.observer);
    if (search.search != GM_VIEW_SEARCH_NONE) {
        Search(search);
        return true;
    }
    switch (action) {
    case KEY_SELECT_TARGET: GmViewSelectAgent(view, state.target, false, 0); return true;
    case KEY_TARGET_SMART: {
        // The manual target steps on, else the automatic one becomes the target, else the nearest.
        const uint32_t filter = GmViewTargetFilter(state.map.kind == GM_VIEW_MAP_GAME);
        const uint32_t automatic = GmViewAutomaticTarget();
        if (GmViewAgentMatches(AvSelectGetManualTarget(), filter))
            Search({GM_VIEW_SEARCH_NEXT, filter});
        else if (GmViewAgentMatches(automatic, filter))
            GmViewSetTarget(automatic);
        else
            Search({GM_VIEW_SEARCH_NEAREST, filter});
        return true;
    }
    case KEY_SELECT_AUTO_TARGET: GmViewSelectAgent(view, GmViewAutoTarget(), false, 0); return true;
    case KEY_LOOK_AT_TARGET: {
        uint32_t agent = state.target ? state.target : GmViewAutoTarget();
        if (agent && !state.target)
            GmViewSetTarget(agent);
        GmCamSetLookAtAgent(agent);
        return true;
    }
    case 136:
    case 161:
    case 190: ChatKey(view, action, keyFlags); return true;
    case KEY_START_MENU:
        // The start-menu bar's own answer to the key comes with the start-menu module.
        SendToChild(view, GM_VIEW_CHILD_MOBILE_START_MENU, MOBILE_START_MENU_KEY, 0);
        return true;
    case KEY_PARTY_WINDOW:
        if (!((state.visibility[GM_VIEW_CHILD_PARTY_WINDOW] >> GM_VIEW_SHOW_CUSTOMIZE) & 1))
            SendToChild(view, GM_VIEW_CHILD_PARTY_WINDOW, PARTY_WINDOW_KEY, 0);
        return true;
    case KEY_CLOSE_DIALOGS: GmViewCloseDialogs(view, false); return true;
    case KEY_WEAPON_SET_CYCLE:
        if (!(keyFlags & GM_VIEW_KEY_FLAG_2))
            SendTo(view, GM_VIEW_CHILD_WEAPON_BAR, WEAPON_CYCLE, 1);
        return true;
    case 315:
    case 316: SendTo(view, GM_VIEW_CHILD_WEAPON_BAR, WEAPON_CYCLE, action == 315 ? 1 : 0); return true;
    case KEY_SHOW_NAMES: NamesHeld(GM_VIEW_FLAG_SHOW_NAMES_HELD, !PrefGetFlag(PREF_SHOW_NAMES)); return true;
    case KEY_SHOW_FOE_NAMES:
        NamesHeld(GM_VIEW_FLAG_SHOW_FOE_NAMES_HELD, !PrefGetFlag(PREF_SHOW_FOE_NAMES));
        return true;
    case KEY_NAMES_TOGGLE: {
        const bool toggled = !(GmViewGetState()->flags & GM_VIEW_FLAG_NAMES_TOGGLED);
        GmViewSetFlag(GM_VIEW_FLAG_NAMES_TOGGLED, toggled);
        GmViewSetFlag(GM_VIEW_FLAG_SHOW_NAMES_HELD, !toggled || PrefGetFlag(PREF_SHOW_NAMES));
        GmViewSetFlag(GM_VIEW_FLAG_SHOW_FOE_NAMES_HELD, !toggled || PrefGetFlag(PREF_SHOW_FOE_NAMES));
        GmViewPushNameMask();
        return true;
    }
    case KEY_FRONT_VIEW: GmCamSetFrontView(1); return true;
    case KEY_FREE_LOOK: GmCamSetFreeLook(true); return true;
    case KEY_CAST_LOCK: GmViewSetFlag(GM_VIEW_FLAG_SKILL_CAST_LOCK, true); return true;
    case KEY_ZOOM_IN:
    case KEY_ZOOM_OUT: GmCamZoom(action == KEY_ZOOM_IN ? 1.0f : -1.0f); return true;
    case KEY_CANCEL: CancelAction(view); return true;
    case KEY_ESCAPE: Escape(view); return true;
    case KEY_CLEAR_TARGET: GmViewSetTarget(0); return true;
    case KEY_TARGET_SELF:
        if (uint32_t agent = CharCliAgentGetControlled())
            Broadcast(UI_MSG_GAME_TARGET, GM_VIEW_TARGET_FROM_KEY, agent);
        return true;
    case KEY_DROP_BUNDLE: CharCliDropBundle(); return true;
    case 178:
    case 179:
    case 180:
    case 181:
        if (!FrameGetChild(view, GM_VIEW_DIALOG_FIRST_CODE + DLG_INVENTORY) && !MissionCliIsMapChapter5())
            if (uint32_t inventory = GmViewOpenDialog(view, DLG_INVENTORY, true, 0))
                FrameSendMessage(inventory, 87, action - 178, 0);
        return true;
    case 184:
        if (GcPlatformIsSteamDeck())
            ToggleDialog(view, DLG_INVENTORY, 5);
        else
            ToggleDialog(view, DLG_INV_AGGREGATE, 5);
        return true;
    case 191:
        if (GmViewGetState()->map.kind == GM_VIEW_MAP_GAME)
            GmViewTogglePartyWindow(view);
        else
            ToggleDialog(view, DLG_PARTY_SEARCH, 11);
        return true;
    case 194:
        if (GmViewGetState()->map.observer)
            FrameCreate(view, 0, GM_VIEW_CHILD_RETURN_CONFIRM, FrameDefProc, 0, nullptr);
        else
            ToggleDialog(view, DLG_OBSERVE_SELECT, 9);
        return true;
    case 202:
    case 203:
        if ((action == 203) == ((keyFlags & GM_VIEW_KEY_FLAG_2) != 0))
            GmViewCyclePartyEntry(true);
        return true;
    case 218:
        if (CharCliPlayerIsPvp() && GmViewGetState()->map.kind == GM_VIEW_MAP_OUTPOST)
            ToggleDialog(view, DLG_PVP_ITEM_CREATE, 12);
        return true;
    default: return false;
    }
}

struct KeyRange {
    uint32_t first, last;
};

// The actions of a player's own character, its party and its heroes; an observer has none.
constexpr KeyRange PLAYER_KEYS[] = {
    {175, 175}, {204, 204}, {129, 132}, {178, 181}, {205, 205}, {134, 134}, {316, 316}, {315, 315},
    {143, 143}, {138, 138}, {139, 139}, {194, 194}, {253, 253}, {142, 142}, {202, 203}, {184, 184},
    {301, 301}, {164, 171}, {229, 252}, {262, 293},
};
// The actions every viewer has, an observer too.
constexpr KeyRange VIEWER_KEYS[] = {
    {128, 128}, {302, 302}, {176, 176}, {206, 207}, {133, 133}, {317, 317}, {310, 310}, {140, 140},
    {185, 186}, {228, 228}, {194, 194}, {191, 191}, {189, 189}, {182, 182}, {309, 309}, {303, 303},
    {209, 213}, {144, 144}, {208, 208}, {218, 218}, {136, 136}, {190, 190}, {161, 161}, {137, 137},
    {148, 148}, {304, 304}, {150, 157}, {198, 201}, {147, 147}, {188, 188}, {195, 195}, {149, 149},
    {227, 227}, {158, 158}, {196, 197}, {159, 160}, {300, 300}, {305, 306}, {214, 217}, {258, 261},
    {219, 226}, {294, 297}, {254, 257},
};

template <unsigned N>
bool InRanges(const KeyRange (&ranges)[N], uint32_t action) {
    for (const KeyRange& range : ranges)
        if (action >= range.first && action <= range.last)
            return true;
    return false;
}

template <unsigned N>
void Register(uint32_t frameId, const KeyRange (&ranges)[N], bool skipViewerKeys) {
    for (const KeyRange& range : ranges)
        for (uint32_t action = range.first; action <= range.last; ++action)
            // One claim per action: the lists share a few.
            if (!skipViewerKeys || !InRanges(VIEWER_KEYS, action))
                FrameRegisterKey(frameId, action, FRAME_KEY_FLAG_ANY_MODIFIERS);
}

}  // namespace

bool GmViewCommandHeroes(uint32_t view, uint32_t action) {
    uint32_t index;
    switch (action) {
    case KEY_COMMAND_PARTY_CANCEL:
        SendTo(view, GM_VIEW_CHILD_COMPASS, COMPASS_CANCEL_COMMANDS, 0);
        return true;
    case KEY_COMMAND_HENCHMEN: index = 0; break;
    case 215:
    case 216:
    case 217: index = 1 + action - 215; break;
    case 258:
    case 259:
    case 260:
    case 261: index = 4 + action - 258; break;
    case KEY_CANCEL: index = COMPASS_CANCEL; break;
    default:
        LogWrite(LOG_TYPE_ERROR, "Game view: key action %u commands no heroes", action);
        return false;
    }
    SendTo(view, GM_VIEW_CHILD_COMPASS, COMPASS_COMMAND, index);
    return true;
}

void GmViewUseHeroSkill(unsigned hero, unsigned slot) {
    const uint32_t agent = GmHeroCommanderAgent(hero);
    if (!agent || !AvValidate(agent) || slot >= GM_SK_BAR_SLOTS)
        return;
    uint32_t skill = 0, copy = 0;
    CharCliSkillBarGetSkill(agent, slot, &skill, &copy);
    if (!skill)
        return;
    // Queuing for the hero under the cast lock and stopping a skill the hero is using need
    // requests the character client does not have yet; a skill in use is left running.
    if ((GmViewGetState()->flags & GM_VIEW_FLAG_SKILL_CAST_LOCK) || CharCliSkillBarIsActiveSlot(agent, slot))
        return;
    // The character client sends it on a game map only.
    CharCliSkillBarUseOnTarget(agent, slot, GmViewGetState()->target);
}

bool GmViewHeroSkillKey(uint32_t action, unsigned* hero, unsigned* slot) {
    // Heroes 0..2 from 229, heroes 3..6 from 262; eight skills each.
    unsigned first;
    if (action >= 229 && action <= 252)
        first = 229, *hero = (action - 229) / 8;
    else if (action >= 262 && action <= 293)
        first = 262, *hero = 3 + (action - 262) / 8;
    else
        return false;
    *slot = (action - first) % 8;
    return true;
}

void GmViewSelectPartyEntry(unsigned n) {
    if (const PartyCliTeamEntry* entry = PartyCliGetTeamEntry(PartyCliGetPlayerPartyId(), n))
        SelectEntry(*entry);
}

void GmViewCyclePartyEntry(bool forward) {
    const uint32_t party = PartyCliGetPlayerPartyId();
    unsigned count = 0;
    while (PartyCliGetTeamEntry(party, count))
        ++count;
    if (!count)
        return;
    // From the current target's entry; without one, from before the first (or after the last).
    unsigned at = forward ? count - 1 : 0;
    const uint32_t target = GmViewGetState()->target;
    for (unsigned i = 0; i < count; ++i)
        if (target && EntryAgent(*PartyCliGetTeamEntry(party, i)) == target) {
            at = i;
            break;
        }
    for (unsigned step = 0; step < count; ++step) {
        at = forward ? (at + 1) % count : (at + count - 1) % count;
        const PartyCliTeamEntry& entry = *PartyCliGetTeamEntry(party, at);
        uint32_t agent = EntryAgent(entry);
        if (agent && AvValidate(agent)) {
            SelectEntry(entry);
            return;
        }
    }
}

bool GmViewOnDebugKey(uint32_t view, uint32_t key, uint32_t keyFlags) {
    if (!MissionCliIsGameMaster() || keyFlags != GM_VIEW_DEBUG_KEY_FLAGS)
        return false;
    switch (key) {
    case 38:
        // Rows 0..8 at full strength, then off.
        if (s_debugEffectRow < GM_VIEW_SCREEN_EFFECTS) {
            GmViewApplyScreenEffect(s_debugEffectRow, 1.0f);
            ++s_debugEffectRow;
        } else {
            GmViewApplyScreenEffect(0, 0);
            s_debugEffectRow = 0;
        }
        return true;
    case 69:
    case 82: return true;
    case 26:
    case 27: {
        const unsigned count = MapGetMissionStartCount(MAP_START_TYPE);
        if (!count)
            return true;
        s_debugStart = key == 27 ? (s_debugStart + 1) % count : (s_debugStart + count - 1) % count;
        GmWalkJumpToStart(s_debugStart);
        return true;
    }
    case 41: CommCliSendCommand(u"/.write", 0); return true;
    case 90: CommCliSendCommand(u"/.hotkey 1 4", 0); return true;
    case 84: {
        const GmViewState& state = *GmViewGetState();
        const Vec2 point = FramePointToNormalized(view, Vec2{state.cursor[0], state.cursor[1]});
        GmWalkJumpToCursor(point);
        return true;
    }
    case 68:
        if (!(GmViewGetState()->flags & GM_VIEW_FLAG_CONCISE_TOGGLE)) {
            LogWrite(LOG_TYPE_DEBUG, "Engaging quick-toggle of concise skill descriptions.");
            PrefSetFlag(PREF_CONCISE, !PrefGetFlag(PREF_CONCISE));
            GmViewSetFlag(GM_VIEW_FLAG_CONCISE_TOGGLE, true);
            FrameUnregisterKey(view, key, DEBUG_KEY_FLAGS);
            FrameRegisterKey(view, key, CONCISE_HELD_KEY_FLAGS);
        }
        return true;
    case 76: {
        const bool on = !(GmViewGetState()->flags & GM_VIEW_FLAG_SKILL_CHAT);
        GmViewSetFlag(GM_VIEW_FLAG_SKILL_CHAT, on);
        GmViewRegisterSkillChat(view, on);
        return true;
    }
    case 70:
        GmCamSetModeRequest(CAM_REQUEST_FREE, !GmCamGetModeRequest(CAM_REQUEST_FREE));
        GmViewRegisterKeys(view, GmViewGetState()->map.observer);
        return true;
    default: return false;
    }
}

void GmViewOnKeyAction(uint32_t view, const FrameKeyDownMsg& key) {
    const uint32_t action = key.key;
    if (MissionCliIsGameMaster() && GmViewOnDebugKey(view, action, key.modifiers))
        return;
    const bool freeCamera = GmCamGetModeRequest(CAM_REQUEST_FREE) != 0;
    if (freeCamera) {
        bool handled = false;
        GmCamFreeKeyDown(action, &handled);
        if (handled)
            return;
    }
    if (CinematicCliIsRunning())
        return;
    if (!StartMenuAllows(action))
        return;
    const bool introShown = GmViewIsMapIntroShowing(view);
    if (action == KEY_MAP_INTRO) {
        GmViewToggleMapIntro(view);
        return;
    }
    // The map intro takes every key but escape, which closes it.
    if (introShown) {
        if (action == KEY_ESCAPE)
            GmViewToggleMapIntro(view);
        return;
    }
    if (!GmViewGetState()->map.observer && !freeCamera) {
        bool handled = false;
        GmWalkKeyDown(action, &handled);
        if (handled) {
            GmViewCloseInteractionDialogs(view);
            return;
        }
    }
    Table(view, action, key.modifiers);
}

void GmViewOnKeyUp(uint32_t view, const FrameKeyUpMsg& key) {
    if (MissionCliIsGameMaster() && key.key == KEY_CONCISE && (GmViewGetState()->flags & GM_VIEW_FLAG_CONCISE_TOGGLE)) {
        LogWrite(LOG_TYPE_DEBUG, "Disengaging quick-toggle of concise skill descriptions.");
        PrefSetFlag(PREF_CONCISE, !PrefGetFlag(PREF_CONCISE));
        GmViewSetFlag(GM_VIEW_FLAG_CONCISE_TOGGLE, false);
        FrameUnregisterKey(view, key.key, CONCISE_HELD_KEY_FLAGS);
        FrameRegisterKey(view, key.key, DEBUG_KEY_FLAGS);
        return;
    }
    switch (key.key) {
    case KEY_SHOW_NAMES: NamesHeld(GM_VIEW_FLAG_SHOW_NAMES_HELD, PrefGetFlag(PREF_SHOW_NAMES)); break;
    case KEY_SHOW_FOE_NAMES: NamesHeld(GM_VIEW_FLAG_SHOW_FOE_NAMES_HELD, PrefGetFlag(PREF_SHOW_FOE_NAMES)); break;
    case KEY_FRONT_VIEW: GmCamSetFrontView(0); break;
    case KEY_FREE_LOOK: GmCamSetFreeLook(false); break;
    case KEY_CAST_LOCK: GmViewSetFlag(GM_VIEW_FLAG_SKILL_CAST_LOCK, false); break;
    default: break;
    }
    bool handled = false;
    GmCamFreeKeyUp(key.key, &handled);
    if (!GmViewGetState()->map.observer)
        GmWalkKeyUp(key.key, &handled);
}


void GmViewRegisterKeys(uint32_t frameId, bool observer) {
    FrameUnregisterAllKeys(frameId);
    if (!observer) {
        Register(frameId, PLAYER_KEYS, true);
        GmWalkRegisterKeys(frameId);
    }
    Register(frameId, VIEWER_KEYS, false);
    if (MissionCliIsGameMaster())
        for (uint32_t key : DEBUG_KEYS)
            FrameRegisterKey(frameId, key, DEBUG_KEY_FLAGS);
    if (GmCamGetModeRequest(CAM_REQUEST_FREE))
        GmCamFreeRegisterKeys(frameId);
}
