#include "Client/Ui/Game/CharCreate/CrItemColor.h"


#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Const/Programmer/ConstItemColor.h"
#include "Client/Item/Cli/ItCliApi.h"
#include "Client/Ui/Controls/UiCtlBtn.h"
#include "Client/Ui/Game/CharCreate/CrContext.h"
#include "Client/Ui/Game/CharCreate/CrSound.h"
#include "Client/Ui/Game/Controls/GmCtlColorPick.h"
#include "Client/Ui/Game/Controls/GmCtlItemImage.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Text/Text.h"

namespace {

constexpr uint32_t LABEL_COLOR = 0xffffeab8;
constexpr uint32_t TEXT_LABEL0 = 385;
constexpr uint32_t TEXT_SHOW_HEAD = 409;
constexpr uint32_t HEAD_SLOT = 0;
constexpr float DIM = 0.1f, HOVER_FADE = 0.25f;
// Head pieces of these kinds take no dye.
constexpr uint32_t KIND_NO_COLOR_A = 6, KIND_NO_COLOR_B = 9;

const char16_t* const SLOT_NAMES[CR_ITEM_COLOR_SLOTS] = {u"Head", u"Torso", u"Legs", u"Hands", u"Feet"};
const char16_t* const LABEL_NAMES[CR_ITEM_COLOR_SLOTS] = {u"HeadLabel", u"TorsoLabel", u"LegsLabel", u"HandsLabel",
                                                          u"FeetLabel"};

struct SlotParam {
    uint32_t slot;
};

// ---- Slot frame: icon, picker and (head) the show-head box.

class CColorSlot : public CCtlInstance {
public:
    void OnCreate(uintptr_t param) {
        const SlotParam* p = (const SlotParam*)param;
        ASSERT_MSG(p && p->slot < EQUIPMENT_SLOTS, "m_slot < EQUIPMENT_SLOTS");
        m_slot = p->slot;
        uint32_t frame = ThisFrame();
        const uint32_t icon[4] = {2, 0, 0, 0};
        uint32_t image = FrameCreate(frame, 0, CR_COLOR_SLOT_CHILD_ICON, GmCtlItemImageProc, (uintptr_t)icon, u"ItemIcon");
        FrameSetMouseFlags(image, 0, 0xffffffff);
        uint32_t dyes[CR_ITEM_COLOR_DYES_MAX];
        uint32_t count = CrDyeList(dyes);
        GmCtlColorPickParam pick = {dyes, 0, 0, count, 2, -1};
        FrameCreate(frame, 0, CR_COLOR_SLOT_CHILD_COLORS, GmCtlColorPickProc, (uintptr_t)&pick, u"Colors");
        if (m_slot == HEAD_SLOT) {
            uint32_t box = FrameCreate(frame, CTL_BTN_STYLE_CHECKBOX, CR_COLOR_SLOT_CHILD_SHOW_HEAD, UiCtlBtnProc, 0,
                                       u"ShowHead");
            CtlBtnSetCodedText(box, TextBuildCoded(TEXT_SHOW_HEAD));
            FrameSetForm(frame, u"CharCreate-ItemColorPickHead");
        } else {
            FrameSetForm(frame, u"CharCreate-ItemColorPick");
        }
        // The game connection's end takes the items with it.
        FrameRegisterMessage(frame, UI_MSG_GAME_DISCONNECTED);
    }

    void OnChildNotify(const FrameNotification& n) {
        uint32_t frame = ThisFrame();
        if (n.childCode == CR_COLOR_SLOT_CHILD_COLORS && n.code == GM_CTL_COLOR_PICK_NOTIFY_PICKED) {
            const uint32_t picked[2] = {m_slot, (uint32_t)n.data};
            FrameNotify(frame, CR_COLOR_SLOT_NOTIFY_PICKED, (uintptr_t)picked, 0);
            // A dyed head piece is one the player wants to see.
            if (m_slot == HEAD_SLOT) {
                if (uint32_t box = FrameGetChild(frame, CR_COLOR_SLOT_CHILD_SHOW_HEAD))
                    CtlBtnSetChecked(box, 1);
                FrameNotify(frame, CR_COLOR_SLOT_NOTIFY_SHOW_HEAD, 1, 0);
            }
        } else if (n.childCode == CR_COLOR_SLOT_CHILD_SHOW_HEAD &&
                   (n.code == CTL_BTN_NOTIFY_CHECKED || n.code == CTL_BTN_NOTIFY_UNCHECKED)) {
            CrPlaySound(CR_SOUND_PICK);
            FrameNotify(frame, CR_COLOR_SLOT_NOTIFY_SHOW_HEAD, n.code == CTL_BTN_NOTIFY_CHECKED ? 1 : 0, 0);
        }
    }

    bool OnMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t* result) {
        uint32_t frame = ThisFrame();
        switch (hdr.msgId) {
        case CR_COLOR_SLOT_MSG_SET_COLOR: {
            int32_t index = CrDyeIndex((uint32_t)wparam);
            if (index >= 0)
                FrameSendMessage(FrameGetChild(frame, CR_COLOR_SLOT_CHILD_COLORS), GM_CTL_COLOR_PICK_MSG_SELECT,
                                 (uintptr_t)index, 0);
            *result = 0;
            return true;
        }
        case CR_COLOR_SLOT_MSG_SET_ITEM: SetItem((uint32_t)wparam); return true;
        case UI_MSG_GAME_DISCONNECTED: SetItem(0); return false;
        case CR_COLOR_SLOT_MSG_REDRAW:
            FrameSendMessage(FrameGetChild(frame, CR_COLOR_SLOT_CHILD_ICON), GM_CTL_ITEM_IMAGE_MSG_REDRAW, 0, 0);
            return true;
        default: return false;
        }
    }

private:
    void SetItem(uint32_t item) {
        uint32_t frame = ThisFrame();
        GmCtlItemImageContent content = {0, item, 0};
        FrameSendMessage(FrameGetChild(frame, CR_COLOR_SLOT_CHILD_ICON), GM_CTL_ITEM_IMAGE_MSG_SET_CONTENT,
                         (uintptr_t)&content, 0);
        if (m_slot == HEAD_SLOT) {
            uint32_t kind = item && ItemCliValidate(item) ? ItemCliGetKind(item) : 0;
            bool noColor = kind == KIND_NO_COLOR_A || kind == KIND_NO_COLOR_B;
            FrameShow(FrameGetChild(frame, CR_COLOR_SLOT_CHILD_COLORS), !noColor);
            FrameSetForm(frame, noColor ? u"CharCreate-ItemColorNoHelmColor" : u"CharCreate-ItemColorPickHead");
        }
        FrameUpdateLayout(frame);
    }

    uint32_t m_slot = 0;
};

// ---- Group

class CItemColor : public CCtlInstance {
public:
    void OnCreate(uintptr_t param) {
        m_context = (CrContext*)param;
        ASSERT_MSG(m_context, "msg.createParam");
        uint32_t frame = ThisFrame();
        for (uint32_t slot = 0; slot < CR_ITEM_COLOR_SLOTS; ++slot) {
            SlotParam p = {slot};
            uint32_t id = FrameCreate(frame, 0, CR_ITEM_COLOR_CHILD_SLOT0 + slot, CrItemColorSlotProc, (uintptr_t)&p,
                                      SLOT_NAMES[slot]);
            uint32_t label = FrameCreate(frame, 0, CR_ITEM_COLOR_CHILD_LABEL0 + slot, CtlTextProc,
                                         (uintptr_t)TextBuildCoded(TEXT_LABEL0 + slot), LABEL_NAMES[slot]);
            FrameSetTextStyle(label, 8);
            uint32_t color = LABEL_COLOR;
            FrameSendMessage(label, CTL_TEXT_MSG_SET_COLOR, (uintptr_t)&color, 0);
            FrameSendMessage(label, CTL_TEXT_MSG_SET_EFFECTS, 16, 0);
            FrameSendMessage(id, CR_COLOR_SLOT_MSG_SET_COLOR, m_context->GetSlotColor(slot), 0);
            FrameSendMessage(id, CR_COLOR_SLOT_MSG_SET_ITEM, m_context->GetSlotItem(slot), 0);
        }
        ApplyProfession();
        for (uint32_t msg : {(uint32_t)CREATE_MSG_SEX_CHANGED, (uint32_t)CREATE_MSG_SLOT_ITEM_CHANGED,
                             (uint32_t)CREATE_MSG_PROFESSION_CHANGED, (uint32_t)FRAME_MSG_HOVER_CHANGED})
            FrameRegisterMessage(frame, msg);
    }

    void OnChildNotify(const FrameNotification& n) {
        if (n.childCode >= CR_ITEM_COLOR_SLOTS)
            return;
        if (n.code != CR_COLOR_SLOT_NOTIFY_SHOW_HEAD && n.code != CR_COLOR_SLOT_NOTIFY_PICKED)
            return;
        if (m_context->GetState() == CREATE_STATE_BODY)
            CrPlaySound(CR_SOUND_PICK);
        if (n.code == CR_COLOR_SLOT_NOTIFY_SHOW_HEAD) {
            if (n.data)
                m_context->SetFlags(CREATE_FLAG_SHOW_HEAD);
            else
                m_context->ClearFlags(CREATE_FLAG_SHOW_HEAD);
            return;
        }
        const uint32_t* picked = (const uint32_t*)n.data;
        uint32_t dyes[CR_ITEM_COLOR_DYES_MAX];
        uint32_t count = CrDyeList(dyes);
        if (picked && picked[0] < CR_ITEM_COLOR_SLOTS && picked[1] < count)
            m_context->SetSlotColor(picked[0], dyes[picked[1]]);
    }

    bool OnMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
        switch (hdr.msgId) {
        case FRAME_MSG_HOVER_CHANGED:
            if (const FrameHoverChangedMsg* msg = (const FrameHoverChangedMsg*)wparam)
                OnHover(msg->newFrameId);
            return false;
        case CREATE_MSG_SEX_CHANGED:
            for (uint32_t slot = 0; slot < CR_ITEM_COLOR_SLOTS; ++slot)
                FrameSendMessage(Slot(slot), CR_COLOR_SLOT_MSG_REDRAW, 0, 0);
            return false;
        case CREATE_MSG_SLOT_ITEM_CHANGED:
            if (wparam < CR_ITEM_COLOR_SLOTS)
                Refresh((uint32_t)wparam);
            return false;
        case CREATE_MSG_PROFESSION_CHANGED:
            for (uint32_t slot = 0; slot < CR_ITEM_COLOR_SLOTS; ++slot)
                if (m_context->GetSlotItem(slot)) {
                    FrameSendMessage(Slot(slot), CR_COLOR_SLOT_MSG_SET_ITEM, m_context->GetSlotItem(slot), 0);
                    FrameSendMessage(Slot(slot), CR_COLOR_SLOT_MSG_SET_COLOR, m_context->GetSlotColor(slot), 0);
                }
            ApplyProfession();
            for (uint32_t slot = 0; slot < CR_ITEM_COLOR_SLOTS; ++slot)
                FrameSendMessage(Slot(slot), CR_COLOR_SLOT_MSG_REDRAW, 0, 0);
            return false;
        default: return false;
        }
    }

private:
    uint32_t Slot(uint32_t slot) const { return FrameGetChild(ThisFrame(), CR_ITEM_COLOR_CHILD_SLOT0 + slot); }

    void Refresh(uint32_t slot) {
        FrameSendMessage(Slot(slot), CR_COLOR_SLOT_MSG_SET_ITEM, m_context->GetSlotItem(slot), 0);
        FrameSendMessage(Slot(slot), CR_COLOR_SLOT_MSG_SET_COLOR, m_context->GetSlotColor(slot), 0);
        FrameSendMessage(Slot(slot), CR_COLOR_SLOT_MSG_REDRAW, 0, 0);
    }

    // The profession's first dyeable piece is lit, the rest dimmed, at once.
    void ApplyProfession() {
        uint32_t profession = m_context->GetProfession();
        m_lit = CrItemColorLitSlot(profession);
        for (uint32_t slot = 0; slot < CR_ITEM_COLOR_SLOTS; ++slot)
            FrameSetOpacity(Slot(slot), slot == m_lit ? 1.0f : DIM);
        bool noHelm = CrItemColorNoHelmColor(profession);
        if (uint32_t head = Slot(HEAD_SLOT))
            FrameSetForm(head, noHelm ? u"CharCreate-ItemColorNoHelmColor" : u"CharCreate-ItemColorPickHead");
        FrameSetForm(ThisFrame(), noHelm ? u"CharCreate-ItemColorGroupNoHelmColor" : u"CharCreate-ItemColorGroup");
    }

    void OnHover(uint32_t under) {
        if (!under)
            return;
        for (uint32_t slot = 0; slot < CR_ITEM_COLOR_SLOTS; ++slot) {
            if (!FrameIsAncestor(Slot(slot), under))
                continue;
            if (slot == m_lit)
                return;
            // A frame already dim joins the fade at its end: only the lit one moves.
            for (uint32_t other = 0; other < CR_ITEM_COLOR_SLOTS; ++other)
                if (other == slot)
                    FrameFade(Slot(other), HOVER_FADE, DIM, 1.0f, 0);
                else
                    FrameFade(Slot(other), HOVER_FADE, 1.0f, DIM, 0);
            m_lit = slot;
            return;
        }
    }

    CrContext* m_context = nullptr;
    uint32_t m_lit = 0;
};

}  // namespace

uint32_t CrDyeList(uint32_t dyes[CR_ITEM_COLOR_DYES_MAX]) {
    uint32_t count = 0;
    while (count < CR_ITEM_COLOR_DYES_MAX) {
        uint32_t dye = ConstItemColorGetDyeIndex(count);
        if (!dye)
            break;
        dyes[count++] = dye;
    }
    return count;
}

int32_t CrDyeIndex(uint32_t dye) {
    uint32_t dyes[CR_ITEM_COLOR_DYES_MAX];
    uint32_t count = CrDyeList(dyes);
    for (uint32_t i = 0; i < count; ++i)
        if (dyes[i] == dye)
            return (int32_t)i;
    return -1;
}

uint32_t CrItemColorLitSlot(uint32_t profession) {
    return profession == 6 ? 1 : 0;
}

bool CrItemColorNoHelmColor(uint32_t profession) {
    return profession == 6 || profession == 9;
}

uint32_t CrItemColorProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CItemColor>(hdr, wparam, lparam);
}

uint32_t CrItemColorSlotProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CColorSlot>(hdr, wparam, lparam);
}
