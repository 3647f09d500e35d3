#include "Client/Ui/Game/GmViewDialogs.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/OsTime.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Log.h"
#include "Client/AgentView/AvApi.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/CharCliRequest.h"
#include "Client/Const/Programmer/ConstKey.h"
#include "Client/Friend/FriendApi.h"
#include "Client/Gadget/Cli/GdCliApi.h"
#include "Client/Item/Cli/ItCliApi.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Party/Cli/PyCliParty.h"
#include "Client/Pref/PrApi.h"
#include "Client/Trade/Cli/TrdCliApi.h"
#include "Client/Ui/Controls/UiCtlChrome.h"
#include "Client/Ui/Game/AutoTourn/AtnWindows.h"
#include "Client/Ui/Game/Feat/FeatWindows.h"
#include "Client/Ui/Game/GmItemHelpers.h"
#include "Client/Ui/Game/GmTradeWindows.h"
#include "Client/Ui/Game/GmView.h"
#include "Client/Ui/Game/GmViewHud.h"
#include "Client/Ui/Game/GmViewInput.h"
#include "Client/Ui/Game/GmViewIntro.h"
#include "Client/Ui/Game/GmViewPlace.h"
#include "Client/Ui/Game/Hud/GmStartMenu.h"
#include "Client/Ui/Game/Hud/HudWindows.h"
#include "Client/Ui/Game/Inventory/InvWindows.h"
#include "Client/Ui/Game/Map/GmMapWindow.h"
#include "Client/Ui/Game/Observe/ObWindows.h"
#include "Client/Ui/Game/PvpItem/PvpItemWindows.h"
#include "Client/Ui/Game/Quest/QuestWindows.h"
#include "Client/Ui/Game/Score/ScoreWindows.h"
#include "Client/Ui/Game/Skill/SkWindows.h"
#include "Client/Ui/Game/Social/SocialWindows.h"
#include "Client/Ui/Game/Templates/TemplatesWindows.h"
#include "Client/Ui/Game/UiDlgMsg.h"
#include "Client/Ui/Game/Vendor/VnWindows.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Dialog/DlgMsg.h"
#include "Engine/Event/EvtApi.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrGamepad.h"
#include "Engine/Frame/FrMessage.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Sound/SndDevice.h"
#include "Engine/Sound/SndMain.h"
#include "Engine/Text/Text.h"
#include "Net/Cli/Linux/GcPlatform.h"

namespace {

constexpr unsigned DLG_TEMPLATES_MANAGE = 51;
constexpr uint32_t T = GM_VIEW_DIALOG_TITLE_NONE;
constexpr uint32_t K = GM_VIEW_DIALOG_KEY_NONE;
constexpr uint32_t M = GM_VIEW_DIALOG_MENU_NONE;
constexpr uint32_t P = GM_VIEW_DIALOG_PREF_NONE;

const GmViewDialogEntry DIALOGS[GM_VIEW_DIALOGS] = {
    {GmAgentCommanderProc, u"AgentCommander0", 0x163, 0x20, 0x1, T, 220, M, 54},
    {GmAgentCommanderProc, u"AgentCommander1", 0x163, 0x20, 0x1, T, 221, M, 55},
    {GmAgentCommanderProc, u"AgentCommander2", 0x163, 0x20, 0x1, T, 222, M, 56},
    {GmAgentCommanderProc, u"AgentCommander3", 0x163, 0x20, 0x1, T, 294, M, 97},
    {GmAgentCommanderProc, u"AgentCommander4", 0x163, 0x20, 0x1, T, 295, M, 98},
    {GmAgentCommanderProc, u"AgentCommander5", 0x163, 0x20, 0x1, T, 296, M, 99},
    {GmAgentCommanderProc, u"AgentCommander6", 0x163, 0x20, 0x1, T, 297, M, 100},
    {GmAnnouncementProc, u"Announcement", 0x159, 0x20, 0x0, 823, K, M, P},
    {AttribFrameProc, u"Attributes", 0x159, 0x20, 0x1, 706, 138, 1, 57},
    {AtnMainProc, u"AutoTourn", 0x159, 0x20, 0x0, T, K, M, 58},
    {DeckBuilderProc, u"DeckBuilder", 0x159, 0x20, 0x1, T, 143, 2, 59},
    {GmDyeProc, u"Dye", 0x159, 0x20, 0x0, 56399, K, M, 60},
    {FeatBoardProc, u"FeatBoard", 0x159, 0x20, 0x0, T, K, M, P},
    {GmFriendsListProc, u"Friends", 0x159, 0x20, 0x1, 1343, 185, 4, 61},
    {GuildProc, u"Guild", 0x159, 0x20, 0x1, 1344, 186, 5, 62},
    {GmHairStyleProc, u"HairStyle", 0x141, 0x20, 0x0, 84433, K, M, 63},
    {HelpGuideProc, u"HelpGuide", 0x159, 0x20, 0x1, 69097, 228, 6, 64},
    {InventoryProc, u"Inventory", 0x141, 0x20, 0x1, T, 139, 7, 65},
    {InvAccountProc, u"InvAccount", 0x141, 0x20, 0x0, 795, K, M, 66},
    {InvAggregateProc, u"InvAggregate", 0x159, 0x20, 0x1, 843, 184, 0, 67},
    {InvAuxiliaryProc, u"InvAuxiliary", 0x141, 0x0, 0x20, 802, K, M, 68},
    {InvEquipSetProc, u"InvEquipSet", 0x141, 0x20, 0x0, 1161, K, M, P},
    {InvUpgradeProc, u"InvUpgrade", 0x141, 0x30, 0x0, 39909, K, M, 94},
    {GmMapWindowProc, u"MapWindow", 0x159, 0x20, 0x1, T, 182, 9, 69},
    {GmMercenaryRosterProc, u"MercenaryRoster", 0x141, 0x20, 0x0, 93655, K, M, P},
    {GmNpcProc, u"NPCInteract", 0x1, 0x20, 0x0, T, K, M, P},
    {ObGameSelectProc, u"ObserveSelect", 0x159, 0x20, 0x1, 827, 194, 10, 71},
    {PtBattleGuideProc, u"PartyBattle", 0x159, 0x20, 0x0, T, K, M, 74},
    {PartyContextMenuProc, u"PartyContextMenu", 0x0, 0x20, 0x0, T, K, M, P},
    {PtMinionRosterProc, u"PartyMinions", 0x159, 0x20, 0x7, 88052, 253, M, 96},
    {PtSearchProc, u"PartySearch", 0x159, 0x20, 0x1, 52266, 191, 14, 76},
    {GmPetCommanderProc, u"PetCommanderPlayer", 0x163, 0x20, 0x0, T, 223, M, 77},
    {GmPetCommanderProc, u"PetCommanderHero0", 0x163, 0x20, 0x0, T, 224, M, 78},
    {GmPetCommanderProc, u"PetCommanderHero1", 0x163, 0x20, 0x0, T, 225, M, 79},
    {GmPetCommanderProc, u"PetCommanderHero2", 0x163, 0x20, 0x0, T, 226, M, 80},
    {GmPetCommanderProc, u"PetCommanderHero3", 0x163, 0x20, 0x0, T, 254, M, 101},
    {GmPetCommanderProc, u"PetCommanderHero4", 0x163, 0x20, 0x0, T, 255, M, 102},
    {GmPetCommanderProc, u"PetCommanderHero5", 0x163, 0x20, 0x0, T, 256, M, 103},
    {GmPetCommanderProc, u"PetCommanderHero6", 0x163, 0x20, 0x0, T, 257, M, 104},
    {PvpItemCreateProc, u"PvpItemCreate", 0x159, 0x20, 0x0, 50515, 218, M, 81},
    {QuestLogFrameProc, u"Quest", 0x159, 0x20, 0x1, 1116, 142, 15, 82},
    {InvSalvageProc, u"Salvage", 0x141, 0x30, 0x0, 38526, K, M, 83},
    {ScoreChartProc, u"ScoreChart", 0x159, 0x20, 0x1, 1151, 189, 16, 84},
    {GmSelectMissionProc, u"SelectMission", 0x159, 0x20, 0x0, 836, K, M, 86},
    {GmSkCaptureProc, u"DlgSkillCapture", 0x159, 0x20, 0x0, 860, K, M, P},
    {GmSkPlaceProc, u"DlgSkillPlace", 0x1, 0x20, 0x0, T, K, M, P},
    {GmSkTomeProc, u"SkillTome", 0x159, 0x20, 0x0, T, K, M, 87},
    {TemplatesCodeProc, u"TempltCodeEquip", 0x141, 0x20, 0x0, 50525, 209, M, P},
    {TemplatesCodeProc, u"TempltCodeSkill", 0x141, 0x20, 0x0, 50526, 210, M, P},
    {TemplatesLoadProc, u"TempltLoadEquip", 0x159, 0x20, 0x0, 50525, 209, M, 88},
    {TemplatesLoadProc, u"TempltLoadSkill", 0x159, 0x20, 0x0, 50526, 210, M, 88},
    {TemplatesManageProc, u"TempltManage", 0x159, 0x20, 0x0, 54203, 211, M, 90},
    {TemplatesSaveProc, u"TempltSaveEquip", 0x159, 0x20, 0x0, 50530, 212, M, 91},
    {TemplatesSaveProc, u"TempltSaveSkill", 0x159, 0x20, 0x0, 50531, 213, M, 92},
    {GmTradeProc, u"DlgTrade", 0x141, 0x20, 0x0, T, K, M, 93},
    {VnFrameProc, u"Vendor", 0x159, 0x20, 0x0, T, K, M, P},
    {VnFrameProc, u"NPCInteract", 0x141, 0x20, 0x0, T, K, M, P},
    {GmVoteProc, u"Vote", 0x0, 0x30, 0x0, T, K, M, P},
};

struct MobilePage {
    unsigned dialog;
    uint32_t page;
};
constexpr MobilePage MOBILE_PAGES[] = {{8, 4},   {10, 15}, {13, 1},  {14, 2},  {16, 3},  {17, 5},
                                       {19, 5},  {18, 6},  {20, 7},  {23, 8},  {26, 9},  {30, 11},
                                       {39, 12}, {40, 13}, {42, 14}, {54, 16}};

constexpr uint32_t MOBILE_MENU_STYLE = 0x320;
constexpr int32_t MOBILE_MENU_LAYER = 7;
constexpr uint32_t MOBILE_PAGE_BAGS = 5;
constexpr uint32_t MOBILE_PAGE_PVP_ITEM = 12;
constexpr uint32_t RETURN_TEXT = 830;
constexpr uint32_t RETURN_YES_TEXT = 25;
constexpr uint32_t RETURN_NO_TEXT = 26;
constexpr uint32_t RETURN_STYLE = DLG_MSG_STYLE_BTN4 | DLG_MSG_STYLE_BTN6;
constexpr uint32_t CHAT_CLOSE_MSG = 85;
constexpr uint32_t CHILD_CHAT = 13;
constexpr uint32_t CHILD_COMPASS = 14;
constexpr uint32_t CHILD_PARTY_BATTLE_SOURCE = 6;
constexpr uint32_t CHILD_LEVEL_PROGRESS = 85;
constexpr uint32_t CHILD_MISSION_STATUS = 91;
constexpr uint32_t CHILD_MOBILE_START_MENU = 94;
constexpr uint32_t CHILD_MOBILE_BUTTON = 95;
constexpr uint32_t CHILD_DROP_CONFIRM = 101;
constexpr uint32_t CHILD_NOTIFY_TEXT = 107;
constexpr uint32_t CHILD_START_MENU_BAR = 121;
constexpr uint32_t ALLEGIANCE_SPARED = 3;
constexpr unsigned PREF_ALL_BAGS = 67;

bool s_handheld;

bool Handheld() { return s_handheld || GcPlatformIsSteamDeck(); }

uint32_t Dialog(uint32_t view, unsigned dialog) { return FrameGetChild(view, dialog + GM_VIEW_DIALOG_FIRST_CODE); }

void SetHotkey(uint32_t frame, uint32_t action) {
    if (action == GM_VIEW_DIALOG_KEY_NONE)
        return;
    const uint32_t* table = FrameGetKeyRemapTable();
    for (unsigned key = 0; table && key < FRAME_KEY_REMAP_ENTRIES; ++key)
        if (table[key] == action) {
            FrameSetHotkeyText(frame, ConstKeyGetName(key));
            return;
        }
    // No key left for the action: no hot-key text.
    FrameSetHotkeyText(frame, u"");
}

uint32_t Create(uint32_t view, unsigned d, uintptr_t param) {
    const GmViewDialogEntry& entry = DIALOGS[d];
    const uint32_t code = d + GM_VIEW_DIALOG_FIRST_CODE;
    uint32_t frame = FrameCreate(view, entry.style, code, entry.proc, param, entry.name);
    if (!frame)
        return 0;
    FrameSetGamepadFlags(frame, GM_VIEW_DIALOG_GAMEPAD_FLAGS, 0);
    if (GmViewGetState()->visibility[code])
        FrameShow(frame, false);
    else if (!(entry.open & GM_VIEW_DIALOG_NO_GAMEPAD))
        FrameGamepadActivate(frame);
    uint32_t chrome = GmViewDialogChrome(d, PrefGetFlag(GM_VIEW_PREF_FLAG_PIN));
    FrameSubclass(frame, UiCtlDlgProc, chrome);
    if (entry.title != GM_VIEW_DIALOG_TITLE_NONE)
        FrameSetTitle(frame, TextBuildCoded(entry.title));
    SetHotkey(frame, entry.key);
    FrameSetForm(view, u"GmView-Dialog");
    if (entry.pref != GM_VIEW_DIALOG_PREF_NONE)
        GmViewApplyWindowPref(frame, chrome & GM_VIEW_CHROME_KEEP_HEIGHT, chrome & GM_VIEW_CHROME_KEEP_WIDTH,
                              entry.pref);
    return frame;
}

uint32_t OpenOne(uint32_t view, unsigned d, bool open, uintptr_t param) {
    ASSERT_MSG(d < GM_VIEW_DIALOGS, "dialog < arrsize(s_floatingDialogs)");
    const GmViewDialogEntry& entry = DIALOGS[d];
    if ((entry.open & GM_VIEW_DIALOG_REMEMBER) && entry.pref != GM_VIEW_DIALOG_PREF_NONE)
        PrefSetWindowOpen(entry.pref, open);
    uint32_t present = Dialog(view, d);
    if (!open) {
        if (present)
            FrameDestroy(present);
        return 0;
    }
    if (present) {
        if (!param) {
            FrameBringToFront(present);
            if (!(entry.open & GM_VIEW_DIALOG_NO_GAMEPAD))
                FrameGamepadActivate(present);
            return present;
        }
        FrameDestroy(present);
    }
    return Create(view, d, param);
}

// A start-menu item's toggle: the mobile page instead with the mobile HUD.
void MobileOrToggle(uint32_t view, int32_t page, unsigned d) {
    if (page >= 0 && GmViewIsMobileHud()) {
        GmViewToggleMobileMenu(view, !FrameGetChild(view, GM_VIEW_CHILD_MOBILE_MENU), (uint32_t)page);
        return;
    }
    GmViewOpenDialog(view, d, !Dialog(view, d), 0);
}

void OpenReturnConfirm(uint32_t view) {
    if (uint32_t old = FrameGetChild(view, GM_VIEW_CHILD_RETURN_CONFIRM))
        FrameDestroy(old);
    uint32_t box = FrameCreate(view, RETURN_STYLE, GM_VIEW_CHILD_RETURN_CONFIRM, UiDlgMsgProc,
                               (uintptr_t)TextBuildCoded(RETURN_TEXT), nullptr);
    if (!box)
        return;
    FrameSubclass(box, UiCtlDlgProc, 0);
    FrameSendMessage(box, DLG_MSG_MSG_SET_BTN6_TEXT, (uintptr_t)TextBuildCoded(RETURN_YES_TEXT), 0);
    FrameSendMessage(box, DLG_MSG_MSG_SET_BTN4_TEXT, (uintptr_t)TextBuildCoded(RETURN_NO_TEXT), 0);
}

// The hidden flag hides the button by show type 0, so no placement shows it meanwhile.
void SetTradeButton(uint32_t view) {
    GmViewShowControl(view, GM_VIEW_CHILD_TRADE_BUTTON, !GmViewHudIsTradeButtonHidden(), GM_VIEW_SHOW_FLAG);
}

uint32_t Word(uintptr_t data, unsigned index) { return data ? ((const uint32_t*)data)[index] : 0; }

void OnStartMenuChild(uint32_t view, const FrameNotification& n) {
    const uint32_t code = n.childCode;
    if (code >= GM_START_MENU_ICON_FIRST_CODE && code < GM_START_MENU_ICON_FIRST_CODE + START_MENU_ITEMS) {
        unsigned item = code - GM_START_MENU_ICON_FIRST_CODE;
        if (n.code == 7)
            GmStartMenuDoItem(view, item);
        else if (n.code == 10)
            GmStartMenuCreateIcon(view, item, 0);
        else if (n.code == 12)
            GmStartMenuCreateIcon(view, item, n.data);
        return;
    }
    if (code == CHILD_START_MENU_BAR && n.code == 10) {
        uint32_t item = Word(n.data, 0);
        if (item < START_MENU_ITEMS)
            GmStartMenuCreateIcon(view, item, n.data ? n.data + sizeof(uint32_t) : 0);
        else
            LogWrite(LOG_TYPE_ERROR, "Game view: start-menu icon %u is no item", item);
        return;
    }
    if ((code == CHILD_START_MENU_BAR || code == CHILD_MOBILE_START_MENU) && n.code == 11) {
        uint32_t item = (uint32_t)n.data;
        if (item < START_MENU_ITEMS)
            GmStartMenuDoItem(view, item);
        else
            LogWrite(LOG_TYPE_ERROR, "Game view: start-menu item %u is no item", item);
        return;
    }
    if (code == CHILD_MOBILE_BUTTON && n.code == 7)
        GmViewToggleMobileMenu(view, true, MOBILE_PAGE_BAGS);
}

}  // namespace

void IGmViewDialogsSetHandheld(bool on) { s_handheld = on; }

const GmViewDialogEntry& GmViewDialogGet(unsigned dialog) {
    ASSERT_MSG(dialog < GM_VIEW_DIALOGS, "dialog < arrsize(s_floatingDialogs)");
    return DIALOGS[dialog];
}

uint32_t GmViewDialogChrome(unsigned dialog, bool pinPref) {
    const GmViewDialogEntry& entry = GmViewDialogGet(dialog);
    if (entry.pref == GM_VIEW_DIALOG_PREF_NONE || !pinPref)
        return entry.chrome & ~GM_VIEW_CHROME_PIN;
    return entry.chrome;
}

int32_t GmViewDialogMobilePage(unsigned dialog) {
    for (const MobilePage& page : MOBILE_PAGES)
        if (page.dialog == dialog)
            return (int32_t)page.page;
    return -1;
}

unsigned GmViewTemplateDialog(unsigned kind) {
    ASSERT_MSG(kind < 7, "templatesDialog < arrsize(templateToDialogMap)");
    return DLG_TEMPLATES_CODE_EQUIP + kind;
}

uint32_t GmViewOpenDialog(uint32_t view, unsigned dialog, bool open, uintptr_t param) {
    // On a handheld the bags come with the inventory, and the inventory then takes the bags' form.
    if (dialog == DLG_INVENTORY && Handheld()) {
        OpenOne(view, DLG_INV_AGGREGATE, open, 1);
        param = 1;
    }
    return OpenOne(view, dialog, open, param);
}

void GmViewToggleDialog(uint32_t view, unsigned dialog, uintptr_t param) {
    int32_t page = GmViewDialogMobilePage(dialog);
    if (GmViewIsMobileHud() && page >= 0) {
        GmViewToggleMobileMenu(view, !FrameGetChild(view, GM_VIEW_CHILD_MOBILE_MENU), (uint32_t)page);
        return;
    }
    GmViewOpenDialog(view, dialog, !Dialog(view, dialog), param);
}

uint32_t GmViewToggleMobileMenu(uint32_t view, bool open, uint32_t page) {
    uint32_t menu = FrameGetChild(view, GM_VIEW_CHILD_MOBILE_MENU);
    if (!open) {
        if (menu)
            FrameDestroy(menu);
        return 0;
    }
    if (menu) {
        FrameBringToFront(menu);
    } else {
        menu = FrameCreate(view, MOBILE_MENU_STYLE, GM_VIEW_CHILD_MOBILE_MENU, GmMobileMenuProc, page, u"MobileMenu");
        if (!menu)
            return 0;
        FrameSetLayer(menu, MOBILE_MENU_LAYER);
    }
    FrameGamepadActivate(menu);
    FrameSetForm(view, u"GmView-Dialog");
    return menu;
}

void GmViewCloseInteractionDialogs(uint32_t view) {
    for (unsigned d : {DLG_NPC_INTERACT, DLG_PARTY_CONTEXT_MENU, DLG_NPC_INTERACT_VENDOR})
        GmViewOpenDialog(view, d, false, 0);
}

bool GmViewCloseDialogs(uint32_t view, bool all) {
    bool closed = false;
    for (unsigned d = 0; d < GM_VIEW_DIALOGS; ++d) {
        if (d == DLG_TRADE || (all && d == DLG_PARTY_MINIONS))
            continue;
        uint32_t frame = Dialog(view, d);
        if (!frame)
            continue;
        if (all)
            FrameSetGamepadFlags(frame, 0, FRAME_GAMEPAD_FLAG_TARGET);
        // A dialog holding the keyboard (an edit being typed in) stays.
        if (FrameTestState32(frame))
            continue;
        FrameClose(frame);
        closed = true;
    }
    if (uint32_t chat = FrameGetChild(view, CHILD_CHAT))
        FrameSendMessage(chat, CHAT_CLOSE_MSG, 0, 0);
    return closed;
}

void GmViewOpenPartyBattle(uint32_t view, bool open) {
    if (PartyCliIsPlayerLeader())
        GmViewOpenDialog(view, DLG_PARTY_BATTLE, open, 0);
}

void GmViewReopenDialogs(uint32_t view) {
    for (unsigned d = 0; d < GM_VIEW_DIALOGS; ++d) {
        const GmViewDialogEntry& entry = DIALOGS[d];
        if (!(entry.open & GM_VIEW_DIALOG_REMEMBER) || entry.pref == GM_VIEW_DIALOG_PREF_NONE ||
            !PrefIsWindowOpen(entry.pref))
            continue;
        bool gated = entry.menu != GM_VIEW_DIALOG_MENU_NONE;
        if (gated ? !GmStartMenuIsItemEnabled(entry.menu) : !(entry.open & GM_VIEW_DIALOG_REOPEN_ANYWAY))
            continue;
        if (!Dialog(view, d))
            GmViewOpenDialog(view, d, true, 0);
    }
}

void GmViewRefreshDialogHotkeys(uint32_t view) {
    for (unsigned d = 0; d < GM_VIEW_DIALOGS; ++d)
        if (uint32_t frame = Dialog(view, d))
            SetHotkey(frame, DIALOGS[d].key);
}

namespace {

constexpr uint32_t DIALOG_MESSAGES[] = {
    UI_MSG_ANNOUNCEMENT_OPEN, UI_MSG_STORAGE_OPEN,      UI_MSG_SKILL_CAPTURE_OPEN,     UI_MSG_AUTO_TOURN_OPEN,
    UI_MSG_AUTO_TOURN_TOGGLE, UI_MSG_PARTY_BATTLE_SELECT, UI_MSG_FEAT_BOARD_OPEN,      UI_MSG_STYLIST_OPEN,
    UI_MSG_STYLIST_TOGGLE,    UI_MSG_MERCENARY_ROSTER_OPEN, UI_MSG_DYE_OPEN,          UI_MSG_REPORT_PLAYER,
    UI_MSG_ITEM_UPGRADE_CLOSE, UI_MSG_SALVAGE_CLOSE,      UI_MSG_TEMPLATES_MANAGE_OPEN, UI_MSG_PARTY_LOCKED,
    UI_MSG_PARTY_MEMBERSHIP_CHANGED, UI_MSG_TRADE_START, UI_MSG_NPC_INTERACT_END,
};
constexpr unsigned PREF_PARTY_SEARCH = 76;
constexpr uint32_t ATN_MSG_PARTY_BATTLE = 85;

constexpr uint32_t FRIEND_CATEGORY_TRADE = 4;
constexpr uint32_t TRADE_PROMPT_SOUND = 134899;
constexpr unsigned FRIEND_NAME_MAX = 64;

// The player becomes a friend entry of the category under the account name, cut at the first
// '(' or '['; a player without an account name adds nothing.
}  // namespace

void GmViewAddFriendOf(uint32_t player, uint32_t category) {
    const char16_t* account = CharCliPlayerGetAccountName(player);
    if (!account || !account[0])
        return;
    char16_t name[FRIEND_NAME_MAX + 1];
    unsigned n = 0;
    while (account[n] && account[n] != u'(' && account[n] != u'[' && n < FRIEND_NAME_MAX) {
        name[n] = account[n];
        ++n;
    }
    name[n] = 0;
    FriendAdd(name, name, category);
}

namespace {

void StartTrade(uint32_t view, const TradeUiStart& start) {
    if (Dialog(view, DLG_TRADE)) {
        LogWrite(LOG_TYPE_ERROR, "Game view: a trade started while the trade window is open");
        return;
    }
    GmViewAddFriendOf(start.partner, FRIEND_CATEGORY_TRADE);
    const char16_t* form = u"GmView-Trade";
    if (!start.initiated) {
        GmViewOpenDialog(view, DLG_INVENTORY, true, 0);
        GmViewHudSetTradeButtonHidden(true);
        SetTradeButton(view);
    } else {
        char16_t path[FILE_ID_MAX_PATH];
        MakeArchiveFilePath(path, TRADE_PROMPT_SOUND);
        SndPlay(path, SND_FLAG_NO_HANDLE);
        form = u"GmView-Trade-Prompt";
    }
    GmViewOpenDialog(view, DLG_TRADE, true, 0);
    FrameSetForm(view, form);
}

void Reopen(uint32_t view, unsigned d, uintptr_t payload) {
    if (uint32_t old = Dialog(view, d))
        FrameDestroy(old);
    GmViewOpenDialog(view, d, true, payload);
}

void DestroyShown(uint32_t view, unsigned d) {
    uint32_t frame = Dialog(view, d);
    if (frame && FrameIsShown(frame))
        FrameDestroy(frame);
}

}  // namespace

void GmViewDialogsRegisterMessages(uint32_t view) {
    for (uint32_t id : DIALOG_MESSAGES)
        FrameRegisterMessage(view, id);
}

bool GmViewDialogsOnUiMessage(uint32_t view, uint32_t msgId, uintptr_t payload) {
    switch (msgId) {
    case UI_MSG_ANNOUNCEMENT_OPEN: Reopen(view, DLG_ANNOUNCEMENT, payload); return true;
    case UI_MSG_STORAGE_OPEN: Reopen(view, DLG_INV_ACCOUNT, payload); return true;
    case UI_MSG_SKILL_CAPTURE_OPEN: Reopen(view, DLG_SKILL_CAPTURE, payload); return true;
    case UI_MSG_AUTO_TOURN_OPEN: GmViewOpenDialog(view, DLG_AUTO_TOURN, true, payload); return true;
    case UI_MSG_AUTO_TOURN_TOGGLE:
        GmViewOpenDialog(view, DLG_AUTO_TOURN, !Dialog(view, DLG_AUTO_TOURN), payload);
        return true;
    case UI_MSG_PARTY_BATTLE_SELECT:
        if (uint32_t tourn = GmViewOpenDialog(view, DLG_AUTO_TOURN, true, 0))
            FrameSendMessage(tourn, ATN_MSG_PARTY_BATTLE, payload, 0);
        return true;
    case UI_MSG_FEAT_BOARD_OPEN:
        if (!Dialog(view, DLG_FEAT_BOARD))
            if (uint32_t board = GmViewOpenDialog(view, DLG_FEAT_BOARD, true, 0))
                FrameSendMessage(board, UI_MSG_FEAT_BOARD_OPEN, payload, 0);
        return true;
    case UI_MSG_STYLIST_OPEN:
    case UI_MSG_STYLIST_TOGGLE: GmViewOpenDialog(view, DLG_HAIR_STYLE, true, 0); return true;
    case UI_MSG_MERCENARY_ROSTER_OPEN: GmViewOpenDialog(view, DLG_MERCENARY_ROSTER, true, 0); return true;
    case UI_MSG_DYE_OPEN: GmViewOpenDialog(view, DLG_DYE, true, payload); return true;
    case UI_MSG_REPORT_PLAYER: GmViewOpenDialog(view, DLG_VOTE, true, payload); return true;
    case UI_MSG_ITEM_UPGRADE_CLOSE: DestroyShown(view, DLG_INV_UPGRADE); return true;
    case UI_MSG_SALVAGE_CLOSE: DestroyShown(view, DLG_SALVAGE); return true;
    case UI_MSG_TEMPLATES_MANAGE_OPEN:
        // A second request while the manager is up is the server's repeat, not a new window.
        if (Dialog(view, DLG_TEMPLATES_MANAGE))
            LogWrite(LOG_TYPE_ERROR, "Game view: the template manager is open already");
        else
            GmViewOpenDialog(view, DLG_TEMPLATES_MANAGE, true, payload);
        return true;
    case UI_MSG_NPC_INTERACT_END: {
        const GadgetUiDialog* dialog = (const GadgetUiDialog*)payload;
        if (dialog && dialog->text && dialog->text[0]) {
            GmViewCloseInteractionDialogs(view);
            GmViewOpenDialog(view, DLG_NPC_INTERACT, true, payload);
            GmViewSetLastInteractionAgent(dialog->agent);
        } else if (uint32_t npc = Dialog(view, DLG_NPC_INTERACT)) {
            FrameDestroy(npc);
        }
        return true;
    }
    case UI_MSG_TRADE_START:
        if (payload)
            StartTrade(view, *(const TradeUiStart*)payload);
        return true;
    case UI_MSG_PARTY_LOCKED:
        if (!payload && PartyCliIsPlayerLeader())
            GmViewOpenDialog(view, DLG_PARTY_BATTLE, false, 0);
        return true;
    case UI_MSG_PARTY_MEMBERSHIP_CHANGED:
        if (payload) {
            PrefSetWindowOpen(PREF_PARTY_SEARCH, false);
            if (uint32_t search = Dialog(view, DLG_PARTY_SEARCH))
                FrameDestroy(search);
        }
        return true;
    default:
        return false;
    }
}

void GmStartMenuDoItem(uint32_t view, unsigned item) {
    if (item >= START_MENU_ITEMS || !GmStartMenuIsItemEnabled(item))
        return;
    switch (item) {
    case 0: MobileOrToggle(view, 5, DLG_INV_AGGREGATE); break;
    case 1: GmViewToggleDialog(view, DLG_ATTRIBUTES, 0); break;
    case 2: MobileOrToggle(view, 15, DLG_DECK_BUILDER); break;
    case 3: FrameBroadcastMessage(UI_MSG_OPEN_GAME_MENU, 0, 0); break;
    case 4: MobileOrToggle(view, 1, DLG_FRIENDS); break;
    case 5: MobileOrToggle(view, 2, DLG_GUILD); break;
    case 6: MobileOrToggle(view, 3, DLG_HELP_GUIDE); break;
    case 7: MobileOrToggle(view, 5, DLG_INVENTORY); break;
    case 8: GmViewToggleMapIntro(view); break;
    case 9: MobileOrToggle(view, 8, DLG_MAP_WINDOW); break;
    case 10: MobileOrToggle(view, 9, DLG_OBSERVE_SELECT); break;
    case 11: OpenReturnConfirm(view); break;
    case 12: FrameBroadcastMessage(UI_MSG_OPEN_OPTIONS, 0, 0); break;
    case 13: GmViewTogglePartyWindow(view); break;
    case 14: MobileOrToggle(view, 11, DLG_PARTY_SEARCH); break;
    case 15: MobileOrToggle(view, 13, DLG_QUEST); break;
    case 16: MobileOrToggle(view, 14, DLG_SCORE_CHART); break;
    default: break;
    }
}

void GmViewOnDialogNotify(uint32_t view, unsigned d, const FrameNotification& n) {
    if (d >= GM_VIEW_DIALOGS)
        return;
    if (n.code == FRAME_NOTIFY_CLOSE) {
        GmViewOpenDialog(view, d, false, 0);
        return;
    }
    switch (d) {
    case DLG_INVENTORY:
        if (n.code == 8) {
            PrefSetWindowOpen(PREF_ALL_BAGS, false);
            if (uint32_t bags = Dialog(view, DLG_INV_AGGREGATE))
                FrameDestroy(bags);
        } else if (n.code == 9) {
            if (n.data)
                *(uint32_t*)n.data = Dialog(view, DLG_INV_AGGREGATE) != 0;
        } else if (n.code == 10) {
            GmViewOpenDialog(view, DLG_INV_EQUIP_SET, !Dialog(view, DLG_INV_EQUIP_SET), 0);
        } else if (n.code == 11) {
            if (MissionCliGetMap() == GM_VIEW_MAP_OUTPOST && CharCliPlayerIsPvp())
                MobileOrToggle(view, MOBILE_PAGE_PVP_ITEM, DLG_PVP_ITEM_CREATE);
        }
        break;
    case DLG_INV_AGGREGATE:
        if (n.code == 2) {
            if (uint32_t inventory = Dialog(view, DLG_INVENTORY))
                FrameSendMessage(inventory, 85, 0, 0);
        } else if (n.code == 3) {
            if (Handheld())
                OpenOne(view, DLG_INVENTORY, false, 0);
            else if (uint32_t inventory = Dialog(view, DLG_INVENTORY))
                FrameSendMessage(inventory, 86, 0, 0);
        }
        break;
    case DLG_MAP_WINDOW:
        if (n.code == 7)
            if (uint32_t compass = FrameGetChild(view, CHILD_COMPASS))
                FrameSendMessage(compass, 86, n.data, 0);
        break;
    case DLG_PARTY_CONTEXT_MENU:
        if (n.code == 7 && Word(n.data, 0) && Word(n.data, 2)) {
            if (uint32_t party = FrameGetChild(view, GM_VIEW_CHILD_PARTY_WINDOW))
                FrameSendMessage(party, 86, n.data, 0);
            GmViewOpenDialog(view, DLG_PARTY_CONTEXT_MENU, false, 0);
        }
        break;
    case DLG_SELECT_MISSION:
        if (n.code == 3) {
            if (uint32_t party = FrameGetChild(view, GM_VIEW_CHILD_PARTY_WINDOW))
                FrameSendMessage(party, 92, 0, 0);
        } else if (n.code == 7) {
            if (uint32_t party = FrameGetChild(view, GM_VIEW_CHILD_PARTY_WINDOW))
                FrameSendMessage(party, 90, Word(n.data, 0), Word(n.data, 1));
        }
        break;
    case DLG_TRADE:
        if (n.code == 3) {
            uint32_t target = GmViewGetState()->target;
            bool otherPlayer = target && AvIsPlayer(target) && AvCharGetPlayerId(target) != MissionCliGetPlayerId() &&
                               AvCharGetAllegiance(target) != ALLEGIANCE_SPARED;
            GmViewHudSetTradeButtonHidden(!otherPlayer);
            SetTradeButton(view);
        } else if (n.code == 7) {
            GmViewSetLastItemPrompt((uint32_t)OsTimeCounterToMs(OsTimeGetCounter()));
        } else if (n.code == 8) {
            GmViewOpenDialog(view, DLG_INVENTORY, true, 0);
            FrameSetForm(view, u"GmView-Trade");
            GmViewHudSetTradeButtonHidden(true);
            SetTradeButton(view);
        }
        break;
    default:
        break;
    }
}

void GmViewOnChildNotify(uint32_t view, const FrameNotification& n) {
    const uint32_t code = n.childCode;
    if (code >= GM_VIEW_DIALOG_FIRST_CODE && code < GM_VIEW_DIALOG_FIRST_CODE + GM_VIEW_DIALOGS) {
        GmViewOnDialogNotify(view, code - GM_VIEW_DIALOG_FIRST_CODE, n);
        return;
    }
    if ((code >= GM_START_MENU_ICON_FIRST_CODE && code < GM_START_MENU_ICON_FIRST_CODE + START_MENU_ITEMS) ||
        code == CHILD_START_MENU_BAR || code == CHILD_MOBILE_START_MENU || code == CHILD_MOBILE_BUTTON) {
        OnStartMenuChild(view, n);
        return;
    }
    switch (code) {
    case CHILD_PARTY_BATTLE_SOURCE:
        if (n.code == 7 && PartyCliIsFlag6()) {
            GmViewOpenPartyBattle(view, true);
            if (uint32_t status = FrameGetChild(view, CHILD_MISSION_STATUS)) {
                uint32_t item = 0;
                FrameSendMessage(status, 87, 0, (uintptr_t)&item);
                if (item && FrameIsValid(item))
                    FrameSendMessage(item, 85, 1, 0);
            }
        }
        break;
    case CHILD_LEVEL_PROGRESS:
        if (n.code == 7)
            GmViewOpenDialog(view, DLG_DECK_BUILDER, true, 0);
        break;
    case GM_VIEW_CHILD_RETURN_CONFIRM:
        if (n.code == 12)
            FrameBroadcastMessage(UI_MSG_TRAVEL_RETURN, 0, 0);
        break;
    case GM_VIEW_CHILD_PARTY_WINDOW:
    case GM_VIEW_CHILD_PARTY_SPAWNED:
        if (n.code == 10 && code == GM_VIEW_CHILD_PARTY_WINDOW)
            GmViewOpenDialog(view, DLG_PARTY_CONTEXT_MENU, true, n.data);
        else if (n.code == 7)
            GmViewHudOnPartyFrameClosed(view, n.frameId, code);
        else if (n.code == 8)
            GmViewHudSpawnPartyFrame(view, n.frameId, n.data);
        else if (n.code == 9) {
            if (code == GM_VIEW_CHILD_PARTY_SPAWNED)
                LogWrite(LOG_TYPE_ERROR, "Game view: an observed party frame asked for the mission selection");
            else
                GmViewOpenDialog(view, DLG_SELECT_MISSION, true, n.data);
        }
        break;
    case CHILD_DROP_CONFIRM:
        GmViewOnDropQuestion(n.frameId, n.code);
        break;
    case GM_VIEW_CHILD_SALVAGE_PROMPT:
    case GM_VIEW_CHILD_SALVAGE_PROMPT_RARE:
        GmViewOnSalvagePrompt(code, n.code);
        break;
    case CHILD_NOTIFY_TEXT:
        // The notice that ends the session: the ordinary quit, so the preferences are saved.
        if (n.code == 12)
            EventQuit();
        break;
    case GM_VIEW_CHILD_GOLD_SPLIT:
        if (n.code == 7) {
            if (n.data)
                CharCliSendMsg47((uint32_t)n.data);
            else
                LogWrite(LOG_TYPE_ERROR, "Game view: a gold split of nothing");
        }
        break;
    case GM_VIEW_CHILD_ITEM_SPLIT_DROP:
        if (n.code == 7) {
            uint32_t item = Word(n.data, 0), quantity = Word(n.data, 1);
            if (item && ItemCliValidate(item))
                CharCliSendMsg44Ex(item, quantity);
        }
        break;
    case GM_VIEW_CHILD_ITEM_SPLIT_MOVE:
        if (n.code == 7) {
            uint32_t item = Word(n.data, 0), quantity = Word(n.data, 1);
            if (item && ItemCliValidate(item)) {
                uint32_t where[2] = {0, 0};
                FrameSendMessage(n.frameId, 85, 0, (uintptr_t)where);
                GmItemMoveToBag(item, quantity, where[0], where[1]);
            }
        }
        break;
    case GM_VIEW_CHILD_TRADE_BUTTON:
        if (n.code == 7) {
            uint32_t target = GmViewGetState()->target;
            FrameBroadcastMessage(UI_MSG_CORE_ACTION, target, 0);
        }
        break;
    case GM_VIEW_CHILD_MAP_INTRO:
        if (n.code == 7)
            GmViewShowMapIntro(view, false);
        break;
    default:
        GmViewOnTouchNotify(view, n);
        break;
    }
}
