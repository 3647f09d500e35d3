#include "Client/Ui/Controls/UiCtlEditBox.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Ime/Ime.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Client/Ui/Controls/UiCtlArt.h"
#include "Client/Ui/Controls/UiCtlBtn.h"
#include "Client/Ui/Controls/UiCtlFrame.h"
#include "Client/Ui/Controls/UiCtlList.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlEditAutoComplete.h"
#include "Engine/Controls/CtlEditObj.h"
#include "Engine/Controls/CtlIme.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Event/EvtOs.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrImgList.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrText.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrMatrix.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrStage.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Text/Text.h"

#include <utility>

namespace {

constexpr uint32_t TEXT_COLOR = 0xFFF0F0F0;
constexpr uint32_t CARET_COLOR = 0xFFF0F0F0;
constexpr uint32_t SELECTION_COLOR = 0x60A096DC;
constexpr uint32_t COLOR_MATERIAL_FLAGS = 0x20003e0;
// The caps-lock warning's text.
constexpr uint32_t CAPS_WARNING_TEXT = 42;
// The languages the indicator has no images for at all.
constexpr uint32_t IME_LANG_UNSHOWN = 5;
// Modes from 0x10000 up pick the traditional and simplified Chinese images from these.
constexpr uint32_t IME_INDICATOR_CHT_FIRST = 4;
constexpr uint32_t IME_INDICATOR_CHS_FIRST = 15;

HGrMaterial s_editCaretMaterial;
HGrMaterial s_editSelectionMaterial;
HFrameImageList s_imeIndicatorList;

bool ReadOnly(uint32_t frameId) {
    int32_t readOnly = 0;
    FrameSendMessage(frameId, CTL_EDIT_MSG_GET_READ_ONLY, 0, (uintptr_t)&readOnly);
    return readOnly != 0;
}

void RenderEditBox(uint32_t frameId, const FrameRenderContentMsg& msg) {
    switch (msg.element) {
    case CTL_EDIT_PASS_BACKGROUND: {
        const bool active = FrameGetFocus() == frameId && !ReadOnly(frameId);
        UiCtlArtGrid(frameId, msg.rect, active ? UI_CTL_EDIT_ART_FIELD_FOCUS : UI_CTL_EDIT_ART_FIELD, {32, 16},
                     msg.layer, msg.model);
        break;
    }
    case CTL_EDIT_PASS_CARET:
        if (s_editCaretMaterial)
            FrameSetContentTexture(frameId, msg.rect, s_editCaretMaterial, {1, 1}, {0, 0}, msg.layer, msg.model);
        break;
    case CTL_EDIT_PASS_HIGHLIGHT:
        if (s_editSelectionMaterial)
            FrameSetContentTexture(frameId, msg.rect, s_editSelectionMaterial, {1, 1}, {0, 0}, msg.layer, msg.model);
        break;
    case CTL_EDIT_PASS_IME_INDICATOR: {
        uint32_t status[2];
        EvtOsGetImeStatus(status);
        uint32_t image;
        if (s_imeIndicatorList &&
            UiCtlEditBoxImeIndicator(ImeGetLanguage(), status[0], FrameGetFocus() == frameId, &image))
            FrameSetContentImage(frameId, msg.rect, s_imeIndicatorList, image, msg.layer, msg.model);
        break;
    }
    default:
        break;
    }
}

// The push-button look with a label of its own and smaller borders.
uint32_t PageButton(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam, const char16_t* label) {
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        *((const FrameClassCreate*)wparam)->baseProc = UiCtlBtnPushProc;
        return 0;
    case FRAME_MSG_CREATE:
        CtlBtnSetText(hdr.frameId, label);
        break;
    case FRAME_MSG_GET_BORDERS: {
        FrameBorders& b = *(FrameBorders*)lparam;
        b = {4, 4, 4, 4};
        if (CtlBtnIsPushed(hdr.frameId))
            b = {6, 2, 2, 6};
        return 0;
    }
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

// A candidate or reading window in the panel look; the reading window without its background.
uint32_t ImeWindow(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam, FrameProc base) {
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        *((const FrameClassCreate*)wparam)->baseProc = base;
        return 0;
    case FRAME_MSG_CREATE:
        FrameSubclass(hdr.frameId, UiCtlPanelProc, UI_CTL_PANEL_KIND_4);
        break;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

}  // namespace

bool UiCtlEditBoxImeIndicator(uint32_t language, uint32_t mode, bool focused, uint32_t* image) {
    if (!focused || language == IME_LANG_NONE || language == IME_LANG_UNSHOWN)
        return false;
    uint32_t index;
    if (mode < 0x10000)
        index = mode ? language : 0;
    else if (language == IME_LANG_CHT)
        index = (mode >> 16) + IME_INDICATOR_CHT_FIRST;
    else if (language == IME_LANG_CHS)
        index = (mode >> 16) + IME_INDICATOR_CHS_FIRST;
    else
        return false;
    if (index >= UI_CTL_EDIT_IME_INDICATOR_IMAGES)
        return false;
    *image = index;
    return true;
}

uint32_t UiCtlEditBoxProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    const uint32_t frameId = hdr.frameId;
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        return 0;
    case FRAME_MSG_CLASS_REGISTER: {
        ASSERT(!s_editCaretMaterial);
        s_editCaretMaterial = GrBuildColorMaterialEx(CARET_COLOR, COLOR_MATERIAL_FLAGS, 0);
        s_editSelectionMaterial = GrBuildColorMaterialEx(SELECTION_COLOR, COLOR_MATERIAL_FLAGS, 0);
        s_imeIndicatorList =
            UiCtlArtImageList(UI_CTL_EDIT_ART_IME_INDICATOR, {17, 17}, {128, 128}, UI_CTL_EDIT_IME_INDICATOR_IMAGES);
        return 0;
    }
    case FRAME_MSG_CLASS_UNREGISTER:
        for (HGrMaterial* material : {&s_editCaretMaterial, &s_editSelectionMaterial}) {
            HandleCloseOptional(*material);
            *material = nullptr;
        }
        HandleCloseOptional(s_imeIndicatorList);
        s_imeIndicatorList = nullptr;
        return 0;
    case FRAME_MSG_RENDER_CONTENT: {
        const FrameRenderContentMsg& msg = *(const FrameRenderContentMsg*)wparam;
        switch (msg.element) {
        case CTL_EDIT_PASS_BACKGROUND:
        case CTL_EDIT_PASS_CARET:
        case CTL_EDIT_PASS_HIGHLIGHT:
        case CTL_EDIT_PASS_IME_INDICATOR:
            RenderEditBox(frameId, msg);
            return 0;
        default:
            break;
        }
        break;
    }
    case FRAME_MSG_GET_BORDERS:
        *(FrameBorders*)lparam = {6, 3, 6, 3};
        return 0;
    case FRAME_MSG_FOCUS:
        // The field's art follows the focus.
        FrameInvalidate(frameId);
        break;
    case CTL_EDIT_MSG_RENDER_TEXT:
        UiCtlRequestText(frameId, *(const TextLayoutRequest*)wparam,
                         FrameIsEnabled(frameId) ? TEXT_COLOR : UI_CTL_TEXT_DISABLED, FRAME_CONTENT_TEXT_LAYER);
        return 0;
    case CTL_EDIT_MSG_GET_CAPS_WARNING:
        *(CtlEditCapsWarning*)lparam = {TextBuildCoded(CAPS_WARNING_TEXT), UiCtlTipFrameProc};
        return 0;
    case CTL_EDIT_MSG_GET_CHILD_PROCS:
        ASSERT(lparam);
        if (lparam)
            *(CtlEditChildProcs*)lparam = {UiCtlImeCandidateProc, UiCtlImeReadingProc, UiCtlScrollProc};
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

namespace {

// Both edit looks are an engine edit control with the edit box look subclassed over it.
uint32_t EditLook(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam, FrameProc base) {
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        *((const FrameClassCreate*)wparam)->baseProc = base;
        return 0;
    case FRAME_MSG_CREATE:
        FrameSubclass(hdr.frameId, UiCtlEditBoxProc, 0);
        break;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

}  // namespace

uint32_t UiCtlEditProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return EditLook(hdr, wparam, lparam, CtlEditProc);
}

uint32_t UiCtlEditAutoCompleteProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == CTL_EDIT_AUTO_MSG_GET_METRICS) {
        *(CtlEditAutoMetrics*)lparam = {UiCtlTextSelProc, UiCtlCandidatePopupProc, 1.0f, -1.0f, 0, 0, 100.0f};
        return 0;
    }
    return EditLook(hdr, wparam, lparam, CtlEditAutoCompleteProc);
}

bool UiCtlCandidatePopupIsTurned(float popupCenterY, float parentCenterY) {
    return popupCenterY > parentCenterY;
}

namespace {

bool PopupTurned(uint32_t frameId) {
    const uint32_t parent = FrameGetParent(frameId);
    if (!parent)
        return false;
    const FrameBox popup = FrameGetFrameRect(frameId), below = FrameGetFrameRect(parent);
    return UiCtlCandidatePopupIsTurned((popup.y0 + popup.y1) / 2, (below.y0 + below.y1) / 2);
}

// Mirrors the models across the rect's horizontal centre line.
void TurnUpsideDown(HGrModel model, const float rect[4]) {
    GrMatrix mirror;
    GrMatrixSetRows(&mirror, {1, 0, 0, 0}, {0, -1, 0, rect[1] + rect[3]}, {0, 0, 1, 0});
    GrTransformLoadMatrix(GR_TRANSFORM_WORLD, mirror);
    GrModelSetTransform(model, 0);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
}

}  // namespace

uint32_t UiCtlCandidatePopupProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    const uint32_t frameId = hdr.frameId;
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        *((const FrameClassCreate*)wparam)->baseProc = UiCtlViewProc;
        return 0;
    case FRAME_MSG_RENDER_CONTENT: {
        const FrameRenderContentMsg& msg = *(const FrameRenderContentMsg*)wparam;
        if (msg.element != 0)
            break;
        HGrModel model = nullptr;
        UiCtlArtGrid(frameId, msg.rect, UI_CTL_EDIT_ART_CANDIDATE_POPUP, {32, 32}, msg.layer, &model);
        if (model && PopupTurned(frameId))
            TurnUpsideDown(model, msg.rect);
        if (msg.model)
            *msg.model = model;
        else
            HandleCloseOptional(model);
        return 0;
    }
    case FRAME_MSG_GET_BORDERS: {
        FrameBorders& b = *(FrameBorders*)lparam;
        b = {4, 4, 4, 2};
        if (PopupTurned(frameId))
            std::swap(b.bottom, b.top);
        return 0;
    }
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t UiCtlImeCandidateProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == CTL_IME_CAND_MSG_GET_METRICS) {
        ASSERT(lparam);
        if (lparam)
            *(CtlImeCandMetrics*)lparam = {UiCtlImeNextPageProc, UiCtlImePrevPageProc, UiCtlImeEntryProc,
                                           UiCtlScrollProc,      UiCtlImeTextProc,     2.0f,
                                           3.0f,                 6.0f,                 16.0f,
                                           60.0f,                24.0f};
        return 0;
    }
    return ImeWindow(hdr, wparam, lparam, CtlImeCandProc);
}

uint32_t UiCtlImeReadingProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    // The panel frames the strings; no background below it.
    if (hdr.msgId == FRAME_MSG_RENDER_CONTENT && ((const FrameRenderContentMsg*)wparam)->element == 0)
        return 0;
    return ImeWindow(hdr, wparam, lparam, CtlImeReadingProc);
}

uint32_t UiCtlImeNextPageProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return PageButton(hdr, wparam, lparam, u">");
}

uint32_t UiCtlImePrevPageProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return PageButton(hdr, wparam, lparam, u"<");
}

uint32_t UiCtlImeEntryProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        *((const FrameClassCreate*)wparam)->baseProc = UiCtlTextSelProc;
        return 0;
    case CTL_TEXT_SEL_MSG_RENDER_NUMBER: {
        // The candidate's number stands centred in its column.
        TextLayoutRequest request = *(const TextLayoutRequest*)wparam;
        request.layoutFlags |= FRAME_TEXT_CENTER;
        return FrameDefProc(hdr, (uintptr_t)&request, lparam);
    }
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t UiCtlImeTextProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        *((const FrameClassCreate*)wparam)->baseProc = CtlTextProc;
        return 0;
    case FRAME_MSG_CREATE:
        FrameSendMessage(hdr.frameId, CTL_TEXT_MSG_SET_EFFECTS, 17, 0);
        break;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}
