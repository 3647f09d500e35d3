#include "Client/Ui/Controls/UiCtlSmall.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Handle.h"
#include "Client/Ui/Controls/UiCtlEditBox.h"
#include "Client/Ui/UiArt.h"
#include "Engine/Controls/CtlImg.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrImgList.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Gr/Img/ImgFmt.h"

#include <algorithm>

namespace {

// ---- Bullet

constexpr float BULLET_SIZE = 10;
HFrameImageList s_bulletImageList;
unsigned s_bullets;

// ---- Shy text and hover-lit box

constexpr float SHY_FADE_OUT = 0.2f;
constexpr float SHY_FADE_IN = 0.6f;
constexpr float HOVER_FADE = 0.2f;

struct ShyText {
    uint32_t frameId;
    int32_t watched = -1;
};

// Whether the watched child of the shy text's parent holds the frame.
bool WatchedHolds(const ShyText& shy, int32_t code, uint32_t frame) {
    if (code < 0 || !frame)
        return false;
    uint32_t parent = FrameGetParent(shy.frameId);
    ASSERT_MSG(parent, "parentFrameId");
    uint32_t child = FrameGetChild(parent, (uint32_t)code);
    return child && FrameIsAncestor(child, frame);
}

void ShyFade(uint32_t frame, bool arrived) {
    if (arrived)
        FrameFade(frame, SHY_FADE_OUT, 1.0f, UI_CTL_TEXT_SHY_FADED, 0);
    else
        FrameFade(frame, SHY_FADE_IN, UI_CTL_TEXT_SHY_FADED, 1.0f, 0);
}

class CHoverBox : public CCtlInstance {
public:
    void OnCreate(uintptr_t) {
        FrameSetOpacity(ThisFrame(), UI_CTL_HOVER_BOX_DIM);
        FrameRegisterMessage(ThisFrame(), FRAME_MSG_HOVER_CHANGED);
    }
    bool OnMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
        if (hdr.msgId != FRAME_MSG_HOVER_CHANGED)
            return false;
        const FrameHoverChangedMsg& msg = *(const FrameHoverChangedMsg*)wparam;
        bool was = msg.oldFrameId && FrameIsAncestor(ThisFrame(), msg.oldFrameId);
        bool is = msg.newFrameId && FrameIsAncestor(ThisFrame(), msg.newFrameId);
        if (is && !was)
            FrameFade(ThisFrame(), HOVER_FADE, UI_CTL_HOVER_BOX_DIM, 1.0f, 0);
        else if (was && !is)
            FrameFade(ThisFrame(), HOVER_FADE, 1.0f, UI_CTL_HOVER_BOX_DIM, 0);
        return false;
    }
};

// ---- Labelled edit

class CLabelEdit : public CCtlInstance {
public:
    void OnCreate(uintptr_t createParam) {
        const UiCtlLabelEditParam* param = (const UiCtlLabelEditParam*)createParam;
        uint32_t frame = ThisFrame();
        FrameCreate(frame, (param ? param->editStyle : 0) | 0x300, UI_CTL_LABEL_EDIT_CHILD_EDIT, UiCtlEditBoxProc, 0,
                    nullptr);
        uint32_t label = FrameCreate(frame, 0x300, UI_CTL_LABEL_EDIT_CHILD_LABEL, CtlTextMlProc, 0, nullptr);
        if (param && param->label)
            FrameSendMessage(label, CTL_TEXT_ML_MSG_SET_CODED_TEXT, (uintptr_t)param->label, 0);
        FrameSetMouseFlags(label, 0, FRAME_MOUSE_FLAGS_ALL);
    }

    bool OnMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam, uint32_t* result) {
        uint32_t edit = FrameGetChild(ThisFrame(), UI_CTL_LABEL_EDIT_CHILD_EDIT);
        uint32_t label = FrameGetChild(ThisFrame(), UI_CTL_LABEL_EDIT_CHILD_LABEL);
        switch (hdr.msgId) {
        case FRAME_MSG_ENABLE:
            FrameEnable(edit, wparam != 0);
            return false;
        case FRAME_MSG_LAYOUT: {
            const FrameLayoutMsg& msg = *(const FrameLayoutMsg*)wparam;
            Vec2 labelSize = FrameMeasure(label, {0, 0});
            Vec2 editSize = FrameMeasure(edit, {0, 0});
            float height = std::max(labelSize.y, editSize.y);
            FrameBox box = {0, 0, msg.clientWidth, msg.clientHeight};
            // The label sits at the left, level with the edit box's middle.
            FrameSetRectEx(label, {0, (height - labelSize.y) / 2}, labelSize, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
            float x = labelSize.x + 4;
            FrameSetRectEx(edit, {x, 0}, {std::max(0.0f, box.x1 - x), height}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
            *result = 0;
            return true;
        }
        case FRAME_MSG_MEASURE: {
            const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
            float height = std::max(FrameMeasure(label, {0, 0}).y, FrameMeasure(edit, {0, 0}).y);
            *msg.size = {msg.width, height};
            *result = 0;
            return true;
        }
        case UI_CTL_LABEL_EDIT_MSG_LABEL_SIZE:
            *(Vec2*)lparam = FrameMeasure(label, {0, 0});
            *result = 0;
            return true;
        case UI_CTL_LABEL_EDIT_MSG_LABEL:
            *result = FrameSendMessage(label, CTL_TEXT_ML_MSG_SET_TEXT_COLOR, wparam, lparam);
            return true;
        default:
            if (hdr.msgId >= FRAME_MSG_EX && hdr.msgId <= 96) {
                *result = FrameSendMessage(edit, hdr.msgId, wparam, lparam);
                return true;
            }
            return false;
        }
    }

    void OnChildNotify(const FrameNotification& n) {
        if (n.childCode == UI_CTL_LABEL_EDIT_CHILD_EDIT && n.code >= 7 && n.code <= 12)
            FrameNotify(ThisFrame(), n.code, n.data, n.param);
    }
};

}  // namespace

uint32_t UiCtlBulletProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        *((const FrameClassCreate*)wparam)->baseProc = CtlImageListProc;
        return 0;
    case FRAME_MSG_CREATE: {
        if (!s_bullets++)
            s_bulletImageList = FrameImageListLoad(GR_FORMAT_ARGB_8888, 0, 0, {13, 13}, {32, 16}, UiArtFile(UI_ART_FILE_BULLET), 2);
        uint32_t result = FrameDefProc(hdr, wparam, lparam);
        if (s_bulletImageList) {
            CtlImageListImage image = {s_bulletImageList, 0};
            FrameSendMessage(hdr.frameId, CTL_IMAGE_LIST_MSG_SET_IMAGE, (uintptr_t)&image, 0);
        }
        return result;
    }
    case FRAME_MSG_DESTROY:
        if (!--s_bullets) {
            HandleCloseOptional(s_bulletImageList);
            s_bulletImageList = nullptr;
        }
        break;
    case FRAME_MSG_GET_BORDERS:
        *(FrameBorders*)lparam = {0, 0, 2, 0};
        return 0;
    case FRAME_MSG_MEASURE:
        *((const FrameMeasureMsg*)wparam)->size = {BULLET_SIZE, BULLET_SIZE};
        return 0;
    case UI_CTL_BULLET_MSG_SET:
        if (s_bulletImageList)
            FrameSendMessage(hdr.frameId, CTL_IMAGE_LIST_MSG_SET_INDEX, wparam ? 0 : 1, 0);
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t UiCtlTextShyProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        *((const FrameClassCreate*)wparam)->baseProc = CtlTextProc;
        return 0;
    case FRAME_MSG_CREATE:
        *hdr.param = (uintptr_t) new ShyText{hdr.frameId};
        FrameRegisterMessage(hdr.frameId, FRAME_MSG_HOVER_CHANGED);
        break;
    case FRAME_MSG_DESTROY:
        delete (ShyText*)*hdr.param;
        *hdr.param = 0;
        break;
    case FRAME_MSG_HOVER_CHANGED: {
        const ShyText& shy = *(const ShyText*)*hdr.param;
        const FrameHoverChangedMsg& msg = *(const FrameHoverChangedMsg*)wparam;
        bool was = WatchedHolds(shy, shy.watched, msg.oldFrameId);
        bool is = WatchedHolds(shy, shy.watched, msg.newFrameId);
        if (was != is)
            ShyFade(hdr.frameId, is);
        break;
    }
    case UI_CTL_TEXT_SHY_MSG_WATCH: {
        ShyText& shy = *(ShyText*)*hdr.param;
        int32_t code = (int32_t)wparam;
        if (code != shy.watched) {
            uint32_t under = FrameGetUnderMouse();
            bool was = WatchedHolds(shy, shy.watched, under);
            bool is = WatchedHolds(shy, code, under);
            if (was != is)
                ShyFade(hdr.frameId, is);
            shy.watched = code;
        }
        return 0;
    }
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

void UiCtlImageFitRect(uint32_t mode, const Vec2& imageSize, const Vec2& frameSize, float rect[4]) {
    Vec2 size = imageSize;
    if (mode == UI_CTL_IMAGE_FIT_STRETCH || imageSize.x <= 0 || imageSize.y <= 0) {
        size = frameSize;
    } else if (mode == UI_CTL_IMAGE_FIT_ENLARGE) {
        float ratio = std::max(frameSize.x / imageSize.x, frameSize.y / imageSize.y);
        if (ratio > 1)
            size = {imageSize.x * ratio, imageSize.y * ratio};
    } else if (mode == UI_CTL_IMAGE_FIT_REDUCE) {
        float ratio = std::min(frameSize.x / imageSize.x, frameSize.y / imageSize.y);
        if (ratio < 1)
            size = {imageSize.x * ratio, imageSize.y * ratio};
    }
    rect[0] = (frameSize.x - size.x) / 2;
    rect[1] = (frameSize.y - size.y) / 2;
    rect[2] = rect[0] + size.x;
    rect[3] = rect[1] + size.y;
}

uint32_t UiCtlImageFitProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    constexpr uint32_t IMAGE_LAYER = 5;
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE: {
        const FrameClassCreate& create = *(const FrameClassCreate*)wparam;
        *create.baseProc = CtlImageListProc;
        return 0;
    }
    case FRAME_MSG_CREATE: {
        uint32_t mode = (uint32_t)(*(const uintptr_t*)wparam & 0xFF);
        *hdr.param = mode;
        // The engine's control gets no create param.
        uintptr_t none = 0;
        return FrameDefProc(hdr, (uintptr_t)&none, lparam);
    }
    case FRAME_MSG_BUILD_CONTENT: {
        uint32_t mode = hdr.param ? (uint32_t)*hdr.param : 0;
        if (!mode)
            break;
        const FrameBuildContentMsg& msg = *(const FrameBuildContentMsg*)wparam;
        if (!(msg.layers & (1u << IMAGE_LAYER)))
            return 0;
        HFrameImageList list = nullptr;
        int32_t index = -1;
        CtlImageListGetImage(hdr.frameId, &list, &index);
        if (list && index >= 0) {
            float rect[4];
            UiCtlImageFitRect(mode, FrameImageListGetDims(list), {msg.width, msg.height}, rect);
            FrameSetContentImage(hdr.frameId, rect, list, (uint32_t)index, IMAGE_LAYER, nullptr);
        }
        HandleCloseOptional(list);
        return 0;
    }
    case FRAME_MSG_MEASURE:
        if (hdr.param && *hdr.param) {
            const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
            *msg.size = {msg.width, msg.height};
            return 0;
        }
        break;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t UiCtlHoverBoxProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CHoverBox>(hdr, wparam, lparam);
}

uint32_t UiCtlLabelEditProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CLabelEdit>(hdr, wparam, lparam);
}
