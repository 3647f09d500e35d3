#include "Client/Ui/Store/StorePages.h"

#include "Client/Ui/Store/StoreArt.h"
#include "Client/Ui/Store/StoreCategoryPage.h"
#include "Client/Ui/Store/StoreMsg.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Text/Text.h"

namespace {

constexpr uint32_t PANEL_STYLES = 0x300;
constexpr uint32_t TAB_STYLES[] = {0x10300, 0x1300};
constexpr uint32_t TAB_CATEGORIES[] = {1, 0};

constexpr uint32_t PROMO_TEXTS[STORE_PROMO_TEXTS][4] = {
    {63737, 63737, 63737, 63737}, {75236, 75236, 75236, 75236}, {75240, 75240, 75241, 75242},
    {63494, 63494, 63494, 63494}, {63611, 63611, 63611, 63611}, {63728, 63728, 63728, 63728},
    {63729, 63729, 63729, 63729}, {63438, 63438, 63438, 63438}, {63731, 63731, 63732, 63733},
    {63730, 63730, 63730, 63730}, {63736, 63736, 63736, 63736}, {63735, 63735, 63735, 63735},
};

class CCategoryView : public CCtlInstance {
public:
    void OnCreate(uintptr_t) {
        uint32_t panel = FrameCreate(ThisFrame(), PANEL_STYLES, STORE_VIEW_CHILD_PANEL, StoreCategoryPage, 0, nullptr);
        FrameSubclass(panel, StorePanelFrame, 0);
    }
    bool OnMessage(const FrameMsgHdr& hdr, uintptr_t, uintptr_t, uint32_t* result) {
        if (hdr.msgId != STORE_VIEW_MSG_RESET)
            return false;
        FrameBroadcastMessage(STORE_MSG_STORE_RESET, 0, 0);
        *result = 0;
        return true;
    }
};

// Child i opens category TAB_CATEGORIES[i].
class CCategoryTabs : public CCtlInstance {
public:
    void OnCreate(uintptr_t) {
        for (uint32_t i = 0; i < 2; ++i)
            FrameCreate(ThisFrame(), TAB_STYLES[i], i, StoreArtButton,
                        (uintptr_t)TextBuildCoded(StoreCategoryTitleTextId(TAB_CATEGORIES[i])), nullptr);
    }
    void OnChildNotify(const FrameNotification& note) {
        if (note.childCode < 2 && note.code == FRAME_NOTIFY_EX)
            FrameBroadcastMessage(STORE_MSG_SET_CATEGORY, TAB_CATEGORIES[note.childCode], 0);
    }
};

class CPlainPage : public CCtlInstance {};

}  // namespace

uint32_t StoreCategoryViewProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CCategoryView>(hdr, wparam, lparam);
}

#define STORE_PLAIN_PAGE(name) \
    uint32_t name(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) { \
        return CtlInstanceProc<CPlainPage>(hdr, wparam, lparam); \
    }
STORE_PLAIN_PAGE(StorePromoPageProc)
STORE_PLAIN_PAGE(StoreReservedPageProc)

uint32_t StoreCategoryTabsProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CCategoryTabs>(hdr, wparam, lparam);
}

uint32_t StorePromoTextId(unsigned line, uint32_t currency) {
    return line < STORE_PROMO_TEXTS && currency < 4 ? PROMO_TEXTS[line][currency] : 0;
}
