#include "Client/Ui/Account/ActWizard.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Friend/FriendTable.h"
#include "Client/Param/Param.h"
#include "Client/Ui/Controls/UiCtlArt.h"
#include "Client/Ui/Controls/UiCtlBtn.h"
#include "Client/Ui/Controls/UiCtlChrome.h"
#include "Client/Ui/Controls/UiCtlFrame.h"
#include "Client/Ui/Dialog/DlgNetCancel.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Text/Text.h"
#include "Net/Cli/GcApi.h"

#include <string.h>

namespace {

constexpr uint32_t BACKDROP_TEXOP = 7;
constexpr uint32_t BACKDROP_MATERIAL_FLAGS = 410;
constexpr uint32_t BACKDROP_LAYER = 0;
// The two tints of the band: a warm and a cold shade of the art.
constexpr uint32_t BACKDROP_TINT_1 = 0xFFE0C890;
constexpr uint32_t BACKDROP_TINT_2 = 0xFF90B0E0;
constexpr Coord2u BACKDROP_ART_SIZE = {128, 128};

uint32_t MakeChild(uint32_t frameId, const ActWizardRow& row) {
    uintptr_t param = row.proc == CtlTextProc && row.caption ? (uintptr_t)TextBuildCoded(row.caption) : 0;
    uint32_t child = FrameCreate(frameId, row.style, row.code, row.proc, param, row.name);
    if (row.proc == UiCtlBtnProc && row.caption)
        CtlBtnSetCodedText(child, TextBuildCoded(row.caption));
    if (row.flags & ACT_WIZARD_CHROME)
        FrameSubclass(child, UiCtlDlgProc, 0);
    return child;
}

}  // namespace

void ActWizardRefresh(uint32_t frameId, const UiInterfaceState* state, const ActWizardRow* rows, unsigned count) {
    uint32_t current = UiInterfaceStateGet(state);
    ASSERT_MSG(UiInterfaceStateIsValid(state, current), "m_state.ValidateState(state)");
    bool hasNext = UiInterfaceStateGetReturn(state) != -1;
    bool hasBack = UiInterfaceStateGetParent(state) != -1;
    for (unsigned i = 0; i < count; ++i) {
        const ActWizardRow& row = rows[i];
        uint32_t child = FrameGetChild(frameId, row.code);
        bool shown = (row.states >> current) & 1;
        if (shown && (row.flags & ACT_WIZARD_NEEDS_BACK) && !hasBack)
            shown = false;
        if (!shown) {
            if (child)
                FrameShow(child, false);
            continue;
        }
        if (!child)
            child = MakeChild(frameId, row);
        FrameSetLayer(child, row.layer);
        FrameShow(child, true);
        if ((row.flags & ACT_WIZARD_FOCUS) && !FrameIsAncestor(child, FrameGetFocus()))
            FrameSetFocus(child);
        if (row.flags & ACT_WIZARD_ENABLE_BY_NEXT)
            FrameEnable(child, hasNext);
    }
}

void ActWizardEnableChildren(uint32_t frameId, uint32_t count, bool enable) {
    for (uint32_t code = 0; code < count; ++code)
        if (uint32_t child = FrameGetChild(frameId, code))
            FrameEnable(child, enable);
}

void ActWizardClose(uint32_t frameId) {
    FrameEnable(frameId, false);
    FrameFade(frameId, ACT_WIZARD_FADE_SECONDS, 1, 0, FRAME_FADE_DESTROY);
    FrameNotify(frameId, ACT_WIZARD_NOTIFY_CLOSED, 0, 0);
}

uint32_t ActResultWord(const void* data, uint32_t bytes) {
    uint32_t word = 10;  // a bad reply
    if (data && bytes >= sizeof(word))
        memcpy(&word, data, sizeof(word));
    return word;
}

void ActLoginStart(uint32_t frameId, uint32_t waitChild, const char16_t* account, const char16_t* password) {
    DlgNetCancelCreate(frameId, 0, waitChild);
    FrameRegisterMessage(frameId, FRAME_MSG_POSTED);
    // The friends of an earlier account never show for this one: the server sends the list anew.
    FriendTableClear();
    const char16_t* character = ParamGetString(PARAM_CHARACTER);
    NetGameClientLogin(account, password, character[0] ? character : nullptr);
}

void ActLoginTakeRecord(uint32_t frameId, uint32_t waitChild, const void* data, uint32_t bytes, uint8_t* record,
                        uint32_t recordBytes) {
    if (uint32_t wait = FrameGetChild(frameId, waitChild); wait && !FrameIsDestroying(wait))
        FrameDestroy(wait);
    FrameUnregisterMessage(frameId, FRAME_MSG_POSTED);
    memset(record, 0, recordBytes);
    if (data)
        memcpy(record, data, bytes < recordBytes ? bytes : recordBytes);
}

uint32_t ActBackdropProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_CLASS_CREATE)
        return 0;
    if (hdr.msgId == FRAME_MSG_BUILD_CONTENT) {
        const FrameBuildContentMsg& msg = *(const FrameBuildContentMsg*)wparam;
        const uint32_t param = hdr.flags & ~CLASS_FLAG_DISPATCHABLE;
        if (msg.layers & (1u << BACKDROP_LAYER)) {
            // Never below the frame's own bottom: a short page gets a short band.
            float top = msg.clientRect[3], bottom = top - ACT_BACKDROP_HEIGHT;
            if (bottom < msg.clientRect[1])
                bottom = msg.clientRect[1];
            float rect[4] = {msg.clientRect[0] + ACT_BACKDROP_INSET, bottom, msg.clientRect[2], top};
            char16_t path[FILE_ID_MAX_PATH];
            UiCtlArtPath(param & 1 ? ACT_BACKDROP_ART_ALT : ACT_BACKDROP_ART, path);
            uint32_t tint = param & 4 ? BACKDROP_TINT_1 : param & 8 ? BACKDROP_TINT_2 : 0;
            HGrModel model = nullptr;
            FrameSetContentArt(hdr.frameId, rect, path, BACKDROP_ART_SIZE, {0, 0}, BACKDROP_ART_SIZE, BACKDROP_TEXOP,
                               BACKDROP_MATERIAL_FLAGS, BACKDROP_LAYER, tint ? &model : nullptr);
            if (model) {
                GrModelSetColor(model, tint);
                HandleClose(model);
            }
        }
    }
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t ActText(uint32_t parentId, uint32_t style, uint32_t code, uint32_t textId, const char16_t* name,
                 int32_t textStyle) {
    uint32_t text = FrameCreate(parentId, style, code, CtlTextProc, (uintptr_t)TextBuildCoded(textId), name);
    if (textStyle >= 0)
        FrameSetTextStyle(text, textStyle);
    return text;
}

uint32_t ActButton(uint32_t parentId, uint32_t style, uint32_t code, uint32_t textId, const char16_t* name) {
    uint32_t button = FrameCreate(parentId, style, code, UiCtlBtnProc, 0, name);
    CtlBtnSetCodedText(button, TextBuildCoded(textId));
    return button;
}

uint32_t ActBorder(uint32_t parentId, uint32_t code, const char16_t* name) {
    uint32_t border = FrameCreate(parentId, 0, code, FrameDefProc, 0, name);
    FrameSubclass(border, UiCtlPanelProc, UI_CTL_PANEL_FRAMED);
    FrameSetMouseFlags(border, 0, FRAME_MOUSE_FLAGS_ALL);
    FrameSetLayer(border, -1);
    return border;
}

void ActStackLayout(uint32_t frameId, float width, float height, const ActStackItem* items, unsigned count) {
    float gap = FrameGetFontHeight(frameId) / 2, top = height;
    for (unsigned i = 0; i < count; ++i) {
        uint32_t child = FrameGetChild(frameId, items[i].code);
        if (!child)
            continue;
        Vec2 size = FrameMeasure(child, {width, 0});
        float w = items[i].ownSize ? size.x : width;
        FrameSetRectEx(child, {(width - w) / 2, top - size.y}, {w, size.y},
                       FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
        top -= size.y + gap;
    }
}
