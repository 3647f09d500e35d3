#include "Client/Ui/Game/CharCreate/CrAppearanceDoll.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Client/Item/Cli/ItCliApi.h"
#include "Client/Ui/Controls/UiCtlInstance.h"
#include "Client/Composite/CpsApi.h"
#include "Client/Ui/Game/CharCreate/CrContext.h"
#include "Client/Ui/Game/CharCreate/CrDownload.h"
#include "Client/Ui/Game/CharCreate/CharCreate.h"
#include "Engine/Model/ModelTime.h"
#include "Engine/Frame/FrRelation.h"
#include "Client/Ui/Pregame/UiPregame.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrProp.h"

#include <vector>

namespace {

constexpr uint32_t EQUIP_HEAD = 4;

class CCrAppearanceDoll : public UiCtlInstance {
public:
    static bool OnControlMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t* result) {
        if (!hdr.param || !*hdr.param)
            return false;
        CCrAppearanceDoll* self = static_cast<CCrAppearanceDoll*>(UiCtlInstanceGet(hdr));
        switch (hdr.msgId) {
        case CREATE_MSG_APPEARANCE_CHANGED:
        case CREATE_MSG_SEX_CHANGED: self->OnAppearance(); return true;
        case CREATE_MSG_SLOT_ITEM_CHANGED:
            if (wparam < EQUIPMENT_SLOTS)
                self->RefreshSlot((unsigned)wparam);
            return true;
        case CREATE_MSG_FLAGS_CHANGED:
            if (self->ReadShowHead())
                self->RefreshSlot(0);
            return true;
        case CREATE_MSG_STATE_CHANGED: self->RefreshAll(); return true;
        case CR_DOLL_MSG_GET_WAITING: *result = self->m_waiting; return true;
        default: return false;
        }
    }

    void OnFrameCreate(uintptr_t wparam) override {
        m_context = wparam ? *(CrContext* const*)wparam : nullptr;
        ASSERT_MSG(m_context, "msg.createParam");
        uint32_t frame = ThisFrame();
        FrameCreate(frame, 0, CR_DOLL_CHILD_DOWNLOAD, CrDownloadProc, 0, u"Download");
        m_files.reserve(16);
        FrameRegisterMessage(frame, FRAME_MSG_PREPARE);
        for (uint32_t msg : {(uint32_t)CREATE_MSG_APPEARANCE_CHANGED, (uint32_t)CREATE_MSG_SEX_CHANGED,
                             (uint32_t)CREATE_MSG_SLOT_ITEM_CHANGED, (uint32_t)CREATE_MSG_FLAGS_CHANGED,
                             (uint32_t)CREATE_MSG_STATE_CHANGED})
            FrameRegisterMessage(frame, msg);
        SendAppearance();
        ReadShowHead();
        RefreshAll();
        FrameSetForm(frame, u"CharCreate-Doll");
    }

    void OnFrameShow(uintptr_t wparam) override {
        if (uint32_t pregame = Pregame())
            FrameSendMessage(pregame, UI_PREGAME_CTL_FOCUS_CREATION, wparam ? 1 : 0, 0);
    }

    void OnFramePrepare(uintptr_t wparam) override {
        // While the new character is entered the preview stays as it is.
        if (Entering())
            return;
        for (unsigned slot = 0; slot < EQUIPMENT_SLOTS; ++slot) {
            uint32_t equipSlot = m_context->GetSlotEquipSlot(slot);
            if (equipSlot == CREATE_NO_EQUIP_SLOT || !(m_waiting & (1u << equipSlot)))
                continue;
            uint32_t item = m_context->GetSlotItem(slot);
            if (!item || CrItemFilesReady(item, &m_files))
                SetDollItem(equipSlot, item);
        }
        CompositeUpdate();
        ModelUpdateTime(wparam ? *(const float*)wparam : 0);
    }

private:
    bool Entering() const {
        uint32_t screen = FrameGetParent(ThisFrame());
        uint32_t entering = 0;
        if (screen)
            FrameSendMessage(screen, UI_MSG_CHAR_CREATE_QUERY_DOLL, 0, (uintptr_t)&entering);
        return entering != 0;
    }

    uint32_t Strip() const { return FrameGetChild(ThisFrame(), CR_DOLL_CHILD_DOWNLOAD); }

    uint32_t Pregame() const {
        uint32_t pregame = m_context->GetPregameFrame();
        return pregame && FrameIsValid(pregame) ? pregame : 0;
    }

    void SendAppearance() {
        if (uint32_t pregame = Pregame())
            FrameSendMessage(pregame, UI_PREGAME_CTL_SET_COMPOSITE, m_context->GetAppearance(), 0);
    }

    // A new sex, profession or race re-dresses the model from nothing.
    void OnAppearance() {
        uint32_t sex = m_context->GetSex(), profession = m_context->GetProfession(), race = m_context->GetRace();
        if (sex == m_sex && profession == m_profession && race == m_race) {
            SendAppearance();
            return;
        }
        m_sex = sex;
        m_profession = profession;
        m_race = race;
        for (uint32_t slot = 0; slot < EQUIPMENT_SLOTS; ++slot)
            SendItem(slot, 0);
        SendAppearance();
        RefreshAll();
    }

    bool ReadShowHead() {
        bool showHead = m_context->TestFlags(CREATE_FLAG_SHOW_HEAD) != 0;
        if (showHead == m_showHead)
            return false;
        m_showHead = showHead;
        return true;
    }

    void RefreshAll() {
        for (unsigned slot = 0; slot < EQUIPMENT_SLOTS; ++slot)
            RefreshSlot(slot);
    }

    // An item whose files are not here yet waits off the model, with its icon on the strip.
    void RefreshSlot(unsigned slot) {
        uint32_t equipSlot = m_context->GetSlotEquipSlot(slot);
        if (equipSlot == CREATE_NO_EQUIP_SLOT || m_context->IsSlotBusy(slot))
            return;
        uint32_t item = m_context->GetSlotItem(slot);
        if (item && !FilesReady(item)) {
            SetDollItem(equipSlot, 0);
            m_waiting |= 1u << equipSlot;
            FrameSendMessage(Strip(), CR_DOWNLOAD_MSG_ADD, equipSlot, 0);
            return;
        }
        SetDollItem(equipSlot, item);
    }

    bool FilesReady(uint32_t item) { return !Entering() && CrItemFilesReady(item, &m_files); }

    void SetDollItem(uint32_t equipSlot, uint32_t item) {
        if (item) {
            m_waiting &= ~(1u << equipSlot);
            FrameSendMessage(Strip(), CR_DOWNLOAD_MSG_REMOVE, equipSlot, 0);
        }
        item = CrDollShownItem(equipSlot, item, m_context->GetState(), m_showHead);
        if (item && !ItemCliValidate(item)) {
            LogWrite(LOG_TYPE_ERROR, "Invalid item id %u set on slot %u", item, equipSlot);
            item = 0;
        }
        SendItem(equipSlot, item);
    }

    void SendItem(uint32_t equipSlot, uint32_t item) {
        if (uint32_t pregame = Pregame()) {
            uint32_t equip[2] = {item, equipSlot};
            FrameSendMessage(pregame, UI_PREGAME_CTL_EQUIP, (uintptr_t)equip, 0);
        }
    }

    CrContext* m_context = nullptr;
    // Values no character has: the first appearance dresses everything.
    uint32_t m_profession = 0;
    uint32_t m_race = 3;
    uint32_t m_sex = 2;
    bool m_showHead = false;
    uint32_t m_waiting = 0;
    std::vector<uint32_t> m_files;
};

}  // namespace

uint32_t CrDollShownItem(uint32_t equipSlot, uint32_t item, uint32_t state, bool showHead) {
    if ((equipSlot == 0 || equipSlot == 1) && state != CREATE_STATE_BODY)
        return 0;
    if (equipSlot == EQUIP_HEAD && (state != CREATE_STATE_BODY || !showHead))
        return 0;
    return item;
}

uint32_t CrAppearanceDollProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    // The readiness cache outlives the dolls; it goes with their class.
    if (hdr.msgId == FRAME_MSG_CLASS_UNREGISTER)
        CrFileCacheClear();
    return UiCtlInstanceProc<CCrAppearanceDoll>(hdr, wparam, lparam);
}
