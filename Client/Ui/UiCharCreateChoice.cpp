#include "Client/Ui/UiCharCreateChoice.h"

#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Client/Ui/Controls/UiCtlBtn.h"
#include "Client/Ui/Controls/UiCtlInstance.h"
#include "Client/Ui/UiArt.h"
#include "Client/Ui/UiCardSelect.h"
#include "Client/Ui/UiServices.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrGamepad.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Engine/Text/Text.h"

namespace {

constexpr uint32_t STYLE_TITLE = 0x24000;
constexpr uint32_t STYLE_CARDS = 0x80;
constexpr uint32_t STYLE_BACK = 0x42000;
constexpr uint32_t STYLE_NEXT = 0x44000;
constexpr uint32_t TEXT_TITLE = 379;
constexpr uint32_t TEXT_BACK = 27;
constexpr uint32_t TEXT_NEXT = 28;
constexpr uint32_t SOUND_BUTTON = 175328;

const UiCardSelectParams CARD_PARAMS = {0.6f, 0.6f, -0.2f, 0.0f, 1.0f, 4};

struct Card {
    uint32_t pictureFileId;
    uint32_t captionTextId;
};
const Card CARDS[] = {
    {164471, 380},  // player versus monsters
    {164473, 382},  // player versus player
};

void PlayButtonSound() {
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, SOUND_BUTTON);
    UiPlaySound(path, false);
}

// The card's picture file in a one-layer material; a missing file leaves the layer empty.
HGrMaterial PictureMaterial(uint32_t fileId) {
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, fileId);
    HGrTexture texture = GrTextureCreateFromFile(path, 0x40);
    const uint32_t op = 0, flags = 0x180;
    HGrMaterial material = GrMaterialCreate(1, &texture, &op, &flags, nullptr, nullptr, 0x100, 0);
    HandleCloseOptional(texture);
    return material;
}

class CCharCreateChoice : public UiCtlInstance {
public:
    void OnFrameCreate(uintptr_t) override {
        uint32_t frame = ThisFrame();
        uint32_t back = FrameCreate(frame, STYLE_BACK, UI_CHAR_CREATE_CHOICE_CHILD_BACK, UiCtlBtnProc, 0, u"Back");
        CtlBtnSetCodedText(back, TextBuildCoded(TEXT_BACK));
        uint32_t next = FrameCreate(frame, STYLE_NEXT, UI_CHAR_CREATE_CHOICE_CHILD_NEXT, UiCtlBtnProc, 0, u"Next");
        CtlBtnSetCodedText(next, TextBuildCoded(TEXT_NEXT));
        FrameCreate(frame, STYLE_TITLE, UI_CHAR_CREATE_CHOICE_CHILD_TITLE, CtlTextProc,
                    (uintptr_t)TextBuildCoded(TEXT_TITLE), u"Title");
        uint32_t cards = FrameCreate(frame, STYLE_CARDS, UI_CHAR_CREATE_CHOICE_CHILD_CARDS, UiCardSelectProc,
                                     (uintptr_t)&CARD_PARAMS, nullptr);
        for (uint32_t i = 0; i < sizeof(CARDS) / sizeof(CARDS[0]); ++i) {
            HGrMaterial material = PictureMaterial(CARDS[i].pictureFileId);
            UiCardSelectAddMsg add = {1, (uintptr_t)material, 0, 0, 1.0f, 1.0f};
            FrameSendMessage(cards, UI_CARD_SELECT_MSG_ADD, (uintptr_t)&add, 0);
            HandleCloseOptional(material);  // the selector keeps its own reference
            std::u16string caption = TextBuildCoded(CARDS[i].captionTextId);
            UiCardSelectCaptionMsg text = {i, 0, caption.c_str()};
            FrameSendMessage(cards, UI_CARD_SELECT_MSG_SET_CAPTION, (uintptr_t)&text, 0);
        }
        FrameSendMessage(cards, UI_CARD_SELECT_MSG_SELECT, 0, 0);
        FrameSetForm(frame, u"CharCreate-PvpPvm");
        FrameGamepadActivate(frame);
    }

    // The banner across the top of the panel.
    void OnFrameInitData(uintptr_t wparam) override {
        UiArtAddImage(ThisFrame(), ((const FrameBuildContentMsg*)wparam)->width, 0);
    }

    void OnFrameChildNotify(uintptr_t wparam) override {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        switch (n.childCode) {
            case UI_CHAR_CREATE_CHOICE_CHILD_CARDS:
                // Only an activating press chooses; a plain selection only moves the choice.
                if (n.code == UI_CARD_SELECT_NOTIFY_SELECT && n.data && ((const UiCardSelectNotifyData*)n.data)->flag)
                    Confirm();
                break;
            case UI_CHAR_CREATE_CHOICE_CHILD_BACK:
                if (n.code != FRAME_NOTIFY_EX || !FrameIsEnabled(ThisFrame()))
                    break;
                // Disabled at once: a second click before the parent destroys the panel does nothing.
                FrameEnable(ThisFrame(), false);
                FrameNotify(ThisFrame(), UI_CHAR_CREATE_CHOICE_NOTIFY_BACK, 0, 0);
                PlayButtonSound();
                break;
            case UI_CHAR_CREATE_CHOICE_CHILD_NEXT:
                if (n.code != FRAME_NOTIFY_EX || !FrameIsEnabled(ThisFrame()))
                    break;
                Confirm();
                PlayButtonSound();
                break;
            default: break;
        }
    }

    void OnFrameShow(uintptr_t wparam) override {
        if (wparam)
            FrameSendMessage(FrameGetChild(ThisFrame(), UI_CHAR_CREATE_CHOICE_CHILD_CARDS), UI_CARD_SELECT_MSG_RESTART,
                             0, 0);
    }

private:
    void Confirm() {
        int32_t index = -1;
        FrameSendMessage(FrameGetChild(ThisFrame(), UI_CHAR_CREATE_CHOICE_CHILD_CARDS), UI_CARD_SELECT_MSG_GET_SELECTED,
                         (uintptr_t)&index, 0);
        FrameNotify(ThisFrame(), UI_CHAR_CREATE_CHOICE_NOTIFY_CHOSEN, (uintptr_t)index, 0);
    }
};

}  // namespace

uint32_t UiCharCreateChoiceProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstanceProc<CCharCreateChoice>(hdr, wparam, lparam);
}
