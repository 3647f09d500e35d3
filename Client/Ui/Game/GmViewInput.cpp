#include "Client/Ui/Game/GmViewInput.h"

#include "Base/Os/Linux/Exe/OsTime.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/Log.h"
#include "Client/AgentView/AvApi.h"
#include "Client/AgentView/AvCharData.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/CharCliPlayer.h"
#include "Client/Char/Cli/CharCliRequest.h"
#include "Client/Char/Cli/CharCliText.h"
#include "Client/Char/Cli/CharCliVendor.h"
#include "Client/Item/Cli/ItCliApi.h"
#include "Client/Cinematic/Cli/CiCliApi.h"
#include "Client/Ui/Game/GmApi.h"
#include "Client/Ui/Game/GmCam.h"
#include "Client/Ui/Game/GmView.h"
#include "Client/Ui/Game/GmViewDialogs.h"
#include "Client/Ui/Game/GmViewHud.h"
#include "Client/Ui/Game/GmViewIntro.h"
#include "Client/Ui/Game/GmTradeWindows.h"
#include "Client/Ui/Game/GmViewKeys.h"
#include "Client/Ui/Game/GmViewTargeting.h"
#include "Client/Ui/Game/GmViewAgentFrames.h"
#include "Client/Ui/UiServices.h"
#include "Client/Ui/Game/GmWalk.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Ui/Game/UiDlgMsg.h"
#include "Client/Ui/Game/Hud/GmCoreAction.h"
#include "Client/Ui/UiMsg.h"
#include "Client/Comm/CommCli.h"
#include "Client/Ui/Game/GmViewMsg.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrGamepad.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Text/Text.h"
#include "Engine/Text/TextCoded.h"

#include <math.h>

namespace {

constexpr uint32_t ALLEGIANCE_FOE = 3;
// Town maps, where clicks on nothing count toward the hint to look around.
constexpr uint32_t MAP_TYPE_TOWN_A = 7;
constexpr uint32_t MAP_TYPE_TOWN_B = 11;
constexpr uint32_t MAP_FLAG_NO_TOWN_HINT = 0x40000;
constexpr uint32_t CLICK_HINT_MS = 15000;
constexpr uint32_t CLICK_HINT_STYLE = 18;
// A map whose ground clicks walk nowhere.
constexpr uint32_t MAP_NO_GROUND_CLICK = 467;
constexpr uint32_t ALL_BUTTONS = 7;
constexpr float WHEEL_NOTCH = 120;
// The frame framework's button indices.
enum : uint32_t {
    BUTTON_LEFT = 0,
    BUTTON_MIDDLE = 1,
    BUTTON_RIGHT = 2,
};
// Cursors the query answers.
enum : uint32_t {
    CURSOR_NONE = 0,
    CURSOR_ARROW = 1,
    CURSOR_ACTION = 5,
    CURSOR_GADGET = 15,
};
constexpr uint32_t ITEM_FLAG_NO_CURSOR = 0x100;
constexpr uint32_t AV_KIND_GADGET_VIEW = 512;
constexpr uint32_t GADGET_FLAG_TAKES_GIFTS = 4;
// Salvage: what the item's model and flags make of it.
constexpr uint32_t SALVAGE_MODEL_SPECIAL = 1498;
constexpr uint32_t SALVAGE_FLAGS_SPECIAL = 0x1100;
constexpr uint32_t SALVAGE_FLAGS_RARE = 0x4110000;
constexpr uint32_t SALVAGE_FLAGS_ASK = 0x420000;
constexpr uint32_t SALVAGE_FLAG_23 = 0x800000;
constexpr uint32_t SALVAGE_KIT_EXPERT = 3;
// The item drop's questions and their box.
constexpr uint32_t DROP_QUESTION_TRADE = 1111;
constexpr uint32_t DROP_QUESTION = 1112;
constexpr uint32_t DROP_QUESTION_STYLE = 0x94000;
constexpr uint32_t DROP_CONFIRMED = 12;
constexpr uint32_t DROP_SOURCE_INVENTORY = 5;
constexpr uint32_t DROP_GIFT = 15;
// Merchant kinds: the NPC's own talk and the two big windows; text 3 names an unknown agent.
constexpr uint32_t MERCHANT_NPC = 6;
constexpr uint32_t MERCHANT_BIG_A = 8;
constexpr uint32_t MERCHANT_BIG_B = 9;
constexpr uint32_t MERCHANT_UNKNOWN_NAME = 3;
// The trade window's answer: non-zero while a trade runs.
constexpr uint32_t TRADE_IS_RUNNING = 86;

bool SingleClick(uint32_t flags) { return (flags & 3) == GM_VIEW_SELECT_DUE_TO_CLICK; }

void CountTownClick() {
    const GmViewState& view = *GmViewGetState();
    if ((view.map.type != MAP_TYPE_TOWN_A && view.map.type != MAP_TYPE_TOWN_B) ||
        (view.map.flags & MAP_FLAG_NO_TOWN_HINT))
        return;
    GmViewCountClick();
    if (GmViewGetState()->clickRate < GM_VIEW_CLICKS_FOR_HINT)
        return;
    if (!((view.visibility[GM_VIEW_CHILD_HINT] >> GM_VIEW_SHOW_CUSTOMIZE) & 1)) {
        TArray<char16_t> text;
        TextEncodeString(&text, GM_VIEW_CLICK_HINT_TEXT);
        UiMsgHint hint = {UiMsgHint::HINT_ID_BIT_CLIENT, text.Ptr(), nullptr, nullptr, 0, 0, 0, CLICK_HINT_MS,
                          CLICK_HINT_STYLE};
        FrameBroadcastMessage(UI_MSG_HINT, (uintptr_t)&hint, 0);
    }
    GmViewResetClickRate();
}

void OnGameTarget(uint32_t view, uint32_t msgId, const GmViewGameTarget& target) {
    uint32_t agent = target.id, player = 0;
    if (msgId == UI_MSG_GAME_SELECT) {
        player = target.id;
        agent = CharCliPlayerGetAgent(player);
    } else {
        player = AvValidate(agent) ? AvCharGetPlayerId(agent) : 0;
    }
    GmViewTargetAgent(agent, player);
    if (target.kind & GM_VIEW_SELECT_DUE_TO_CLICK)
        GmCamNoteInteraction();
    if (!(target.kind & GM_VIEW_SELECT_NO_INTERACT))
        GmViewSelectAgent(view, agent, false, target.kind);
}

bool Guarded() {
    if (CinematicCliIsRunning())
        return true;
    uint32_t intro = FrameGetChild(GmViewGetFrame(), GM_VIEW_CHILD_MAP_INTRO);
    return intro && FrameGetUserData(intro) == GM_VIEW_INTRO_SHOWN;
}

// The key action whose keys, held, call a target out.
constexpr uint32_t KEY_CALL_TARGET = 148;
constexpr uint32_t CALL_DEAD = 0;
constexpr uint32_t CALL_TARGET = 10;

bool CallKeyHeld() {
    uint32_t index = 0, osKey = 0;
    while (FrameKeyEnumFromOsKey(KEY_CALL_TARGET, &index, &osKey))
        if (FrameIsKeyDown(osKey))
            return true;
    return false;
}

bool Observing() { return GmViewGetState()->map.observer; }

// A pointer message's point in view coordinates; without a view frame it is taken as given.
Vec2 ViewPoint(uint32_t view, float x, float y) {
    return view ? FramePointToNormalized(view, Vec2{x, y}) : Vec2{x, y};
}

GmViewClick ClickOf(uint32_t view, const FrameMouseMsg& mouse) {
    const Vec2 point = ViewPoint(view, mouse.x, mouse.y);
    return {point.x, point.y, mouse.flags, mouse.buttonState};
}

void MouseDown(uint32_t view, const FrameMouseMsg& mouse) {
    if (Guarded())
        return;
    const uint32_t others = mouse.buttonState & ~(1u << mouse.button);
    if (mouse.button == BUTTON_LEFT) {
        if (!others) {
            GmViewOnWorldClick(view, ClickOf(view, mouse));
        } else if (!Observing()) {
            // Both buttons walk where the camera looks.
            GmViewCloseInteractionDialogs(view);
            GmWalkMouseBegin();
        }
    }
    const bool right = mouse.buttonState & (1u << BUTTON_RIGHT), middle = mouse.buttonState & (1u << BUTTON_MIDDLE);
    // Either look button alone turns the camera; both together do not.
    if ((mouse.button == BUTTON_RIGHT || mouse.button == BUTTON_MIDDLE) && right != middle)
        GmCamSetModeRequest(CAM_REQUEST_MOUSE_LOOK, 1);
    if (!Observing())
        GmWalkMouseButtons(mouse.buttonState, true);
}

void MouseUp(const FrameMouseMsg& mouse) {
    if (mouse.button == BUTTON_LEFT && !Observing())
        GmWalkMouseEnd();
    if (mouse.button == BUTTON_RIGHT || mouse.button == BUTTON_MIDDLE)
        GmCamSetModeRequest(CAM_REQUEST_MOUSE_LOOK, 0);
    if (!Observing())
        GmWalkMouseButtons(mouse.buttonState, false);
}

void MouseMove(uint32_t view, const FrameMouseMsg& mouse) {
    GmViewSetCursor(mouse.x, mouse.y);
    GmViewSetFlag(GM_VIEW_FLAG_MOUSE_INSIDE, mouse.over != 0);
    GmViewSetFlag(GM_VIEW_FLAG_GADGETS_ONLY, false);
    const Vec2 point = ViewPoint(view, mouse.x, mouse.y);
    if (!Observing() && isfinite(point.x) && isfinite(point.y))
        GmWalkMouseMove(point);
}

constexpr float KEY_IMAGE_SIZE = 16;
constexpr int32_t KEY_IMAGE_LAYER = 6;

// The touch controls' notifications: 7 a touch or a press, 8 its end (the cluster: a key).
constexpr uint32_t TOUCH_BEGIN = 7;
constexpr uint32_t TOUCH_END = 8;

// The left stick walks, the right stick turns the camera.
constexpr uint32_t STICK_WALK = 1;
constexpr uint32_t STICK_CAMERA = 2;

void Stick(uint32_t view, const FrameGamepadAxisMsg& stick) {
    if (CinematicCliIsRunning())
        return;
    if (stick.key == STICK_CAMERA) {
        GmCamSetRotationVelocity(stick.x, stick.y);
    } else if (stick.key == STICK_WALK && !Observing()) {
        GmViewCloseInteractionDialogs(view);
        GmWalkSetStick(stick.x, stick.y);
    }
}

uint32_t NowMs() { return (uint32_t)OsTimeCounterToMs(OsTimeGetCounter()); }

void DropItem(uint32_t item) {
    if (ItemCliValidate(item))
        CharCliSendMsg44Ex(item, 1);
}

bool TradeRunning(uint32_t view) {
    if (!view)
        return false;
    uint32_t trade = FrameGetChild(view, GM_VIEW_DIALOG_FIRST_CODE + DLG_TRADE);
    return trade && FrameSendMessage(trade, TRADE_IS_RUNNING, 0, 0) != 0;
}

void AskDrop(uint32_t view, uint32_t item, uint32_t question) {
    if (!view)
        return;
    while (uint32_t old = FrameGetChild(view, GM_VIEW_CHILD_DROP_QUESTION))
        FrameDestroy(old);
    TArray<char16_t> text;
    // An item whose details have not come yet asks without its name.
    const char16_t* name = ItemCliHasDetails(item) ? ItemCliGetName(item, 0, 0) : nullptr;
    if (name)
        TextEncodeString(&text, question, {{TEXT_PARAM_CODED1, name}});
    else
        TextEncodeString(&text, question);
    uint32_t box = FrameCreate(view, DROP_QUESTION_STYLE, GM_VIEW_CHILD_DROP_QUESTION, UiDlgMsgProc,
                               (uintptr_t)text.Ptr(), nullptr);
    if (box)
        FrameSetUserData(box, item);
}

// Salvage: the record's item, the refusal line and the two prompts.
constexpr unsigned SALVAGE_RECORD_ITEM = 1;
constexpr uint32_t SALVAGE_REFUSED_TEXT = 2516;
constexpr uint32_t SALVAGE_PROMPT_TEXT = 31618;
constexpr uint32_t SALVAGE_PROMPT_RARE_TEXT = 44178;
constexpr uint32_t SALVAGE_PROMPT_STYLE = 0x254030;
constexpr uint32_t SALVAGE_PROMPT_YES = 12;
constexpr uint32_t SALVAGE_PROMPT_NO = 10;

void AskSalvage(uint32_t view, uint32_t item, uint32_t code, uint32_t question) {
    if (!view)
        return;
    while (uint32_t old = FrameGetChild(view, code))
        FrameDestroy(old);
    TArray<char16_t> text;
    if (const char16_t* name = ItemCliGetName(item, 0, 0))
        TextEncodeString(&text, question, {{TEXT_PARAM_CODED1, name}});
    else
        TextEncodeString(&text, question);
    FrameCreate(view, SALVAGE_PROMPT_STYLE, code, UiDlgMsgProc, (uintptr_t)text.Ptr(), nullptr);
}

uint32_t Dialog(uint32_t view, unsigned dialog) { return FrameGetChild(view, GM_VIEW_DIALOG_FIRST_CODE + dialog); }

}  // namespace

void GmViewOpenMerchant(uint32_t view, const CharCliAccumValues& values) {
    const unsigned dialog = values.kind == MERCHANT_NPC ? DLG_NPC_INTERACT_VENDOR : DLG_VENDOR;
    const uintptr_t big = values.kind == MERCHANT_BIG_A || values.kind == MERCHANT_BIG_B;
    if (values.justOpened) {
        for (unsigned d : {DLG_VENDOR, DLG_NPC_INTERACT_VENDOR})
            if (Dialog(view, d))
                GmViewOpenDialog(view, d, false, 0);
        GmViewSetLastInteractionAgent(values.vendorAgent);
        GmViewCloseInteractionDialogs(view);
    }
    uint32_t frame = Dialog(view, dialog);
    if (frame && (dialog == DLG_NPC_INTERACT_VENDOR || FrameGetUserData(frame) == big)) {
        FrameSendMessage(frame, GM_VIEW_MERCHANT_VALUES, (uintptr_t)&values, 0);
        return;
    }
    frame = frame ? frame : GmViewOpenDialog(view, dialog, true, 0);
    if (!frame)
        return;
    if (dialog == DLG_VENDOR) {
        FrameSetUserData(frame, big);
        FrameSetForm(view, big ? u"GmView-Vendor-Big" : u"GmView-Vendor");
    }
    const char16_t* name = CharCliAgentGetName(values.vendorAgent);
    FrameSetTitle(frame, name ? name : TextBuildCoded(MERCHANT_UNKNOWN_NAME));
    FrameSendMessage(frame, GM_VIEW_MERCHANT_VALUES, (uintptr_t)&values, 0);
}

void GmViewConfirmDrop(uint32_t view, uint32_t item) {
    if (!ItemCliValidate(item)) {
        LogWrite(LOG_TYPE_ERROR, "Game view: drop of item %u, which the client does not know", item);
        return;
    }
    if (ItemCliGetQuantity(item) > 1) {
        while (uint32_t old = FrameGetChild(view, GM_VIEW_CHILD_ITEM_SPLIT_DROP))
            FrameDestroy(old);
        FrameCreate(view, 0, GM_VIEW_CHILD_ITEM_SPLIT_DROP, GmItemSplitProc, item, nullptr);
        return;
    }
    if (TradeRunning(view)) {
        AskDrop(view, item, DROP_QUESTION_TRADE);
        return;
    }
    // Kept as it always was: a minute after the last prompt (and right after a build) the
    // single item goes without a question.
    if ((int32_t)(NowMs() - GmViewGetState()->lastItemPromptMs) > (int32_t)GM_VIEW_DROP_QUIET_MS)
        DropItem(item);
    else
        AskDrop(view, item, DROP_QUESTION);
}

void GmViewOnDropQuestion(uint32_t question, uint32_t notifyCode) {
    if (notifyCode == DROP_CONFIRMED)
        DropItem((uint32_t)FrameGetUserData(question));
}

void GmViewOnDrop(uint32_t view, uint32_t kind, uint32_t sourceKind, uintptr_t value) {
    switch (kind) {
    case 0:
        if (uint32_t compass = FrameGetChild(view, GM_VIEW_CHILD_COMPASS))
            FrameSendMessage(compass, 85, value, 0);
        return;
    case 3:
        if (sourceKind != DROP_SOURCE_INVENTORY)
            return;
        if (value > 1) {
            while (uint32_t old = FrameGetChild(view, GM_VIEW_CHILD_GOLD_SPLIT))
                FrameDestroy(old);
            FrameCreate(view, 0, GM_VIEW_CHILD_GOLD_SPLIT, GmItemSplitProc, value, nullptr);
        } else if (value == 1) {
            CharCliSendMsg47(1);
        }
        return;
    case 5:
    case 6:
        if (sourceKind == DROP_SOURCE_INVENTORY)
            GmViewConfirmDrop(view, (uint32_t)value);
        return;
    default: return;
    }
}

uint32_t GmViewGetSelectAction(uint32_t agent, bool strong, uint32_t flags) {
    if ((flags & GM_VIEW_SELECT_NO_INTERACT) ||
        ((flags & GM_VIEW_SELECT_DBL_CLICK) && !(flags & GM_VIEW_SELECT_DUE_TO_CLICK))) {
        LogWrite(LOG_TYPE_ERROR, "Game view: select flags 0x%x cannot interact", flags);
        return GM_CORE_ACTION_NONE;
    }
    const GmViewState& view = *GmViewGetState();
    if (!AvValidate(agent) || view.map.observer || (view.flags & GM_VIEW_FLAG_SKILL_CAST_LOCK))
        return GM_CORE_ACTION_NONE;
    if (SingleClick(flags) && (view.flags & GM_VIEW_FLAG_NO_CLICK_INTERACT))
        return GM_CORE_ACTION_NONE;
    uint32_t controlled = CharCliAgentGetControlled();
    if (!controlled || controlled == agent || (AvCharGetStatusFlags(controlled) & CHAR_STATUS_DEAD))
        return GM_CORE_ACTION_NONE;
    // A single click only interacts with a foe; a double click with anyone.
    if (SingleClick(flags) && AvCharGetAllegiance(agent) != ALLEGIANCE_FOE)
        return GM_CORE_ACTION_NONE;
    uint32_t action = GmCoreActionGet(agent);
    if (strong && (action == 0 || action == 2 || action == 3 || action == 5))
        action = GM_CORE_ACTION_ATTACK;
    return action;
}

void GmViewSelectAgent(uint32_t view, uint32_t agent, bool strong, uint32_t flags) {
    (void)view;
    uint32_t action = GmViewGetSelectAction(agent, strong, flags);
    if (action == GM_CORE_ACTION_NONE) {
        // With the call key held, what cannot be acted on is called out to the party instead.
        if (!SingleClick(flags) && CallKeyHeld())
            CharCliSendAgentCall(AvIsKnown(agent) && (AvCharGetStatusFlags(agent) & CHAR_STATUS_DEAD) ? CALL_DEAD
                                                                                                       : CALL_TARGET,
                                 agent);
        return;
    }
    if (action == GM_CORE_ACTION_APPROACH)
        CountTownClick();
    if (flags & GM_VIEW_SELECT_DUE_TO_CLICK)
        GmCamNoteSelection();
    // An approach gives way to the automatic target when that is one to approach as well.
    if (action == GM_CORE_ACTION_APPROACH) {
        const uint32_t automatic = GmViewAutoTarget();
        if (automatic && automatic != agent && GmCoreActionGet(automatic) == GM_CORE_ACTION_APPROACH)
            agent = automatic;
    }
    GmCoreActionPerform(action, agent, SingleClick(flags));
}

void GmViewOnWorldClick(uint32_t view, const GmViewClick& click) {
    if (!isfinite(click.x) || !isfinite(click.y))
        return;
    if (view) {
        GmViewCloseInteractionDialogs(view);
        FrameSetFocus(0);
    }
    const GmViewState& state = *GmViewGetState();
    const uint32_t filter = state.map.observer ? GM_VIEW_PICK_FILTER_OBSERVER : GM_VIEW_PICK_FILTER;
    if ((click.buttons & ALL_BUTTONS) == ALL_BUTTONS && MissionCliIsFlag2())
        if (uint32_t agent = GmViewPickAgent(filter, click.x, click.y))
            GmCamSetAgent(agent);
    if (click.flags & GM_VIEW_CLICK_NO_SELECT)
        return;
    if (uint32_t agent = GmViewPickAgent(filter, click.x, click.y)) {
        if (AvValidate(agent)) {
            GmViewGameTarget target = {GM_VIEW_SELECT_DUE_TO_CLICK |
                                           ((click.flags & GM_VIEW_CLICK_DOUBLE) ? GM_VIEW_SELECT_DBL_CLICK : 0u),
                                       agent};
            FrameBroadcastMessage(UI_MSG_GAME_TARGET, (uintptr_t)&target, 0);
            return;
        }
    }
    if (state.map.observer || (state.flags & (GM_VIEW_FLAG_SKILL_CAST_LOCK | GM_VIEW_FLAG_NO_MOVE_CLICK)) ||
        MissionCliGetMapId() == MAP_NO_GROUND_CLICK)
        return;
    GmCamNoteSelection();
    GmWalkClickGround(Vec2{click.x, click.y});
}

void GmViewTargetAgent(uint32_t agent, uint32_t player) {
    if (!AvValidate(agent))
        return;
    GmViewSetTarget(agent);
    if (GmViewGetState()->flags & GM_VIEW_FLAG_SKILL_CAST_LOCK)
        return;
    if (GmCanWatchPlayer(player))
        CharCliSendMsg68(player);
    else if (GmCanWatchAgent(agent))
        CharCliSendMsg66(agent);
}

bool GmViewCursorFor(uint32_t kind, const GmViewCursorFacts& facts, uint32_t* cursor) {
    const bool inWorld = facts.gameMap && !facts.cinematic;
    switch (kind) {
    case 0: *cursor = CURSOR_ARROW; return true;
    case 3: *cursor = inWorld ? CURSOR_ACTION : CURSOR_NONE; return true;
    case 5: *cursor = inWorld && !(facts.itemFlags & ITEM_FLAG_NO_CURSOR) ? CURSOR_ACTION : CURSOR_NONE; return true;
    case 6: *cursor = inWorld && facts.itemInBag ? CURSOR_ACTION : CURSOR_NONE; return true;
    case 7: *cursor = CURSOR_ACTION; return true;
    case 8:
        if (!facts.outpost || facts.dataKind == 8)
            return false;
        *cursor = CURSOR_ACTION;
        return true;
    case 9:
    case 10: *cursor = kind; return true;
    case 15:
        if (!facts.hoverValid)
            return false;
        *cursor = facts.hoverGadgetFlag ? CURSOR_GADGET : CURSOR_NONE;
        return true;
    default: return false;
    }
}

void GmViewGetCursor(uint32_t view, const FrameDragMsg& hit) {
    uint32_t* out = (uint32_t*)hit.result;
    if (!out)
        return;
    const GmViewState& state = *GmViewGetState();
    GmViewCursorFacts facts = {};
    facts.gameMap = state.map.kind == GM_VIEW_MAP_GAME;
    facts.outpost = state.map.kind == GM_VIEW_MAP_OUTPOST;
    facts.cinematic = CinematicCliIsRunning();
    const uintptr_t data = (uintptr_t)hit.data;
    switch (hit.dragCode) {
    case 5:
        // An item the client does not know cannot be dropped here.
        if (!ItemCliValidate((uint32_t)data)) {
            *out = CURSOR_NONE;
            return;
        }
        facts.itemFlags = ItemCliGetData((uint32_t)data).flags;
        break;
    case 6:
        if (ItemCliValidate((uint32_t)data)) {
            uint32_t location[2] = {0, 0};
            ItemCliGetBagLocation((uint32_t)data, &location[0], &location[1]);
            facts.itemInBag = location[0] && !location[1];
        }
        break;
    case 8: facts.dataKind = data ? *(const uint32_t*)data : 0; break;
    case 15: {
        GmViewSetCursor(hit.x, hit.y);  // a new point asks for a fresh hover pick
        GmViewSetFlag(GM_VIEW_FLAG_MOUSE_INSIDE | GM_VIEW_FLAG_GADGETS_ONLY, true);
        const uint32_t hover = state.hoverTarget;
        facts.hoverValid = hover && AvValidate(hover);
        facts.hoverGadgetFlag = facts.hoverValid && AvGetKind(hover) == AV_KIND_GADGET_VIEW &&
                                GmViewGadgetHasFlag(hover, GADGET_FLAG_TAKES_GIFTS);
        break;
    }
    default: break;
    }
    (void)view;
    GmViewCursorFor(hit.dragCode, facts, out);
}

uint32_t GmViewSalvageDecision(uint32_t itemModel, uint32_t itemFlags, uint32_t kitCategory) {
    const bool plain = itemModel != SALVAGE_MODEL_SPECIAL && !(itemFlags & SALVAGE_FLAGS_SPECIAL);
    const bool rare = itemFlags & SALVAGE_FLAGS_RARE;
    const bool ask = itemFlags & SALVAGE_FLAGS_ASK;
    if (!plain && !rare)
        return GM_VIEW_SALVAGE_CANCEL;
    if (kitCategory == SALVAGE_KIT_EXPERT)
        return ask ? GM_VIEW_SALVAGE_PROMPT : GM_VIEW_SALVAGE_ACCEPT;
    const bool bit23 = itemFlags & SALVAGE_FLAG_23;
    if (plain && !rare && !bit23)
        return ask ? GM_VIEW_SALVAGE_DIALOG : GM_VIEW_SALVAGE_ACCEPT;
    return bit23 ? GM_VIEW_SALVAGE_PROMPT_RARE : GM_VIEW_SALVAGE_DIALOG;
}

void GmViewShowActionKey(uint32_t view, uint32_t agent, uint32_t code, uint32_t action) {
    if (!view)
        return;
    while (uint32_t old = FrameGetChild(view, code))
        FrameDestroy(old);
    if (!GmViewGetState()->gamepadMode || !agent)
        return;
    const uint32_t selectAction = GmViewGetSelectAction(agent, false, 0);
    if (selectAction == GM_CORE_ACTION_NONE || (code == GM_VIEW_CHILD_TARGET_KEY && GmCoreActionIsSilent(selectAction)))
        return;
    HFrameImageList list = nullptr;
    uint32_t index = 0;
    if (!UiInputGetActionKeyImage(action, &list, &index, nullptr, nullptr, nullptr))
        return;
    const GmViewKeyImage image = {agent, (uintptr_t)list, index};
    if (uint32_t frame = FrameCreate(view, 0, code, AtImageProc, (uintptr_t)&image, nullptr)) {
        FrameSetSize(frame, Vec2{KEY_IMAGE_SIZE, KEY_IMAGE_SIZE});
        FrameSetLayer(frame, KEY_IMAGE_LAYER);
    }
}

bool GmViewOnTouchNotify(uint32_t view, const FrameNotification& n) {
    switch (n.childCode) {
    case GM_VIEW_CHILD_JOYSTICK:
        if (n.code == TOUCH_BEGIN && n.data) {
            const float* stick = (const float*)n.data;
            if (!Observing()) {
                GmViewCloseInteractionDialogs(view);
                GmWalkSetStick(stick[0], stick[1]);
            }
        } else if (n.code == TOUCH_END && !Observing()) {
            GmWalkSetStick(0, 0);
        }
        return true;
    case GM_VIEW_CHILD_ACTION_CLUSTER:
        if (n.code == TOUCH_BEGIN) {
            GmViewSelectAgent(view, GmViewGetState()->target, false, 0);
        } else if (n.code == TOUCH_END) {
            FrameKeyDownMsg key = {(uint32_t)n.data, 0, 0};
            GmViewOnKeyAction(view, key);
        }
        return true;
    case GM_VIEW_CHILD_GAMEPAD_TARGETING:
        // An entry of the proximity list: its agent's own core action.
        if (n.code == TOUCH_BEGIN) {
            const uint32_t agent = (uint32_t)n.data;
            const uint32_t action = GmCoreActionGet(agent);
            if (action != GM_CORE_ACTION_NONE)
                GmCoreActionPerform(action, agent, false);
        }
        return true;
    default: return false;
    }
}

void GmViewConfirmSalvage(uint32_t view, const uint32_t* record) {
    const uint32_t item = record[SALVAGE_RECORD_ITEM];
    // The server names the item; one the client does not know in full is not salvaged.
    if (!ItemCliValidate(item) || !ItemCliHasDetails(item)) {
        LogWrite(LOG_TYPE_ERROR, "Game view: salvage of item %u, which the client does not know", item);
        ItemCliSendMsg120();
        return;
    }
    const uint32_t kit = GmViewGetState()->draggedPair[1];
    const uint32_t category = kit && ItemCliValidate(kit) && ItemCliHasDetails(kit) ? ItemCliGetCategory(kit) : 0;
    switch (GmViewSalvageDecision(ItemCliGetFormula(item), ItemCliGetData(item).flags, category)) {
    case GM_VIEW_SALVAGE_CANCEL: {
        TArray<char16_t> text;
        TextEncodeString(&text, SALVAGE_REFUSED_TEXT);
        CommCliShowText(GM_VIEW_ERROR_CHANNEL, text.Ptr());
        ItemCliSendMsg120();
        return;
    }
    case GM_VIEW_SALVAGE_ACCEPT: ItemCliSendMsg122(); return;
    case GM_VIEW_SALVAGE_PROMPT: AskSalvage(view, item, GM_VIEW_CHILD_SALVAGE_PROMPT, SALVAGE_PROMPT_TEXT); return;
    case GM_VIEW_SALVAGE_PROMPT_RARE:
        AskSalvage(view, item, GM_VIEW_CHILD_SALVAGE_PROMPT_RARE, SALVAGE_PROMPT_RARE_TEXT);
        return;
    default:
        if (view)
            GmViewOpenDialog(view, DLG_SALVAGE, true, (uintptr_t)record);
        return;
    }
}

void GmViewOnSalvagePrompt(uint32_t prompt, uint32_t notifyCode) {
    if (notifyCode == SALVAGE_PROMPT_YES)
        prompt == GM_VIEW_CHILD_SALVAGE_PROMPT ? ItemCliSendMsg122() : ItemCliSendMsg121();
    else if (notifyCode == SALVAGE_PROMPT_NO)
        ItemCliSendMsg120();
}

bool GmViewOnInput(uint32_t view, uint32_t msgId, uintptr_t wparam, uintptr_t lparam) {
    (void)lparam;
    switch (msgId) {
    case UI_MSG_GAME_TARGET:
    case UI_MSG_GAME_SELECT:
        if (wparam)
            OnGameTarget(view, msgId, *(const GmViewGameTarget*)wparam);
        return true;
    case UI_MSG_CHAR_ACCUM_VALUES:
        if (wparam)
            GmViewOpenMerchant(view, *(const CharCliAccumValues*)wparam);
        return true;
    case FRAME_MSG_MOUSE_DOWN:
        if (wparam)
            MouseDown(view, *(const FrameMouseMsg*)wparam);
        return true;
    case FRAME_MSG_MOUSE_UP:
        if (wparam)
            MouseUp(*(const FrameMouseMsg*)wparam);
        return true;
    case FRAME_MSG_MOUSE_MOVE:
        if (wparam)
            MouseMove(view, *(const FrameMouseMsg*)wparam);
        return true;
    case FRAME_MSG_MOUSE_DELTA:
        if (wparam) {
            const FrameMouseMsg& drag = *(const FrameMouseMsg*)wparam;
            GmCamInput(CAM_INPUT_ROTATE, Vec2{drag.x, drag.y});
        }
        return true;
    case FRAME_MSG_DRAG_OVER:
        if (wparam)
            GmViewGetCursor(view, *(const FrameDragMsg*)wparam);
        return true;
    case FRAME_MSG_DROP:
        if (wparam) {
            // Gifts come from the gift drags, the rest from the inventory's.
            const FrameDragMsg& drop = *(const FrameDragMsg*)wparam;
            GmViewOnDrop(view, drop.dragCode, drop.dragCode == DROP_GIFT ? DROP_GIFT : DROP_SOURCE_INVENTORY,
                         (uintptr_t)drop.data);
        }
        return true;
    case FRAME_MSG_GAMEPAD_AXIS:
        if (wparam)
            Stick(view, *(const FrameGamepadAxisMsg*)wparam);
        return true;
    case FRAME_MSG_MOUSE_WHEEL:
        if (wparam && !Guarded()) {
            float delta = ((const FrameMouseMsg*)wparam)->amount;
            if (fabsf(delta) >= WHEEL_NOTCH)
                GmCamZoom(delta / WHEEL_NOTCH);
        }
        return true;
    default:
        return false;
    }
}
