#include "Client/Ui/Game/GmViewHud.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/Log.h"
#include "Client/AgentView/AvApi.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Char/Cli/CharCliPlayer.h"
#include "Client/Cinematic/Cli/CiCliApi.h"
#include "Client/Item/Cli/ItCliApi.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Mission/MsnTeam.h"
#include "Client/Param/Param.h"
#include "Client/Party/Cli/PyCliParty.h"
#include "Client/Pref/PrApi.h"
#include "Client/Ui/Controls/UiCtlBtn.h"
#include "Client/Ui/Controls/UiCtlDistrict.h"
#include "Client/Ui/Game/GmTradeWindows.h"
#include "Client/Ui/Game/GmView.h"
#include "Client/Ui/Game/GmViewDialogs.h"
#include "Client/Ui/Game/GmViewPlace.h"
#include "Client/Ui/Game/Hud/DnStat.h"
#include "Client/Ui/Game/Hud/GmStartMenu.h"
#include "Client/Ui/Game/Hud/HudWindows.h"
#include "Client/Ui/Game/Hud/ProximityInteractionList.h"
#include "Client/Ui/Game/Observe/ObWindows.h"
#include "Client/Ui/Game/Quest/QuestWindows.h"
#include "Client/Ui/Game/Skill/SkWindows.h"
#include "Client/Ui/Game/Social/SocialWindows.h"
#include "Client/Ui/UiFrameQueue.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrGamepad.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMessage.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Text/Text.h"

namespace {

constexpr UiFrameQueueCreate QUEUE_PLAIN = {0, 0};
constexpr UiFrameQueueCreate QUEUE_NPC = {3, 0};
constexpr UiFrameQueueCreate QUEUE_HINT = {2, 1};
constexpr uint32_t MAP_TYPE_NO_MARKERS = 1;
constexpr uint32_t REGION_NO_MARKERS_A = 19;
constexpr uint32_t REGION_NO_MARKERS_B = 13;
constexpr uint32_t MAP_FLAGS_NO_MARKERS = 0x80010;
constexpr uint32_t PARTY_MARKER_STYLE = 256;
constexpr int32_t PARTY_MARKER_LAYER = -8;
constexpr uint32_t PARTY_STYLE = 0x20;
constexpr uint32_t PARTY_GAMEPAD_FLAGS = 0x40;
constexpr uint32_t PARTY_MSG_COMPACT = 89;
constexpr uint32_t PARTY_MSG_SELECT_MISSION = 92;
constexpr uint32_t PARTY_SPAWNED_MSG_RECT = 91;
constexpr unsigned PREF_PARTY_WINDOW = 75;
constexpr unsigned PREF_VENDOR = 95;
constexpr unsigned PREF_PARTY_SHOWN = 36;
constexpr uint32_t OUTPOST_SKILL_BAR_STYLE = 0xE000;
constexpr uint32_t GAME_MAP_SKILL_BAR_STYLE = 0xC000;
constexpr uint32_t TRADE_BUTTON_STYLE = 0x40000;
constexpr uint32_t TRADE_BUTTON_TEXT = 1094;
constexpr uint32_t MOBILE_BUTTON_MSG = 95;
constexpr uint32_t MOBILE_START_MENU_MSG_SWALLOWED = 94;
constexpr uint32_t MOBILE_START_MENU_MSG_QUERY = 96;
constexpr uint32_t MOBILE_START_MENU_MSG_OPEN = 97;
constexpr float MOBILE_START_MENU_SCALE = 0.65f;
constexpr uint32_t MOBILE_PAGE_START = 0;
constexpr float EFFECT_ICON = 32;

uint32_t s_placementCodes[GM_VIEW_PLACEMENTS_PLAYER];
uint32_t s_placementFlags[GM_VIEW_PLACEMENTS_PLAYER];
uint32_t s_placementPrefs[GM_VIEW_PLACEMENTS_PLAYER];
bool s_tradeButtonHidden;
bool s_partyHidden;
unsigned s_observedPartyFrames;

const GmViewState& View() { return *GmViewGetState(); }
bool Mobile() { return View().mobileHud; }
bool Observer() { return View().map.observer; }
bool Outpost() { return View().map.kind == GM_VIEW_MAP_OUTPOST; }
bool GameMap() { return View().map.kind == GM_VIEW_MAP_GAME; }

// A HUD child: created hidden while a show type hides its code; a desktop name is left empty
// with the mobile HUD unless the child keeps it there too.
uint32_t Child(uint32_t view, uint32_t code, uint32_t style, FrameProc proc, uintptr_t param, const char16_t* name,
               uint32_t title, int32_t layer = 0, bool nameOnMobile = true) {
    if (code < GM_VIEW_FIXED_CHILDREN && View().visibility[code])
        style |= FRAME_STYLE_HIDDEN;
    uint32_t frame = FrameCreate(view, style, code, proc, param, Mobile() && !nameOnMobile ? nullptr : name);
    if (!frame)
        return 0;
    if (title)
        FrameSetTitle(frame, TextBuildCoded(title));
    if (layer)
        FrameSetLayer(frame, layer);
    return frame;
}

uint32_t Controlled() { return CharCliAgentGetControlled(); }

bool ShownParty(uint32_t view) {
    uint32_t party = FrameGetChild(view, GM_VIEW_CHILD_PARTY_WINDOW);
    return party && FrameIsShown(party);
}

void ShowObservedPartyFrames(uint32_t view, bool shown) {
    for (uint32_t child = FrameGetRelative(view, FRAME_RELATION_FIRST_CHILD, 0); child;
         child = FrameGetRelative(view, FRAME_RELATION_NEXT_SIBLING, child))
        if (FrameGetChildCode(child) == GM_VIEW_CHILD_PARTY_SPAWNED)
            FrameShow(child, shown);
}

uint32_t MobileButtonProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == MOBILE_BUTTON_MSG) {
        if (lparam) {
            uint32_t* out = (uint32_t*)lparam;
            out[0] = 3;
            out[1] = out[2] = out[3] = out[4] = 0;
        }
        return 1;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

void SetRect(uint32_t view, uint32_t code, float x, float y, float w, float h) {
    if (uint32_t child = FrameGetChild(view, code))
        FrameSetRect(child, Vec2{x, y}, Vec2{w, h});
}

}  // namespace

bool GmViewAgentChildCode(uint32_t rangeStart, uint32_t agent, uint32_t* code) {
    // Agent ids come from the server: one past the range would land in the next range.
    if (agent >= GM_VIEW_RANGE_SIZE) {
        LogWrite(LOG_TYPE_ERROR, "Game view: agent %u has no frame code in range 0x%x", agent, rangeStart);
        return false;
    }
    *code = rangeStart + agent;
    return true;
}

void GmViewCreateHudTarget(uint32_t view) {
    const uint32_t agent = Controlled();
    Child(view, GM_VIEW_CHILD_NPC_DIALOGUE1, 0, UiFrameQueueProc, (uintptr_t)&QUEUE_NPC, u"NpcDialogue1", 731);
    Child(view, GM_VIEW_CHILD_NPC_DIALOGUE2, 0, UiFrameQueueProc, (uintptr_t)&QUEUE_NPC, u"NpcDialogue2", 732);
    Child(view, GM_VIEW_CHILD_BUNDLE, 0, GmBundleProc, 0, u"Bundle", 734, 2);
    if (Mobile()) {
        Child(view, GM_VIEW_CHILD_JOYSTICK, 0, GmCtlVirtualJoystickProc, 0, u"JoystickRegion", 0, -1);
        Child(view, GM_VIEW_CHILD_CAMERA_SWIPE, 0, GmCtlCameraSwipeProc, 0, u"CameraSwipeZone", 0, -1);
        uint32_t flags = 0x4000 | (Outpost() ? 0x2000 : 0);
        uint32_t cluster = Child(view, GM_VIEW_CHILD_ACTION_CLUSTER, 0, GmMobileActionClusterProc, agent,
                                 u"MobileActionCluster", 0);
        FrameSetUserData(cluster, flags);
        uint32_t button = Child(view, GM_VIEW_CHILD_MOBILE_BUTTON, 0, MobileButtonProc, 0, nullptr, 0, 8);
        (void)button;
    }
    Child(view, GM_VIEW_CHILD_COMPASS, 0, CompassProc, 0, u"Compass", 735, -1, false);
    Child(view, GM_VIEW_CHILD_EFFECTS, 0x1000, GmEffectProc, agent, u"Effects", 737, -3, false);
    Child(view, GM_VIEW_CHILD_HINT, 0, UiFrameQueueProc, (uintptr_t)&QUEUE_HINT, u"Hint", 741);
    Child(view, GM_VIEW_CHILD_LEVEL_PROGRESS, Mobile() ? 0x1000 : 0, GmLevelProgressProc, 0, u"LevelProgress", 739,
          0, false);
    Child(view, GM_VIEW_CHILD_MISSION_PROGRESS, 0, GmMissionProgressProc, 0, u"MissionProgress", 742, 0, false);
    GmViewUpdateGamepadTargeting(view, false);
    if (!Mobile())
        Child(view, GM_VIEW_CHILD_SKILL_BAR, Outpost() ? OUTPOST_SKILL_BAR_STYLE : GAME_MAP_SKILL_BAR_STYLE,
              GmSkBarProc, agent, u"SkillBar", 745);
    Child(view, GM_VIEW_CHILD_SKILL_WARMUP, 0, GmSkWarmupProc, 0, u"SkillWarmup", 747, 1);
    Child(view, GM_VIEW_CHILD_SKILL_UPKEEP, 0x3000, GmSkUpkeepProc, agent, u"SkillUpkeep", 748, 0, false);
    Child(view, GM_VIEW_CHILD_ENERGY, Mobile() ? 0x1092000 : 0x92000, GmAgentStatusProc, agent, u"StatEnergy", 738, 1,
          false);
    Child(view, GM_VIEW_CHILD_HEALTH, Mobile() ? 0x8A2000 : 0xA2000, GmAgentStatusProc, agent, u"StatHealth", 740, 1,
          false);
    // Hidden by its own show type until a trade partner is in sight.
    s_tradeButtonHidden = true;
    GmViewSetShowType(GM_VIEW_CHILD_TRADE_BUTTON, GM_VIEW_SHOW_FLAG, true);
    uint32_t trade = Child(view, GM_VIEW_CHILD_TRADE_BUTTON, TRADE_BUTTON_STYLE,
                           UiCtlBtnProc, 0, u"BtnTrade", 39368);
    if (trade)
        CtlBtnSetCodedText(trade, TextBuildCoded(TRADE_BUTTON_TEXT));
    if (!Mobile() && !(GameMap() && View().map.chapter5))
        Child(view, GM_VIEW_CHILD_WEAPON_BAR, 0, GmWeaponBarProc, 0, u"WeaponBar", 752);
    Child(view, GM_VIEW_CHILD_TASK_TRACKER, 0, QuestTaskTrackerProc, 0, u"TaskTracker", 79570, -1);
    Child(view, GM_VIEW_CHILD_INPUT_GUIDE, 0, GmInputGuideProc, 0, u"InputGuide", 79568);
}

void GmViewCreateHudStatic(uint32_t view) {
    s_observedPartyFrames = 0;
    // An observer's party frames stay as the player last left them.
    s_partyHidden = Observer() && !PrefGetFlag(PREF_PARTY_SHOWN);
    if (Observer()) {
        Child(view, GM_VIEW_CHILD_OBSERVE_AUTO, 0, ObObserveAutoProc, 0, u"ObserveAuto", 743);
        Child(view, GM_VIEW_CHILD_OBSERVED_PARTIES, 0, PtObservedPartiesHudProc, 0, u"ObservedPartiesHud", 744, -4);
    } else {
        GmViewCreateHudTarget(view);
    }
    Child(view, GM_VIEW_CHILD_BLURB, 0, UiFrameQueueProc, (uintptr_t)&QUEUE_PLAIN, u"Blurb", 733);
    Child(view, GM_VIEW_CHILD_CHAT, 0, GmChatProc, 0, u"Chat", 845, 0, false);
    Child(view, GM_VIEW_CHILD_DAMAGE_MONITOR, 0, GmDamageMonitorProc, 0, u"DamageMonitor", 51742, 1);
    const GmViewMapInfo& map = View().map;
    int32_t district = MissionCliGetDistrictNumber();
    if (map.kind == GM_VIEW_MAP_OUTPOST && district != 0) {
        uint32_t control = Child(view, GM_VIEW_CHILD_DISTRICT, UI_CTL_DISTRICT_STYLE_TRAVEL, UiCtlDistrictProc, 0,
                                 u"District", 736, 0, false);
        UiDistrict current = {map.id, (int32_t)map.region, (int32_t)MissionCliGetDistrictLanguage(), district};
        if (control)
            FrameSendMessage(control, UI_CTL_DISTRICT_MSG_SET_CURRENT, (uintptr_t)&current, 0);
    }
    Child(view, GM_VIEW_CHILD_DOWNLOAD, 0, DnStatFrameProc, 0, u"DnStat", 57883);
    Child(view, GM_VIEW_CHILD_CLOCK, 0x800, GmClockHudProc, 0, u"StClock", 78872, 10);
    if (map.kind == GM_VIEW_MAP_OUTPOST && ItemCliHasInventory() && ItemCliGetBag(6))
        GmViewOpenDialog(view, DLG_INV_AUXILIARY, true, 0);
    Child(view, GM_VIEW_CHILD_MISSION_STATUS, 0, UiFrameQueueProc, (uintptr_t)&QUEUE_PLAIN, u"MissionStatus", 59866,
          4);
    Child(view, GM_VIEW_CHILD_NOTIFY_TEXT, 0, UiFrameQueueProc, (uintptr_t)&QUEUE_PLAIN, u"NotifyText", 51771);
    if (ParamGetFlag(PARAM_PERF))
        Child(view, GM_VIEW_CHILD_PERF, 0, GmPerfProc, 0, u"Perf", 0, 9);
    Child(view, GM_VIEW_CHILD_SKILL_MONITOR, 0, GmSkMonitorProc, 0, u"SkillMonitor", 746, 1, false);
    if (Mobile())
        Child(view, GM_VIEW_CHILD_MOBILE_START_MENU, 0, GmViewMobileStartMenuProc, 0, nullptr, 0, 8);
    else
        Child(view, GM_VIEW_CHILD_START_MENU_BAR, 0x20, GmStartMenuBarProc, 0, u"StartMenuBar", 749, 8);
    Child(view, GM_VIEW_CHILD_TARGET, Mobile() ? 0x1000 : 0, GmAgentSelectionProc, 0, u"Target", 750, 0, false);
    for (unsigned item = START_MENU_ITEMS; item-- > 0;)
        if (GmStartMenuIsItemEnabled(item) && GmStartMenuIsIconShown(item) &&
            !FrameGetChild(view, GM_START_MENU_ICON_FIRST_CODE + item))
            GmStartMenuCreateIcon(view, item, 0);
}

void GmViewShowControlRange(uint32_t view, unsigned showType, bool shown) {
    uint32_t first, last;
    if (showType == GM_VIEW_SHOW_CINEMATIC) {
        first = 10;
        last = 145;
    } else if (showType == GM_VIEW_SHOW_MAP_INTRO) {
        first = 11;
        last = 143;
    } else {
        ASSERT_MSG(false, "No valid case for switch variable");
        return;
    }
    for (uint32_t code = first; code <= last; ++code)
        GmViewShowControl(view, code, shown, showType);
    if (Observer())
        ShowObservedPartyFrames(view, !s_partyHidden);
}

void GmViewGetPlacementTable(uint32_t view, GmViewPlacementRecord* out) {
    unsigned count;
    const GmViewCustomizeElement* table = GmViewPlacementTable(Observer(), &count);
    for (unsigned i = 0; i < count; ++i) {
        s_placementCodes[i] = table[i].code;
        s_placementFlags[i] = table[i].flags;
        s_placementPrefs[i] = table[i].pref;
    }
    *out = {view, count, s_placementCodes, s_placementFlags, s_placementPrefs, GM_VIEW_PLACEMENT_FIRST_FREE_CODE};
}

void GmViewApplyPlacement(uint32_t view, unsigned index) {
    unsigned count;
    const GmViewCustomizeElement* table = GmViewPlacementTable(Observer(), &count);
    ASSERT_MSG(index < count, "customizeIndex < create.codeCount");
    (void)view;
    GmViewCustomizeApply(table[index].pref);
}

void GmViewApplyWindowPref(uint32_t frame, bool keepHeight, bool keepWidth, unsigned pref) {
    if (Mobile() || pref >= PREF_WINDOWS || !FrameIsValid(frame))
        return;
    FramePosition position;
    PrefWindowToPosition(PrefGetWindow(pref), &position);
    if (position.flags & FRAME_PLACE_FORM)
        return;
    FrameSetPlacement(frame, {position.flags, position.coords[0], position.coords[1], position.coords[2],
                              position.coords[3]});
    // A dimension the dialog does not keep is measured again from its content; one that
    // measures nothing keeps the saved size rather than collapse.
    if (keepHeight && keepWidth)
        return;
    FrameBox parent = FrameGetClientRect(FrameGetParent(frame));
    Vec2 desired = FrameMeasure(frame, Vec2{parent.x1 - parent.x0, parent.y1 - parent.y0});
    if (!keepHeight && desired.y > 0)
        FrameSetHeight(frame, desired.y);
    if (!keepWidth && desired.x > 0)
        FrameSetWidth(frame, desired.x);
}

void GmViewSaveWindowPref(uint32_t frame, unsigned pref) {
    if (Mobile() || pref >= PREF_WINDOWS || !FrameIsValid(frame))
        return;
    FramePlacement placement;
    FrameGetPlacement(frame, &placement);
    FramePosition position = {placement.flags, {placement.x1, placement.y1, placement.x2, placement.y2}};
    PrefWindow record;
    PrefWindowFromPosition(pref, &position, &record);
    PrefSetWindow(pref, &record);
}

void GmViewOnChromeEvent(uint32_t view, uint32_t frame) {
    if (!FrameIsValid(frame) || FrameGetParent(frame) != view)
        return;
    uint32_t code = FrameGetChildCode(frame);
    if (code == GM_VIEW_CHILD_PARTY_WINDOW) {
        GmViewSaveWindowPref(frame, PREF_PARTY_WINDOW);
        return;
    }
    if (code < GM_VIEW_DIALOG_FIRST_CODE || code >= GM_VIEW_DIALOG_FIRST_CODE + GM_VIEW_DIALOGS)
        return;
    unsigned dialog = code - GM_VIEW_DIALOG_FIRST_CODE;
    unsigned pref = dialog == DLG_VENDOR ? PREF_VENDOR : GmViewDialogGet(dialog).pref;
    if (pref < PREF_WINDOWS)
        GmViewSaveWindowPref(frame, pref);
}

void GmViewShowPartyWindow(uint32_t view, bool open) {
    uint32_t party = FrameGetChild(view, GM_VIEW_CHILD_PARTY_WINDOW);
    if (!open) {
        if (party)
            FrameDestroy(party);
        return;
    }
    if (Observer() ? !PartyCliIsObserving() : !PartyCliGetPlayerPartyId())
        return;
    if (party) {
        FrameBringToFront(party);
        return;
    }
    GmViewSetShowType(GM_VIEW_CHILD_PARTY_WINDOW, GM_VIEW_SHOW_FLAG, s_partyHidden);
    bool hidden = GmViewGetState()->visibility[GM_VIEW_CHILD_PARTY_WINDOW] != 0;
    party = FrameCreate(view, PARTY_STYLE | (hidden ? (uint32_t)FRAME_STYLE_HIDDEN : 0u), GM_VIEW_CHILD_PARTY_WINDOW,
                        Mobile() ? PtFrameMobileProc : PtFrameProc, 0, Mobile() ? nullptr : u"Party");
    if (!party)
        return;
    FrameSetGamepadFlags(party, PARTY_GAMEPAD_FLAGS, 0);
    if (Mobile())
        FrameSendMessage(party, PARTY_MSG_COMPACT, 1, 0);
    if (FrameGetChild(view, DLG_SELECT_MISSION + GM_VIEW_DIALOG_FIRST_CODE))
        FrameSendMessage(party, PARTY_MSG_SELECT_MISSION, 1, 0);
    FrameSetForm(view, u"GmView-Party");
    if (!Mobile())
        GmViewApplyWindowPref(party, false, true, PREF_PARTY_WINDOW);
}

void GmViewTogglePartyWindow(uint32_t view) {
    uint32_t party = FrameGetChild(view, GM_VIEW_CHILD_PARTY_WINDOW);
    if (!Observer()) {
        if (GameMap())
            GmViewShowPartyWindow(view, !party);
        else if (party)
            FrameBringToFront(party);
        else
            GmViewShowPartyWindow(view, true);
        return;
    }
    s_partyHidden = !s_partyHidden;
    GmViewShowControl(view, GM_VIEW_CHILD_PARTY_WINDOW, !s_partyHidden, GM_VIEW_SHOW_FLAG);
    ShowObservedPartyFrames(view, !s_partyHidden);
    PrefSetFlag(PREF_PARTY_SHOWN, !s_partyHidden);
    if (!s_partyHidden && !party)
        GmViewShowPartyWindow(view, true);
}

void GmViewHudOnPartyFrameClosed(uint32_t view, uint32_t frame, uint32_t code) {
    if (!Observer())
        return;
    if (code == GM_VIEW_CHILD_PARTY_SPAWNED) {
        if (s_observedPartyFrames)
            --s_observedPartyFrames;
        if (FrameIsValid(frame))
            FrameDestroy(frame);
    } else {
        GmViewShowControl(view, GM_VIEW_CHILD_PARTY_WINDOW, false, GM_VIEW_SHOW_FLAG);
    }
    if (s_observedPartyFrames + (ShownParty(view) ? 1 : 0) == 0)
        PrefSetFlag(PREF_PARTY_SHOWN, false);
}

void GmViewHudSpawnPartyFrame(uint32_t view, uint32_t source, uintptr_t data) {
    // Teams exist on a game map only; elsewhere no frame is asked for a team.
    if (MissionCliGetMap() != GM_VIEW_MAP_GAME)
        return;
    unsigned shown = s_observedPartyFrames + (ShownParty(view) ? 1 : 0);
    if (shown >= MissionCliGetTeamCount() || !data)
        return;
    ++s_observedPartyFrames;
    uint32_t frame = FrameCreate(view, PARTY_STYLE, GM_VIEW_CHILD_PARTY_SPAWNED, ObPartyFrameProc, 0, nullptr);
    if (!frame)
        return;
    FrameSendMessage(frame, PARTY_SPAWNED_MSG_RECT, data, 0);
    const float* rect = (const float*)data;
    FrameBox box = FrameIsValid(source) ? FrameGetFrameRect(source) : FrameBox{0, 0, 0, 0};
    Vec2 size = {box.x1 - box.x0, box.y1 - box.y0};
    Vec2 minimum = FrameIsValid(source) ? FrameGetMinSize(source) : Vec2{0, 0};
    FrameSetMinSize(frame, (int32_t)minimum.x, (int32_t)minimum.y);
    // Centred over the rectangle, standing on its bottom edge.
    float centre = (rect[0] + rect[2]) / 2;
    FrameSetRect(frame, Vec2{centre - size.x / 2, rect[3]}, size);
}

unsigned GmViewHudObservedPartyFrames() { return s_observedPartyFrames; }
bool GmViewHudIsPartyHidden() { return s_partyHidden; }

void GmViewHudSetPartyHidden(bool hidden) { s_partyHidden = hidden; }
bool GmViewHudIsTradeButtonHidden() { return s_tradeButtonHidden; }
void GmViewHudSetTradeButtonHidden(bool hidden) { s_tradeButtonHidden = hidden; }

void GmViewUpdateGamepadTargeting(uint32_t view, bool applyForm) {
    const GmViewState& state = View();
    bool wanted = state.gamepadAllowed && !Observer() && state.gamepadMode && !state.cinematic;
    uint32_t bits = GameMap() ? GM_VIEW_TARGETING_MARKERS_GAME_MAP : GM_VIEW_TARGETING_MARKERS;
    uint32_t child = FrameGetChild(view, GM_VIEW_CHILD_GAMEPAD_TARGETING);
    if (!wanted) {
        if (!child)
            return;
        FrameDestroy(child);
        GmViewSetMarkerBits(bits, true);
        ProximityInteractionList* list = ProximityInteractionListGet();
        while (list->Count()) {
            uint32_t agent = list->RemoveLast();
            FrameBroadcastMessage(UI_MSG_PROXIMITY_INTERACTIONS, agent, 0);
        }
        GmViewSetGamepadTargeting(false);
        return;
    }
    if (child)
        return;
    Child(view, GM_VIEW_CHILD_GAMEPAD_TARGETING, 0, GmGamepadTargetListProc, 0, u"ProximityInteractions", 79569, 0,
          false);
    GmViewSetMarkerBits(bits, false);
    GmViewSetGamepadTargeting(true);
    if (applyForm)
        FrameSetForm(view, u"GmView");
}

bool GmViewMapHasPartyMarkers(const GmViewMapInfo& map) {
    return map.type != MAP_TYPE_NO_MARKERS && map.kind != GM_VIEW_MAP_GAME && map.region != REGION_NO_MARKERS_A &&
           map.region != REGION_NO_MARKERS_B && !(map.flags & MAP_FLAGS_NO_MARKERS);
}

uint32_t GmViewPartyMarkerColour(uint32_t player, const CharCliDisplay* data) {
    if (!data || data->words[0] != player)
        return 0;
    return data->words[1] == 1 ? GM_VIEW_PARTY_MARKER_WHITE : GM_VIEW_PARTY_MARKER_OTHER;
}

void GmViewCreatePartyMarker(uint32_t view, uint32_t player) {
    if (!GmViewMapHasPartyMarkers(View().map))
        return;
    uint32_t agent = CharCliPlayerGetAgent(player);
    uint32_t code;
    if (!GmViewAgentChildCode(GM_VIEW_RANGE_PARTY_MARKER, agent, &code))
        return;
    while (uint32_t old = FrameGetChild(view, code))
        FrameDestroy(old);
    if (!agent || !AvValidate(agent) || player == MissionCliGetPlayerId())
        return;
    uint32_t colour = GmViewPartyMarkerColour(player, CharCliPlayerGetData(player));
    if (!colour)
        return;
    static GmViewPartyMarker s_marker;
    s_marker = {player, colour};
    uint32_t marker = FrameCreate(view, PARTY_MARKER_STYLE, code, AtPartyMarkerProc, (uintptr_t)&s_marker, nullptr);
    if (marker)
        FrameSetLayer(marker, PARTY_MARKER_LAYER);
}

void GmViewCreatePartyMarkers(uint32_t view) {
    if (View().map.kind != GM_VIEW_MAP_OUTPOST || !GmViewMapHasPartyMarkers(View().map))
        return;
    TArray<uint32_t> agents;
    AvEnumAgents(Observer() ? 0x100 : 0x2000100, &agents);
    for (unsigned i = 0; i < agents.Count(); ++i)
        if (AvValidate(agents[i]))
            if (uint32_t player = AvCharGetPlayerId(agents[i]))
                GmViewCreatePartyMarker(view, player);
}

void GmViewMobileLayout(uint32_t view, float w, float h) {
    SetRect(view, GM_VIEW_CHILD_JOYSTICK, 0, 0, 0.3f * w, h);
    SetRect(view, GM_VIEW_CHILD_CAMERA_SWIPE, 0.3f * w, 0.2f * h, 0.7f * w, 0.8f * h);
    SetRect(view, GM_VIEW_CHILD_GAMEPAD_TARGETING, 0.5f * w + 38.4f, 0.5f * h - 96, 192, 128);
    // The centre column, from the top edge down.
    const float column = 320, left = (w - column) / 2;
    float top = h - 4;
    SetRect(view, GM_VIEW_CHILD_LEVEL_PROGRESS, left + 5, top - 20, 310, 20);
    top -= 20;
    SetRect(view, GM_VIEW_CHILD_HEALTH, left + 5, top - 20, 155, 20);
    SetRect(view, GM_VIEW_CHILD_ENERGY, left + 160, top - 20, 155, 20);
    top -= 20;
    SetRect(view, GM_VIEW_CHILD_TARGET, left, top - 32, column, 32);
    top -= 32;
    SetRect(view, GM_VIEW_CHILD_SKILL_MONITOR, left, top - 40, column, 40);
    top -= 40;
    const float upkeep = 2 * EFFECT_ICON + 4;
    SetRect(view, GM_VIEW_CHILD_SKILL_UPKEEP, left, top - upkeep, column, upkeep);
    // The action cluster's square cells on the right, the party window beside it.
    const float rows = 3, columns = 3;
    float cell = 0.3f * w / columns < 0.5f * h / rows ? 0.3f * w / columns : 0.5f * h / rows;
    float clusterLeft = w - columns * cell;
    SetRect(view, GM_VIEW_CHILD_ACTION_CLUSTER, clusterLeft, 0, columns * cell, rows * cell);
    SetRect(view, GM_VIEW_CHILD_PARTY_WINDOW, clusterLeft - 2.5f * cell, 0, 2.5f * cell, rows * cell);
    // The left-hand stack, from the top down.
    float y = h - 4;
    const struct {
        uint32_t code;
        float width, height;
    } stack[] = {{GM_VIEW_CHILD_CHAT, 256, 0.25f * h},
                 {GM_VIEW_CHILD_DISTRICT, 256, 24},
                 {GM_VIEW_CHILD_COMPASS, 176, 176},
                 {GM_VIEW_CHILD_MISSION_PROGRESS, 256, 48},
                 {GM_VIEW_CHILD_TASK_TRACKER, 356, 0.2f * h}};
    for (const auto& entry : stack) {
        if (!FrameGetChild(view, entry.code))
            continue;
        SetRect(view, entry.code, 4, y - entry.height, entry.width, entry.height);
        y -= entry.height + 4;
    }
    SetRect(view, GM_VIEW_CHILD_MOBILE_START_MENU, 0, 0, 72, 72);
    SetRect(view, GM_VIEW_CHILD_MOBILE_BUTTON, w - 36, h - 36, 36, 36);
    SetRect(view, GM_VIEW_CHILD_EFFECTS, 0, 0, w, 0.25f * h);
}

uint32_t GmViewMobileStartMenuProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CREATE:
        *hdr.param = wparam ? *(const uintptr_t*)wparam : 0;
        break;
    case MOBILE_START_MENU_MSG_SWALLOWED:
        return 0;
    case MOBILE_START_MENU_MSG_QUERY:
        if (lparam)
            *(GmViewMobileStartMenuAnswer*)lparam = {(uint32_t)*hdr.param, MOBILE_START_MENU_SCALE};
        return 1;
    case MOBILE_START_MENU_MSG_OPEN:
        GmViewToggleMobileMenu(FrameGetParent(hdr.frameId), true, MOBILE_PAGE_START);
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

void GmViewHudReset() {
    s_tradeButtonHidden = true;
    s_partyHidden = false;
    s_observedPartyFrames = 0;
}
