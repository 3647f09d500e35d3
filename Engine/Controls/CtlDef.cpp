#include "Engine/Controls/CtlDef.h"

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Handle.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrModel.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTransform.h"

static constexpr uint32_t KEY_TAB = 22;

// One colour per content layer, ARGB; the two top layers only a faint shade.
static const uint32_t s_layerColor[] = {
    0xFF000000, 0xFF202020, 0xFF808080, 0xFFFFFFFF, 0xFF808080,
    0xFF808080, 0xFFFFFFFF, 0xFFFFFFFF, 0x20000000, 0x20000000,
};
static constexpr uint32_t LAYER_COLORS = sizeof(s_layerColor) / sizeof(s_layerColor[0]);
static_assert(LAYER_COLORS == FRAME_CONTENT_LAYERS);

static constexpr uint32_t LAYER_COLOR_MATERIAL_FLAGS = 0x20003e0;

// The tab-stop search.

static bool IsTabStop(uint32_t frameId) {
    return FrameHasClass(frameId, CtlDefProc) && FrameIsEnabledInTree(frameId) && FrameIsVisible(frameId) &&
           FrameTestStyles(frameId, CTL_STYLE_TAB_STOP);
}

namespace {

struct TabSearch {
    uint32_t start;
    uint32_t firstChild;   // FRAME_RELATION_FIRST_CHILD or _LAST_CHILD
    uint32_t nextSibling;  // FRAME_RELATION_NEXT_SIBLING or _PREV_SIBLING
};

}  // namespace

// The root's children's subtrees in order, then the root itself. True when the search is
// over: a tab stop took the focus, or the walk came back to the start frame.
static bool SearchSubtree(const TabSearch& search, uint32_t root) {
    for (uint32_t child = FrameGetRelative(root, search.firstChild, 0); child;
         child = FrameGetRelative(root, search.nextSibling, child)) {
        if (child == search.start)
            return true;
        if (SearchSubtree(search, child))
            return true;
    }
    if (!IsTabStop(root))
        return false;
    FrameSetFocus(root);
    return true;
}

void CtlFocusNextTabStop(uint32_t frameId, uint32_t flags) {
    ASSERT(frameId);
    const bool backward = (flags & CTL_TAB_BACKWARD) != 0;
    const TabSearch search = {frameId, backward ? FRAME_RELATION_LAST_CHILD : FRAME_RELATION_FIRST_CHILD,
                              backward ? FRAME_RELATION_PREV_SIBLING : FRAME_RELATION_NEXT_SIBLING};
    if (!(flags & CTL_TAB_SKIP_SUBTREE) && SearchSubtree(search, frameId))
        return;
    uint32_t current = frameId;
    for (;;) {
        uint32_t parent = FrameGetParent(current);
        if (!parent)
            return;  // the root, without a dialog on the way
        uint32_t next = FrameGetRelative(parent, search.nextSibling, current);
        if (!next) {
            if (!FrameHasClass(parent, CtlDefDlgProc)) {
                current = parent;
                continue;
            }
            // Round to the dialog's other end.
            next = FrameGetRelative(parent, search.firstChild, 0);
            CTL_CHECK(next, "frameId");
        }
        if (next == frameId)
            return;
        if (SearchSubtree(search, next))
            return;
        current = next;
    }
}

static void FocusFirstTabStop(uint32_t dialogId) {
    if (uint32_t first = FrameGetRelative(dialogId, FRAME_RELATION_FIRST_CHILD, 0))
        CtlFocusNextTabStop(first, 0);
}

static uint32_t FindDialog(uint32_t frameId) {
    for (uint32_t id = FrameGetParent(frameId); id; id = FrameGetParent(id)) {
        if (FrameHasClass(id, CtlDefDlgProc))
            return id;
    }
    return 0;
}

// The dialog's subtree down to its popups takes the dialog's enabled state; a popup (a
// drop list's open list) and everything below it keep their own.
static void EnableChildren(uint32_t frameId, bool enable) {
    // Taken first: an enable handler may create or destroy frames.
    TArray<uint32_t> children;
    for (uint32_t child = FrameGetRelative(frameId, FRAME_RELATION_FIRST_CHILD, 0); child;
         child = FrameGetRelative(frameId, FRAME_RELATION_NEXT_SIBLING, child))
        children.Add(child);
    for (unsigned i = 0; i < children.Count(); ++i) {
        const uint32_t child = children[i];
        if (!FrameIsValid(child) || FrameTestStyles(child, FRAME_STYLE_POPUP))
            continue;
        FrameEnable(child, enable);
        if (FrameIsValid(child))
            EnableChildren(child, enable);
    }
}

uint32_t CtlDefProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    const uint32_t frameId = hdr.frameId;
    switch (hdr.msgId) {
    case FRAME_MSG_RENDER_CONTENT:
        // A control draws its own background, if any.
        if (((const FrameRenderContentMsg*)wparam)->element == 0)
            return 0;
        break;
    case FRAME_MSG_CLASS_CREATE:
        *((const FrameClassCreate*)wparam)->baseProc = FrameLayerColorProc;
        return 0;
    case FRAME_MSG_CREATE:
        ASSERT(FrameHasClass(frameId, CtlDefProc));
        break;
    case FRAME_MSG_KEY_DOWN: {
        const FrameKeyDownMsg* key = (const FrameKeyDownMsg*)wparam;
        if (key->key == KEY_TAB && FindDialog(frameId)) {
            if (key->modifiers == 0)
                CtlFocusNextTabStop(frameId, CTL_TAB_SKIP_SUBTREE);
            else if (key->modifiers == FRAME_MODIFIER_SHIFT)
                CtlFocusNextTabStop(frameId, CTL_TAB_SKIP_SUBTREE | CTL_TAB_BACKWARD);
        }
        break;
    }
    case FRAME_MSG_MOUSE_DOWN:
        if (((const FrameMouseMsg*)wparam)->button == 0 && (hdr.style & CTL_STYLE_TAB_STOP))
            FrameSetFocus(frameId);
        break;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t CtlDefDlgProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    const uint32_t frameId = hdr.frameId;
    switch (hdr.msgId) {
    case FRAME_MSG_ACTIVATE:
        if (wparam != 1)
            break;
        [[fallthrough]];
    case FRAME_MSG_MOUSE_DOWN:
        if (!FrameIsAncestor(frameId, FrameGetFocus()))
            FocusFirstTabStop(frameId);
        break;
    case FRAME_MSG_CREATE:
        ASSERT(FrameHasClass(frameId, CtlDefDlgProc));
        break;
    case FRAME_MSG_ENABLE:
        EnableChildren(frameId, wparam != 0);
        break;
    case FRAME_MSG_FOCUS:
        // A dialog hands its focus on to its first tab stop and never keeps it itself.
        if (wparam == 1) {
            FocusFirstTabStop(frameId);
            if (FrameGetFocus() == frameId)
                FrameSetFocus(0);
        }
        break;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

void CtlSetContentColor(uint32_t frameId, const float rect[4], uint32_t color, uint32_t layer, HGrModel* model) {
    HGrMaterial material = GrBuildColorMaterialEx(color, LAYER_COLOR_MATERIAL_FLAGS, 0);
    FrameSetContentTexture(frameId, rect, material, {1, 1}, {0, 0}, layer, model);
    HandleCloseOptional(material);
}

uint32_t FrameLayerColorProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId != FRAME_MSG_RENDER_CONTENT)
        return FrameDefProc(hdr, wparam, lparam);
    const FrameRenderContentMsg& add = *(const FrameRenderContentMsg*)wparam;
    CTL_CHECK(add.layer < LAYER_COLORS, "add.layer < arrsize(s_layerColor)");
    CTL_CHECK(add.layer < FRAME_CONTENT_LAYERS, "layer < FRAME_CONTENT_LAYERS");
    const uint32_t frameId = hdr.frameId;
    ASSERT(frameId);
    HGrMaterial material = GrBuildColorMaterialEx(s_layerColor[add.layer], LAYER_COLOR_MATERIAL_FLAGS, 0);
    float rect[4];
    FrameRoundRectToPixel(add.rect, rect);
    HGrModel model = FrameBuildQuad(rect, {0, 0}, {1, 1}, material);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrModelSetTransform(model, 0);
    FrameSetContentModels(frameId, 1, &model, add.layer);
    // The layer holds its own reference; the caller that asked for the model gets ours.
    if (add.model)
        *add.model = model;
    else
        HandleClose(model);
    HandleCloseOptional(material);
    return 0;
}
