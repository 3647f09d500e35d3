#pragma once
// The item image: an image control showing an item's icon from the icon cache, or nothing.
// Create record: four words {state, 0, item, content type}.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

struct GmCtlItemImageContent {
    uint32_t kind, item, type;
};

enum : uint32_t {
    GM_CTL_ITEM_IMAGE_MSG_GET_ITEM = 85,     // answers the item shown, 0 none
    GM_CTL_ITEM_IMAGE_MSG_SET_CONTENT = 90,  // wp: const GmCtlItemImageContent*
    GM_CTL_ITEM_IMAGE_MSG_REDRAW = 91,       // the icon is fetched again (it is drawn differently now)
};

uint32_t GmCtlItemImageProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
