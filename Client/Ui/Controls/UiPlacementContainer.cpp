#include "Client/Ui/Controls/UiPlacementContainer.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Ui/UiServices.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"

// The item frames fill their own size from the container's measuring and are placed by it.
constexpr uint32_t ITEM_STYLE = 0x300;

static void Arrange(uint32_t frameId, uint32_t flags, float width, float height) {
    for (uint32_t child = FrameGetRelative(frameId, FRAME_RELATION_FIRST_CHILD, 0); child;
         child = FrameGetRelative(frameId, FRAME_RELATION_NEXT_SIBLING, child)) {
        Vec2 size = FrameMeasure(child, {width, height});
        float x = (flags & UI_ANCHOR_LEFT) ? 0 : (flags & UI_ANCHOR_RIGHT) ? width - size.x : (width - size.x) * 0.5f;
        float y = (flags & UI_ANCHOR_BOTTOM) ? 0 : (flags & UI_ANCHOR_TOP) ? height - size.y : (height - size.y) * 0.5f;
        FrameSetRect(child, {x, y}, size);
    }
}

uint32_t UiPlacementContainerProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CREATE:
        FrameSetMouseFlags(hdr.frameId, 0, FRAME_MOUSE_FLAGS_ALL);
        break;
    case FRAME_MSG_RECT_CHANGED: {
        const FrameRectChangedMsg& msg = *(const FrameRectChangedMsg*)wparam;
        uint32_t flags = UiPlacementAnchor(msg.position, msg.size, msg.parentClientSize, false);
        if (flags != *hdr.param) {
            *hdr.param = flags;
            FrameInvalidateLayout(hdr.frameId);
        }
        break;
    }
    case FRAME_MSG_LAYOUT: {
        const FrameLayoutMsg& msg = *(const FrameLayoutMsg*)wparam;
        Arrange(hdr.frameId, (uint32_t)*hdr.param, msg.clientWidth, msg.clientHeight);
        return 0;
    }
    case FRAME_MSG_MEASURE: {
        const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
        *msg.size = {msg.width, msg.height};
        return 0;
    }
    case UI_PLACEMENT_MSG_ADD_ITEM: {
        const UiPlacementItem* item = (const UiPlacementItem*)wparam;
        ASSERT(item);
        uint32_t frame = FrameCreate(hdr.frameId, item->style | ITEM_STYLE, item->childCode, item->proc,
                                     item->createParam, nullptr);
        if (lparam)
            *(uint32_t*)lparam = frame;
        return frame;
    }
    case UI_PLACEMENT_MSG_REMOVE_ITEM: {
        uint32_t frame = FrameGetChild(hdr.frameId, (uint32_t)wparam);
        ASSERT_MSG(frame, "itemFrame");
        FrameDestroy(frame);
        return 0;
    }
    case UI_PLACEMENT_MSG_GET_ITEM:
        return FrameGetChild(hdr.frameId, (uint32_t)wparam);
    case UI_PLACEMENT_MSG_GET_FLAGS:
        // The alignment, for the windows that place items of their own alike.
        return (uint32_t)*hdr.param;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t UiPlacementContainerAddItem(uint32_t container, uint32_t style, uint32_t childCode, FrameProc proc,
                                     uintptr_t createParam) {
    UiPlacementItem item = {style, childCode, proc, createParam};
    uint32_t frame = 0;
    FrameSendMessage(container, UI_PLACEMENT_MSG_ADD_ITEM, (uintptr_t)&item, (uintptr_t)&frame);
    return frame;
}

void UiPlacementContainerRemoveItem(uint32_t container, uint32_t childCode) {
    FrameSendMessage(container, UI_PLACEMENT_MSG_REMOVE_ITEM, childCode, 0);
}

uint32_t UiPlacementContainerGetItem(uint32_t container, uint32_t childCode) {
    return FrameSendMessage(container, UI_PLACEMENT_MSG_GET_ITEM, childCode, 0);
}

uint32_t UiPlacementContainerGetFlags(uint32_t container) {
    return FrameSendMessage(container, UI_PLACEMENT_MSG_GET_FLAGS, 0, 0);
}
