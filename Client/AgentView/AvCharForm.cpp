#include "Client/AgentView/AvCharForm.h"

#include "Client/AgentView/AvChar.h"
#include "Client/AgentView/AvCharAttack.h"
#include "Client/AgentView/AvCharLink.h"
#include "Client/AgentView/AvCharPlay.h"
#include "Client/Composite/CpsApi.h"

CharForm CharViewFormFor(uint32_t status, uint32_t mainKind) {
    CharForm form = {-1, 0, 0, 9, 8};
    uint32_t kind = status >> 16 & 0xFF, formClass = status >> 24 & 0x7F;
    switch (kind) {
    case 1: form = {11, 369360, 0, 9, 8}; break;
    case 2: form = {1, 369359, 369356, 9, 10}; break;
    case 3:
        if (mainKind == 2 || mainKind == 27)
            form = {1, 14392, 0, 9, 8};
        break;
    case 4: form = {9, 14392, 158394, 9, 8}; break;
    case 5: form = {2, 14392, 0, 9, 8}; break;
    default: break;
    }
    if (formClass == 1) {
        form.offFile = 175885;
        form.offType = 8;
    } else if (formClass == 2 && mainKind == 2) {
        form.stance = 9;
        form.offFile = 230701;
        form.offType = 8;
    }
    return form;
}

CharForm CharViewMainHandFormFor(uint32_t mainKind) {
    CharForm form = {-1, 0, 0, 9, 8};
    switch (mainKind) {
    case 2: form.mainFile = 153621; break;
    case 5: form.mainFile = 153624; form.mainType = 8; break;
    case 15: form.mainFile = 153627; form.mainType = 8; break;
    case 22: form.mainFile = 153630; break;
    case 26: form.mainFile = 153633; break;
    case 27: form.mainFile = 153636; break;
    case 32: form.mainFile = 164529; form.mainType = 7; break;
    case 35: form.mainFile = 265607; form.mainType = 8; break;
    case 36: form.mainFile = 265608; break;
    default: break;
    }
    return form;
}

bool CharViewHasForm(const CCharView* view) {
    return (view->m_dataVisible.status & CHAR_STATUS_FORM_MASK) != 0;
}

void CharViewSetSlot(CCharView* view, uint32_t slot, uint32_t item) {
    if (view->m_composite)
        CompositeSetItem(view->m_composite, slot, item, 0);
    if (view->m_compositeOverride && slot < 2)
        CompositeSetItem(view->m_compositeOverride, slot, item, 0);
}

static void RemoveFormModels(CCharView* view) {
    for (int32_t type = CHAR_LINK_FORM_FIRST; type <= CHAR_LINK_FORM_LAST; ++type)
        CharViewUnlinkObject(view, type, 0);
}

static void LinkForm(CCharView* view, int32_t type, uint32_t file) {
    CharViewLinkObject(view, type, 0, file, 1, CHAR_LINK_FLAG_UNIQUE | CHAR_LINK_FLAG_UNLOADED);
}

static uint32_t KindOfHeld(const CCharView* view) {
    return view->m_weaponKind;
}

void CharViewApplyForms(CCharView* view) {
    RemoveFormModels(view);
    uint32_t status = view->m_dataVisible.status;
    uint32_t mainItem = view->m_weaponItem[0], offItem = view->m_weaponItem[1];
    uint32_t formKind = status >> 16 & 0xFF;
    if (!mainItem && !offItem && formKind != 5)
        return;
    if (CharViewHasForm(view) && KindOfHeld(view) != 6) {
        CharForm form = CharViewFormFor(status, KindOfHeld(view));
        if (form.mainFile) {
            CharViewSetSlot(view, 0, AV_CHAR_NO_ITEM);
            LinkForm(view, form.mainType, form.mainFile);
        } else {
            CharViewSetSlot(view, 0, mainItem);
        }
        if (form.offFile) {
            CharViewSetSlot(view, 1, AV_CHAR_NO_ITEM);
            LinkForm(view, form.offType, form.offFile);
        } else {
            CharViewSetSlot(view, 1, offItem);
        }
        if (form.stance >= 0 && view->m_play.stance != form.stance) {
            view->m_play.stance = (uint8_t)form.stance;
            uint32_t shown = view->m_play.animation;
            if (shown == 2 || shown == 3)
                CharAnimPlay(view, CharAnimCurrent(view));
        }
        return;
    }
    CharViewSetSlot(view, 0, mainItem);
    CharViewSetSlot(view, 1, offItem);
    CharViewSetWeapons(view, mainItem, offItem);
}

void CharViewApplyMainHandForm(CCharView* view) {
    if (CharViewHasForm(view))
        return;
    RemoveFormModels(view);
    uint32_t mainItem = view->m_weaponItem[0];
    if (!mainItem)
        return;
    CharForm form = CharViewMainHandFormFor(KindOfHeld(view));
    if ((view->m_dataVisible.status & CHAR_STATUS_MAIN_HAND_FORM) && KindOfHeld(view) != 6 && form.mainFile) {
        CharViewSetSlot(view, 0, AV_CHAR_NO_ITEM);
        LinkForm(view, form.mainType, form.mainFile);
    } else {
        CharViewSetSlot(view, 0, mainItem);
    }
}
