#include "Client/Ui/Char/UiChSelector.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/File.h"
#include "Client/Const/Tool/ConstMission.h"
#include "Client/Ui/Char/UiChModel.h"
#include "Client/Ui/Char/UiChSelect.h"
#include "Client/Ui/Controls/UiCtlInstance.h"
#include "Client/Ui/UiCardSelect.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrTextureFile.h"

#include <memory>
#include <vector>

namespace {
const uint32_t BACKGROUND_BY_REGION[] = {
    164400, 164406, 164414, 164418, 164410, 164402, 164422, 164404, 164420, 164408, 164416, 164412, 256676, 256674,
    256670, 256672, 256678, 283980, 283986, 283982, 283984, 293931, 256674, 283984, 164412, 164400, 164400,
};
}  // namespace

uint32_t UiChSelectorBackgroundFile(const UiChEntry& entry) {
    UiChSummary summary;
    if (!UiChEntryReadSummary(entry, &summary))
        return UI_CH_CARD_BACKGROUND_UNKNOWN;
    const ConstMissionClientData* data = ConstMissionFindClientData(summary.mapId);
    return data ? UiChSelectorRegionBackground(data->region) : UI_CH_CARD_BACKGROUND_UNKNOWN;
}

uint32_t UiChSelectorRegionBackground(uint32_t region) {
    if (region >= sizeof(BACKGROUND_BY_REGION) / sizeof(BACKGROUND_BY_REGION[0]))
        return UI_CH_CARD_BACKGROUND_UNKNOWN;
    return BACKGROUND_BY_REGION[region];
}

namespace {

constexpr uint32_t CARDS_STYLE = 0x80;
const UiCardSelectParams CARD_PARAMS = {0.4f, 0.4f, 0, 1, 1, 8};

struct Card {
    UiChEntry entry;
    UiChModel* model = nullptr;
    uint32_t background = 0;  // the background picture's data file
    ~Card() {
        if (model)
            model->Release();
    }
};

HGrMaterial EmptyCardMaterial() {
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, UI_CH_CARD_EMPTY_FILE);
    HGrTexture texture = GrTextureCreateFromFile(path, 0x20);
    const uint32_t op = 0, flags = 0x180;
    HGrMaterial material = GrMaterialCreate(1, &texture, &op, &flags, nullptr, nullptr, 0x180, 0);
    HandleCloseOptional(texture);
    return material;
}

class CUiChSelector : public UiCtlInstance {
public:
    static bool OnControlMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam, uint32_t* result) {
        CUiChSelector* self = static_cast<CUiChSelector*>(UiCtlInstanceGet(hdr));
        switch (hdr.msgId) {
        case UI_CH_SELECTOR_MSG_ADD:
            self->Add((const UiChSelectorAdd*)wparam);
            break;
        case UI_CH_SELECTOR_MSG_CLEAR:
            FrameSendMessage(self->Cards(), UI_CARD_SELECT_MSG_REMOVE_ALL, 0, 0);
            self->m_cards.clear();
            break;
        case UI_CH_SELECTOR_MSG_SELECT: {
            int32_t index = -1;
            if (const char16_t* name = (const char16_t*)wparam) {
                index = self->Find(name);
                if (index < 0)
                    break;  // an unknown name changes nothing
            }
            FrameSendMessage(self->Cards(), UI_CARD_SELECT_MSG_SELECT, (uintptr_t)index, 0);
            break;
        }
        case UI_CH_SELECTOR_MSG_GET_SELECTED: {
            int32_t selected = -1;
            FrameSendMessage(self->Cards(), UI_CARD_SELECT_MSG_GET_SELECTED, (uintptr_t)&selected, 0);
            if (lparam)
                *(int32_t*)lparam = selected;
            *result = (uint32_t)selected;
            return true;
        }
        case UI_CH_SELECTOR_MSG_DELETED: {
            int32_t index = self->Find((const char16_t*)wparam);
            if (index < 0)
                break;
            self->m_cards[(size_t)index].reset();
            UiCardSelectPictureMsg picture = {(uint32_t)index, (uintptr_t)self->m_empty};
            FrameSendMessage(self->Cards(), UI_CARD_SELECT_MSG_SET_PICTURE, (uintptr_t)&picture, 0);
            break;
        }
        case UI_CH_SELECTOR_MSG_RENAMED: {
            const UiChSelectRename* rename = (const UiChSelectRename*)wparam;
            ASSERT(rename);
            int32_t index = self->Find(rename->oldName);
            if (index >= 0)
                UiChNameCopy(self->m_cards[(size_t)index]->entry.name, rename->newName);
            break;
        }
        default:
            return false;
        }
        *result = 0;
        return true;
    }

    void OnFrameCreate(uintptr_t) override {
        m_empty = EmptyCardMaterial();
        FrameCreate(ThisFrame(), CARDS_STYLE, UI_CH_SELECTOR_CHILD_CARDS, UiCardSelectProc, (uintptr_t)&CARD_PARAMS,
                    nullptr);
    }
    void OnFrameDestroy() override {
        m_cards.clear();
        HandleCloseOptional(m_empty);
        m_empty = nullptr;
    }
    void OnFrameChildNotify(uintptr_t wparam) override {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        if (n.childCode != UI_CH_SELECTOR_CHILD_CARDS || n.code != UI_CARD_SELECT_NOTIFY_SELECT || !n.data)
            return;
        const UiCardSelectNotifyData& data = *(const UiCardSelectNotifyData*)n.data;
        ASSERT_MSG(data.index < m_cards.size(), "index < m_cards.Count()");
        const Card* card = m_cards[data.index].get();
        UiChSelectorNotify notify = {card ? card->entry.name : nullptr, data.flag, data.index};
        FrameNotify(ThisFrame(), UI_CH_SELECTOR_NOTIFY_SELECT, (uintptr_t)&notify, 0);
    }

private:
    uint32_t Cards() const { return FrameGetChild(ThisFrame(), UI_CH_SELECTOR_CHILD_CARDS); }
    int32_t Find(const char16_t* name) const {
        if (!name)
            return -1;
        for (size_t i = 0; i < m_cards.size(); ++i)
            if (m_cards[i] && UiChNameCompare(m_cards[i]->entry.name, name) == 0)
                return (int32_t)i;
        return -1;
    }
    void Add(const UiChSelectorAdd* add) {
        std::unique_ptr<Card> card;
        if (add && add->entry) {
            card = std::make_unique<Card>();
            card->entry = *add->entry;
            if (add->model) {
                add->model->AddRef();
                card->model = add->model;
            }
            card->background = UiChSelectorBackgroundFile(card->entry);
        }
        m_cards.push_back(std::move(card));
        UiCardSelectAddMsg msg = {1, (uintptr_t)m_empty, 0, 0, 1, 1};
        FrameSendMessage(Cards(), UI_CARD_SELECT_MSG_ADD, (uintptr_t)&msg, 0);
    }

    std::vector<std::unique_ptr<Card>> m_cards;  // by slot; null for an empty one
    HGrMaterial m_empty = nullptr;
};

}  // namespace

uint32_t UiChSelectorProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstanceProc<CUiChSelector>(hdr, wparam, lparam);
}

void UiChPortraitBeginFrame(UiChPortraitTurn* turn) {
    turn->drawn = 0;
}

unsigned UiChPortraitNextTarget(UiChPortraitTurn* turn) {
    if (turn->drawn >= UI_CH_PORTRAIT_TARGETS)
        return UI_CH_PORTRAIT_NONE;
    ++turn->drawn;
    turn->cursor = (turn->cursor + 1) % UI_CH_PORTRAIT_TARGETS;
    return turn->cursor;
}
