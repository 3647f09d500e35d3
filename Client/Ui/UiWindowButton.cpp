#include "Client/Ui/UiWindowButton.h"

#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrImgList.h"
#include "Engine/Gr/GrTexture.h"

// 21 by 21 faces, six of them: exit 1/0, restore 3/2, minimise 5/4.
constexpr uint32_t UI_WINDOW_BUTTON_CELL = 21;
constexpr uint32_t UI_WINDOW_BUTTON_IMAGES = 6;
constexpr uint32_t UI_WINDOW_BUTTON_KIND_MASK = 0x3000000;

static HFrameImageList s_images;
static unsigned s_buttons;

HFrameImageList IUiWindowButtonGetImages() {
    return s_images;
}

uint32_t UiWindowButtonImage(uint32_t style, bool hot) {
    uint32_t normal;
    switch (style & UI_WINDOW_BUTTON_KIND_MASK) {
    case UI_WINDOW_BUTTON_STYLE_MIN & UI_WINDOW_BUTTON_KIND_MASK:
        normal = 4;
        break;
    case UI_WINDOW_BUTTON_STYLE_RESTORE & UI_WINDOW_BUTTON_KIND_MASK:
        normal = 2;
        break;
    default:
        normal = 0;
        break;
    }
    return normal + (hot ? 1 : 0);
}

static void ShowFace(const FrameMsgHdr& hdr, bool hot) {
    if (s_images)
        CtlBtnSetImage(hdr.frameId, s_images, UiWindowButtonImage(hdr.style, hot));
}

uint32_t UiWindowButtonProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        *((const FrameClassCreate*)wparam)->baseProc = CtlBtnProc;
        return 0;
    case FRAME_MSG_CREATE: {
        uint32_t result = FrameDefProc(hdr, wparam, lparam);
        if (!s_buttons++) {
            char16_t path[FILE_ID_MAX_PATH];
            MakeArchiveFilePath(path, UI_WINDOW_BUTTON_ART);
            s_images = FrameImageListLoad(GR_FORMAT_ARGB_8888, 0, 0, {UI_WINDOW_BUTTON_CELL, UI_WINDOW_BUTTON_CELL},
                                          {128, 32}, path, UI_WINDOW_BUTTON_IMAGES);
        }
        ShowFace(hdr, false);
        return result;
    }
    case FRAME_MSG_DESTROY:
        if (!--s_buttons && s_images) {
            HandleClose(s_images);
            s_images = nullptr;
        }
        break;
    case FRAME_MSG_MOUSE_HOVER:
    case FRAME_MSG_MOUSE_DOWN:
        ShowFace(hdr, true);
        break;
    case FRAME_MSG_MOUSE_UP:
        ShowFace(hdr, false);
        break;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}
