#include "Client/Ui/Game/GmAgentDoll.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Str.h"
#include "Client/AgentView/AvAgent.h"
#include "Client/AgentView/AvApi.h"
#include "Client/Char/CharData.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/ChCliHero.h"
#include "Client/Char/Cli/CharCliPlayer.h"
#include "Client/Composite/CpsMonster.h"
#include "Client/Composite/CpsSummary.h"
#include "Client/Gadget/Cli/GdCliApi.h"
#include "Client/Const/Programmer/ConstChar.h"
#include "Client/Guild/Cli/GuCliApi.h"
#include "Client/Item/Cli/ItCliApi.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Ui/Game/GmGold.h"
#include "Client/Ui/Game/GmItemHelpers.h"
#include "Client/Ui/UiMsg.h"
#include "Client/Ui/UiTip.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrTip.h"
#include "Engine/Text/TextCoded.h"

#include <string.h>

namespace {

// An item on the ground is named with every detail bit below the affix switch.
constexpr uint32_t LABEL_ITEM_NAME_MASK = 0xFF;

constexpr uint32_t HERO_PORTRAIT = 16;
constexpr uint32_t HIDE_FOR_HEAD = 0xffffff70;

// ---- The agent doll

struct AgentDoll {
    uint32_t frame = 0;
    uint32_t agent = 0;
    bool hasTeamColors = false;
    uint32_t teamColors[7] = {};
};

TArray<AgentDoll*> s_agentDolls{8};

AgentDoll* GetDoll(const FrameMsgHdr& hdr) {
    return hdr.param ? (AgentDoll*)*hdr.param : nullptr;
}

uint32_t DollChild(const AgentDoll& a) {
    return FrameGetChild(a.frame, AGENT_DOLL_CHILD_DOLL);
}

void SendDoll(const AgentDoll& a, uint32_t msgId, uintptr_t wparam) {
    if (uint32_t doll = DollChild(a))
        FrameSendMessage(doll, msgId, wparam, 0);
}

void EquipDollSlot(const AgentDoll& a, uint32_t item, uint32_t slot) {
    GmDollEquipSlot equip{item, slot, 0};
    SendDoll(a, DOLL_MSG_EQUIP_SLOT, (uintptr_t)&equip);
}

void SendComposite(const AgentDoll& a, HComposite composite, bool portrait) {
    SendDoll(a, portrait ? DOLL_MSG_SET_COMPOSITE_PORTRAIT : DOLL_MSG_SET_COMPOSITE, (uintptr_t)&composite);
    if (composite)
        HandleClose(composite);
}

void RefreshModel(const AgentDoll& a) {
    if (!a.agent)
        return;
    if (a.agent == CharCliAgentGetControlled()) {
        SendDoll(a, DOLL_MSG_SET_COMPOSITE, 0);
        CompositeSummary summary;
        CompositeGetSummary(nullptr, &summary);
        SendDoll(a, DOLL_MSG_SET_APPEARANCE, summary.words[0]);
        return;
    }
    if (uint32_t record = CharCliAgentGetCompositeRecord(a.agent)) {
        SendDoll(a, DOLL_MSG_SET_COMPOSITE, 0);
        SendDoll(a, DOLL_MSG_SET_APPEARANCE, record);
        for (uint32_t slot = 0; slot <= 4; ++slot) {
            uint32_t v = CharCliAgentGetEquipSlot(a.agent, slot);
            uint32_t w = CharCliAgentGetEquipSlotExtra(a.agent, slot);
            if (v & 0xffff) {
                GmDollComponent component{v & 0xffff, v >> 16, w};
                SendDoll(a, DOLL_MSG_SET_COMPONENT, (uintptr_t)&component);
            }
        }
        return;
    }
    if (const CharHeroEntry* hero = CharCliHeroGetByAgent(a.agent)) {
        const CharCliHeroData* data = CharCliHeroGetById(hero->hero);
        if (!data)
            return;
        HComposite composite = CompositeCreateMonster(data->valueA, data->valueB, Vec3{0, 0, 0}, nullptr, nullptr);
        SendComposite(a, composite, hero->hero == HERO_PORTRAIT);
        return;
    }
    CharPetEntry pet;
    if (CharCliPetGet(a.agent, &pet)) {
        HComposite composite = CompositeCreateMonster(pet.value1, pet.value2, Vec3{0, 0, 0}, nullptr, nullptr);
        SendComposite(a, composite, false);
        return;
    }
    // Any other agent shows a preview copy of what its view holds; the doll makes its own model.
    HandleRec* model = nullptr;
    HandleRec* composite = nullptr;
    AvGetModels(a.agent, &model, &composite);
    if (!composite)
        return;
    if (model)
        HandleClose(model);
    SendComposite(a, composite, false);
}

const uint32_t* PlayerGuildColors() {
    return GuildCliGetGuild(GuildCliGetPlayerGuildIndex());
}

void RefreshTeamColors(const AgentDoll& a) {
    const uint32_t* colors = nullptr;
    if (a.hasTeamColors)
        colors = a.teamColors;
    else if (a.agent && a.agent == CharCliAgentGetControlled())
        colors = PlayerGuildColors();
    SendDoll(a, DOLL_MSG_SET_TEAM_COLORS, (uintptr_t)colors);
}

void RefreshDisplayFlags(const AgentDoll& a) {
    GmDollFlags flags{0xffffffff, GmAgentDollDisplayFlags(a.agent, a.hasTeamColors)};
    SendDoll(a, DOLL_MSG_SET_FLAGS, (uintptr_t)&flags);
}

void SetAgent(AgentDoll* a, uint32_t agent) {
    if (agent == a->agent)
        return;
    a->agent = agent;
    uint32_t doll = DollChild(*a);
    if (doll)
        FrameShow(doll, agent != 0);
    if (!agent) {
        if (doll)
            FrameClearTooltip(doll);
        return;
    }
    for (uint32_t slot = 0; slot < DOLL_SLOTS; ++slot)
        EquipDollSlot(*a, 0, slot);
    RefreshModel(*a);
    RefreshTeamColors(*a);
    RefreshDisplayFlags(*a);
    uint32_t inventory = GmItemGetAgentInventory(agent);
    // Another player's armour comes from its composite record: only its weapons from here.
    uint32_t slots = CharCliAgentGetCompositeRecord(agent) ? 2 : DOLL_SLOTS;
    for (uint32_t slot = 0; slot < slots; ++slot) {
        uint32_t item = 0, state = 0;
        if (inventory && ItemCliValidateInventory(inventory))
            item = ItemCliInventoryGetEquipSlot(inventory, slot, &state);
        EquipDollSlot(*a, state ? item : 0, slot);
    }
    if (doll && FrameTestStyles(a->frame, AGENT_DOLL_STYLE_NAME_TIP)) {
        if (const char16_t* name = CharCliAgentGetName(agent)) {
            FrameSetTooltip(doll, 0, UiTipTextProc, name, (uint32_t)((StrLen(name) + 1) * sizeof(char16_t)));
            FrameSetTooltipPlacement(doll, 4, 2, Vec2{0, 0});
        }
    }
}

void CreateAgentDoll(const FrameMsgHdr& hdr) {
    AgentDoll* a = new AgentDoll;
    a->frame = hdr.frameId;
    *hdr.param = (uintptr_t)a;
    s_agentDolls.Add(a);
    uint32_t style = 0x4080;
    if (hdr.style & AGENT_DOLL_STYLE_ENABLE_BACKGROUND)
        style |= DOLL_STYLE_BACKGROUND;
    uint32_t doll = FrameCreate(hdr.frameId, style, AGENT_DOLL_CHILD_DOLL, GmDollProc, 0, nullptr);
    FrameSetLayer(doll, 0);
    FrameShow(doll, false);
    FrameSetMouseFlags(hdr.frameId, 8, 0);
    for (uint32_t msg : {UI_MSG_AGENT_ADDED, UI_MSG_HERO_APPEARANCE, UI_MSG_AGENT_DOLL_UPDATE, UI_MSG_GUILD_INFO,
                         UI_MSG_GUILD_CHANGED, UI_MSG_GUILD_TABARD_CHANGED, UI_MSG_ITEM_EQUIPPED,
                         UI_MSG_ITEM_UNEQUIPPED})
        FrameRegisterMessage(hdr.frameId, msg);
}

void DestroyAgentDoll(const FrameMsgHdr& hdr) {
    AgentDoll* a = GetDoll(hdr);
    if (!a)
        return;
    for (unsigned i = 0; i < s_agentDolls.Count(); ++i)
        if (s_agentDolls[i] == a) {
            s_agentDolls.DeleteUnordered(i);
            break;
        }
    delete a;
    *hdr.param = 0;
}

void ShowOverlayArt(const AgentDoll& a, uint32_t overlayMsg, bool shown) {
    uint32_t overlay = FrameGetChild(a.frame, AGENT_DOLL_CHILD_OVERLAY);
    if (!overlay) {
        overlay = FrameCreate(a.frame, 0x80, AGENT_DOLL_CHILD_OVERLAY, GmAgentDollOverlayProc, 0, nullptr);
        FrameSetLayer(overlay, 2);
    }
    FrameSendMessage(overlay, overlayMsg, shown ? 1 : 0, 0);
}

void OnBroadcast(AgentDoll* a, uint32_t msgId, uintptr_t wparam) {
    const uint32_t* words = (const uint32_t*)wparam;
    switch (msgId) {
    case UI_MSG_AGENT_ADDED:
        if (words && words[0] == a->agent && a->agent)
            RefreshModel(*a);
        break;
    case UI_MSG_HERO_APPEARANCE:
        if (words && words[1] == a->agent && a->agent)
            RefreshModel(*a);
        break;
    case UI_MSG_AGENT_DOLL_UPDATE:
        if (a->agent && a->agent == CharCliAgentGetControlled())
            RefreshDisplayFlags(*a);
        break;
    case UI_MSG_GUILD_INFO:
    case UI_MSG_GUILD_CHANGED:
    case UI_MSG_GUILD_TABARD_CHANGED:
        RefreshTeamColors(*a);
        break;
    case UI_MSG_ITEM_EQUIPPED:
        if (words && a->agent && words[2] < DOLL_SLOTS && words[0] == GmItemGetAgentInventory(a->agent))
            EquipDollSlot(*a, words[3] ? words[1] : 0, words[2]);
        break;
    case UI_MSG_ITEM_UNEQUIPPED:
        if (words && a->agent && words[2] < DOLL_SLOTS && words[0] == GmItemGetAgentInventory(a->agent))
            EquipDollSlot(*a, 0, words[2]);
        break;
    default:
        break;
    }
}

// ---- The agent label

struct AgentLabel {
    uint32_t frame = 0;
    uint32_t agent = 0;
    uint32_t player = 0;
    bool suspended = false;
};

AgentLabel* GetLabel(const FrameMsgHdr& hdr) {
    return hdr.param ? (AgentLabel*)*hdr.param : nullptr;
}

void SetLine(uint32_t line, const char16_t* coded) {
    if (line)
        CtlTextMlSetCodedText(line, coded);
}

void SetLineString(uint32_t line, uint32_t stringId) {
    TArray<char16_t> text;
    TextEncodeString(&text, stringId);
    SetLine(line, text.Ptr());
}

bool CountsAsCharacter(const AgentLabel& l) {
    return l.player || FrameTestStyles(l.frame, AGENT_LABEL_STYLE_ANY_AGENT) || AvGetKind(l.agent) == 219;
}

void RefreshName(const AgentLabel& l) {
    uint32_t line = FrameGetChild(l.frame, AGENT_LABEL_CHILD_NAME);
    if (l.suspended || !line)
        return;
    const char16_t* name = nullptr;
    if (l.player)
        name = CharCliPlayerGetName(l.player);
    else if (l.agent && CountsAsCharacter(l))
        name = CharCliAgentGetName(l.agent);
    TArray<char16_t> itemName;
    if (!name && l.agent && !CountsAsCharacter(l)) {
        switch (AvGetKind(l.agent)) {
        case AV_KIND_GADGET: name = GadgetCliGetName(l.agent); break;
        case AV_KIND_ITEM:
            if (const uint32_t item = AvItemGetItemId(l.agent)) {
                if (const char16_t* text = ItemCliGetName(item, LABEL_ITEM_NAME_MASK, 0)) {
                    // The item client's buffer is shared: the line gets its own copy.
                    itemName.SetCount(StrLen(text) + 1);
                    memcpy(itemName.Ptr(), text, itemName.Count() * sizeof(char16_t));
                    name = itemName.Ptr();
                }
            }
            break;
        default: break;
        }
    }
    if (name && *name)
        SetLine(line, name);
}

void RefreshProfession(const AgentLabel& l) {
    uint32_t line = FrameGetChild(l.frame, AGENT_LABEL_CHILD_PROFESSION);
    if (l.suspended || !line)
        return;
    TArray<char16_t> text;
    if (l.agent && CountsAsCharacter(l))
        GmFormatProfessionAgent(l.agent, !FrameTestStyles(l.frame, AGENT_LABEL_STYLE_NO_LEVEL), &text);
    else
        TextEncodeString(&text, 1);
    SetLine(line, text.Ptr());
}

void ClearLabel(AgentLabel* l) {
    l->agent = l->player = 0;
    l->suspended = false;
    SetLineString(FrameGetChild(l->frame, AGENT_LABEL_CHILD_PROFESSION), 1);
    SetLineString(FrameGetChild(l->frame, AGENT_LABEL_CHILD_NAME), 1);
}

uint32_t MakeLine(uint32_t parent, uint32_t code) {
    uint32_t line = FrameCreate(parent, 0x2300, code, CtlTextMlProc, 0, nullptr);
    FrameSetMouseFlags(line, 0, FRAME_MOUSE_FLAGS_ALL);
    return line;
}

void LayoutLabel(const AgentLabel& l, float w, float h) {
    float x = 0;
    for (uint32_t code : {AGENT_LABEL_CHILD_PROFESSION, AGENT_LABEL_CHILD_NAME}) {
        uint32_t line = FrameGetChild(l.frame, code);
        if (!line || !FrameIsVisible(line))
            continue;
        Vec2 size = FrameMeasure(line, Vec2{w - x > 0 ? w - x : 0, h});
        // Centred on the row, one unit below the client rect's middle.
        FrameSetRect(line, Vec2{x, (h - size.y) / 2 - 1}, size);
        x += size.x;
        if (code == AGENT_LABEL_CHILD_PROFESSION)
            x += 6;
    }
}

Vec2 MeasureLabel(const AgentLabel& l, float w, float h) {
    Vec2 answer{0, 0};
    float left = w;
    for (uint32_t code : {AGENT_LABEL_CHILD_PROFESSION, AGENT_LABEL_CHILD_NAME}) {
        uint32_t line = FrameGetChild(l.frame, code);
        if (!line || !FrameIsVisible(line))
            continue;
        Vec2 size = FrameMeasure(line, Vec2{left > 0 ? left : 0, h});
        left -= size.x;
        answer.x += size.x;
        if (size.y > answer.y)
            answer.y = size.y;
        if (code == AGENT_LABEL_CHILD_PROFESSION) {
            left -= 6;
            answer.x += 6;
        }
    }
    return answer;
}

}  // namespace

uint32_t GmAgentDollDragAccept(uint32_t agent, uint32_t kind, uint32_t value) {
    if (!agent)
        return 0;
    if (kind == AGENT_DOLL_DRAG_GOLD)
        return agent == CharCliAgentGetControlled() && GmGoldGetMaxWithdraw() ? (uint32_t)AGENT_DOLL_ACCEPT_GOLD : 0u;
    if (kind != AGENT_DOLL_DRAG_ITEM)
        return 0;
    // An agent without an inventory takes nothing, whatever the item.
    if (!value || !GmItemGetAgentInventory(agent) || !ItemCliValidate(value))
        return 0;
    return GmAgentDollTakesItem(true, ItemCliIsUsable(value),
                                ItemCliGetEquipSlotMask(value), CharCliHeroGetByAgent(agent) != nullptr)
               ? (uint32_t)AGENT_DOLL_ACCEPT_ITEM
               : 0u;
}

bool GmAgentDollTakesItem(bool hasInventory, bool usable, uint32_t equipMask, bool hero) {
    // The mask comes from the item's data: bits beyond the slots mean nothing here.
    return hasInventory && usable && (!hero || !GmItemEquipMaskHasArmor(equipMask & EQUIP_MASK_ALL));
}

uint32_t GmAgentDollDisplayFlags(uint32_t agent, bool teamColors) {
    uint32_t flags = 0;
    if (agent && agent == CharCliAgentGetControlled()) {
        const uint32_t w = CharCliGetEquipDisplayFlags();
        const uint32_t map = MissionCliGetMap();
        // Which of the four hideable pieces show: by even bits on game maps, odd ones in outposts.
        const unsigned shift = map == 0 ? 1 : 0;
        if (map <= 1) {
            for (unsigned bit = 0; bit < 4; ++bit)
                if (!(w & (1u << (2 * bit + shift))))
                    flags |= 1u << bit;
            const uint32_t mapFlags = MissionCliGetMapFlags();
            if (map == 1 && (mapFlags & 0x40000) && !(mapFlags & 0x40000000))
                flags |= 0xC;
        }
    }
    if (teamColors)
        flags = (flags & ~1u) | 0xC;
    return flags;
}

uint32_t GmAgentDollGetAgent(uint32_t frameId) {
    for (unsigned i = 0; i < s_agentDolls.Count(); ++i)
        if (s_agentDolls[i]->frame == frameId)
            return s_agentDolls[i]->agent;
    return 0;
}

uint32_t GmAgentDollProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CREATE:
        CreateAgentDoll(hdr);
        break;
    case FRAME_MSG_DESTROY:
        DestroyAgentDoll(hdr);
        break;
    case FRAME_MSG_CHILD_NOTIFY: {
        const FrameNotification* n = (const FrameNotification*)wparam;
        if (n && n->childCode == AGENT_DOLL_CHILD_DOLL) {
            if (n->code == DOLL_NOTIFY_CLICK)
                FrameNotify(hdr.frameId, AGENT_DOLL_NOTIFY_CLICK, n->data, n->param);
            else if (n->code == DOLL_NOTIFY_HOVER)
                FrameNotify(hdr.frameId, AGENT_DOLL_NOTIFY_HOVER, n->data, n->param);
        }
        break;
    }
    case FRAME_MSG_DRAG_OVER: {
        AgentDoll* a = GetDoll(hdr);
        const FrameDragMsg* drag = (const FrameDragMsg*)wparam;
        if (a && drag && drag->result) {
            uint32_t code = GmAgentDollDragAccept(a->agent, drag->dragCode, (uint32_t)(uintptr_t)drag->data);
            if (code)
                *(uint32_t*)drag->result = code;
        }
        break;
    }
    case FRAME_MSG_DROP: {
        AgentDoll* a = GetDoll(hdr);
        const FrameDragMsg* drag = (const FrameDragMsg*)wparam;
        if (a && drag && drag->result && drag->dragCode == AGENT_DOLL_DRAG_ITEM &&
            *(const uint32_t*)drag->result == AGENT_DOLL_ACCEPT_ITEM) {
            GmAgentDollDrop drop{(uint32_t)(uintptr_t)drag->data, a->agent};
            FrameBroadcastMessage(UI_MSG_ITEM_DRAG_START, (uintptr_t)&drop, 0);
        }
        break;
    }
    default:
        if (hdr.msgId >= FRAME_MSG_EX) {
            ASSERT_MSG(!((hdr.msgId >= FRAME_MSG_EX) && (hdr.msgId < DOLL_MSG_EX)),
                       "!((hdr.msgId >= FRAME_MSG_EX) && (hdr.msgId < DOLL_MSG_EX))");
            AgentDoll* a = GetDoll(hdr);
            ASSERT_MSG(a, "ptr");
            switch (hdr.msgId) {
            case AGENT_DOLL_MSG_SET_AGENT:
                SetAgent(a, (uint32_t)wparam);
                break;
            case AGENT_DOLL_MSG_SET_BACKGROUND_COLOR:
                ASSERT_MSG(FrameTestStyles(a->frame, AGENT_DOLL_STYLE_ENABLE_BACKGROUND),
                           "FrameTestStyles(m_frameId, AGENT_DOLL_STYLE_ENABLE_BACKGROUND)");
                SendDoll(*a, DOLL_MSG_SET_BACKGROUND_COLOR, wparam);
                if (!a->agent) {
                    // An empty stand.
                    SendDoll(*a, DOLL_MSG_SET_APPEARANCE, CharCliAppearanceMake(CHAR_APPEARANCE_PRIMARY, 1));
                    SendDoll(*a, DOLL_MSG_SET_HIDDEN_COMPONENTS, 0xffffffff);
                }
                break;
            case AGENT_DOLL_MSG_SHOW_FRAME_ART_2:
                ShowOverlayArt(*a, FRAME_MSG_EX, wparam != 0);
                break;
            case AGENT_DOLL_MSG_SHOW_FRAME_ART_1:
                ShowOverlayArt(*a, FRAME_MSG_EX + 1, wparam != 0);
                break;
            case AGENT_DOLL_MSG_SET_INTERACTION:
                SendDoll(*a, DOLL_MSG_SET_INTERACTION, wparam);
                break;
            case AGENT_DOLL_MSG_SET_TEAM_COLORS:
                a->hasTeamColors = wparam != 0;
                if (wparam)
                    memcpy(a->teamColors, (const void*)wparam, sizeof(a->teamColors));
                RefreshTeamColors(*a);
                RefreshDisplayFlags(*a);
                break;
            case AGENT_DOLL_MSG_FOCUS_PART: {
                const GmDollFocusPart* focus = (const GmDollFocusPart*)wparam;
                SendDoll(*a, DOLL_MSG_FOCUS_PART, wparam);
                SendDoll(*a, DOLL_MSG_SET_HIDDEN_COMPONENTS,
                         focus && focus->part == 3 && focus->immediate ? HIDE_FOR_HEAD : 0);
                break;
            }
            default:
                OnBroadcast(a, hdr.msgId, wparam);
                break;
            }
        }
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t GmAgentDollOverlayProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CREATE:
        *hdr.param = 0;  // the flags: bit 0 art 2 shown, bit 1 art 1 shown
        break;
    case FRAME_MSG_EX:
    case FRAME_MSG_EX + 1: {
        uintptr_t bit = hdr.msgId == FRAME_MSG_EX ? 1 : 2;
        uintptr_t flags = wparam ? (*hdr.param | bit) : (*hdr.param & ~bit);
        if (flags != *hdr.param) {
            *hdr.param = flags;
            FrameInvalidate(hdr.frameId);
        }
        break;
    }
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t GmAgentLabelProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CREATE: {
        AgentLabel* l = new AgentLabel;
        l->frame = hdr.frameId;
        *hdr.param = (uintptr_t)l;
        MakeLine(hdr.frameId, AGENT_LABEL_CHILD_PROFESSION);
        const bool named = !(hdr.style & AGENT_LABEL_STYLE_NO_NAME);
        if (named)
            MakeLine(hdr.frameId, AGENT_LABEL_CHILD_NAME);
        if (hdr.style & AGENT_LABEL_STYLE_DIM)
            FrameSetOpacity(hdr.frameId, 0.5f);
        FrameRegisterMessage(hdr.frameId, UI_MSG_AGENT_ADDED);
        FrameRegisterMessage(hdr.frameId, UI_MSG_AGENT_LEVEL);
        FrameRegisterMessage(hdr.frameId, UI_MSG_AGENT_PROFESSION);
        if (named)
            FrameRegisterMessage(hdr.frameId, UI_MSG_AGENT_NAME);
        FrameSetMouseFlags(hdr.frameId, 0, FRAME_MOUSE_FLAGS_ALL);
        break;
    }
    case FRAME_MSG_DESTROY:
        if (AgentLabel* l = GetLabel(hdr))
            delete l;
        *hdr.param = 0;
        break;
    case FRAME_MSG_LAYOUT:
        if (AgentLabel* l = GetLabel(hdr)) {
            const FrameLayoutMsg* m = (const FrameLayoutMsg*)wparam;
            LayoutLabel(*l, m->clientWidth, m->clientHeight);
        }
        break;
    case FRAME_MSG_MEASURE:
        if (AgentLabel* l = GetLabel(hdr)) {
            const FrameMeasureMsg* m = (const FrameMeasureMsg*)wparam;
            if (m && m->size)
                *m->size = MeasureLabel(*l, m->width, m->height);
            return 1;
        }
        break;
    default:
        if (hdr.msgId >= FRAME_MSG_EX) {
            AgentLabel* l = GetLabel(hdr);
            ASSERT_MSG(l, "ptr");
            const uint32_t* words = (const uint32_t*)wparam;
            switch (hdr.msgId) {
            case AGENT_LABEL_MSG_SET_AGENT:
                ClearLabel(l);
                if (wparam) {
                    l->agent = (uint32_t)wparam;
                    RefreshProfession(*l);
                    RefreshName(*l);
                }
                break;
            case AGENT_LABEL_MSG_SET_COLOR:
                for (uint32_t code : {AGENT_LABEL_CHILD_PROFESSION, AGENT_LABEL_CHILD_NAME})
                    if (uint32_t line = FrameGetChild(l->frame, code))
                        FrameSendMessage(line, CTL_TEXT_ML_MSG_SET_TEXT_COLOR, wparam, 0);
                break;
            case AGENT_LABEL_MSG_ENABLE: {
                const bool wasSuspended = l->suspended;
                l->suspended = wparam == 0;
                if (wasSuspended && !l->suspended) {
                    RefreshProfession(*l);
                    RefreshName(*l);
                }
                break;
            }
            case AGENT_LABEL_MSG_SET_PLAYER:
                ClearLabel(l);
                if (wparam) {
                    l->player = (uint32_t)wparam;
                    l->agent = CharCliPlayerGetAgent(l->player);
                    RefreshProfession(*l);
                    RefreshName(*l);
                }
                break;
            case AGENT_LABEL_MSG_SET_MARKUP_FLAGS:
                for (uint32_t code : {AGENT_LABEL_CHILD_PROFESSION, AGENT_LABEL_CHILD_NAME})
                    if (uint32_t line = FrameGetChild(l->frame, code))
                        CtlTextMlSetEffects(line, (uint32_t)wparam);
                break;
            case AGENT_LABEL_MSG_SET_NAME_TEXT:
                SetLine(FrameGetChild(l->frame, AGENT_LABEL_CHILD_NAME), (const char16_t*)wparam);
                break;
            case AGENT_LABEL_MSG_SET_PROFESSION: {
                const GmProfession* p = (const GmProfession*)wparam;
                TArray<char16_t> text;
                GmFormatProfession(p->primary, p->secondary, p->level, &text);
                SetLine(FrameGetChild(l->frame, AGENT_LABEL_CHILD_PROFESSION), text.Ptr());
                break;
            }
            case AGENT_LABEL_MSG_SET_TEXT_STYLE:
                for (uint32_t code : {AGENT_LABEL_CHILD_PROFESSION, AGENT_LABEL_CHILD_NAME})
                    if (uint32_t line = FrameGetChild(l->frame, code))
                        FrameSetTextStyle(line, (int32_t)wparam);
                break;
            case UI_MSG_AGENT_ADDED:
                if (words && l->agent && words[0] == l->agent) {
                    RefreshProfession(*l);
                    RefreshName(*l);
                }
                break;
            case UI_MSG_AGENT_LEVEL:
            case UI_MSG_AGENT_PROFESSION:
                if (words && l->agent && words[0] == l->agent)
                    RefreshProfession(*l);
                break;
            case UI_MSG_AGENT_NAME:
                if (words && l->agent && words[0] == l->agent)
                    RefreshName(*l);
                break;
            default:
                break;
            }
        }
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

void GmFormatProfession(uint32_t primary, uint32_t secondary, int32_t level, TArray<char16_t>* out) {
    // Professions come from the servers: one beyond the table is none.
    constexpr uint32_t PROFESSIONS = 11;
    if (primary >= PROFESSIONS)
        primary = 0;
    if (secondary >= PROFESSIONS)
        secondary = 0;
    out->SetCount(0);
    TArray<char16_t> first, second;
    TextEncodeString(&first, ConstCharGetProfessionAbbrevTextId(primary));
    TextEncodeString(&second, ConstCharGetProfessionAbbrevTextId(secondary));
    const bool withLevel = level != -1;
    if (secondary) {
        if (withLevel)
            TextEncodeString(out, 826, {{TEXT_PARAM_CODED1, first.Ptr()}, {TEXT_PARAM_CODED2, second.Ptr()},
                                        {TEXT_PARAM_NUM1, (uint32_t)level}});
        else
            TextEncodeString(out, 826, {{TEXT_PARAM_CODED1, first.Ptr()}, {TEXT_PARAM_CODED2, second.Ptr()}});
    } else if (primary) {
        if (withLevel)
            TextEncodeString(out, 825, {{TEXT_PARAM_CODED1, first.Ptr()}, {TEXT_PARAM_NUM1, (uint32_t)level}});
        else
            TextEncodeString(out, 825, {{TEXT_PARAM_CODED1, first.Ptr()}});
    } else if (withLevel) {
        TextEncodeString(out, 705, {{TEXT_PARAM_NUM1, (uint32_t)level}});
    } else {
        TextEncodeString(out, 1);
    }
}

void GmFormatProfessionAgent(uint32_t agent, bool withLevel, TArray<char16_t>* out) {
    uint8_t primary = 0, secondary = 0;
    AvCharGetProfessions(agent, &primary, &secondary);
    GmFormatProfession(primary, secondary, withLevel ? (int32_t)AvCharGetLevel(agent) : -1, out);
}
