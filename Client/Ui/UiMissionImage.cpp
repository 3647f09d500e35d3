#include "Client/Ui/UiMissionImage.h"

#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Log.h"
#include "Client/Const/Tool/ConstMission.h"
#include "Client/Download/DnApi.h"
#include "Client/Ui/Controls/UiCtlArt.h"
#include "Client/Ui/Controls/UiCtlFrame.h"
#include "Client/Ui/Controls/UiCtlInstance.h"
#include "Engine/Controls/CtlImg.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrStage.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Engine/Text/Text.h"

#include <algorithm>

namespace {

constexpr uint32_t CAPTION_STYLE = 0xA4080;
constexpr uint32_t CAPTION_COLOR = 0xFFE6E6E6;
constexpr uint32_t CAPTION_TEXT = 691;
constexpr uint32_t MATERIAL_FLAGS = 0x20003E0;
constexpr uint32_t LAYER_FLAGS = 0x192;
constexpr float IMAGE_SIZE = 256;

class CUiMissionImage : public UiCtlInstance {
public:
    static bool OnControlMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t* result) {
        if (hdr.msgId != UI_MISSION_IMAGE_MSG_SET_MISSION)
            return false;
        Show(hdr.frameId, (uint32_t)wparam);
        *result = 0;
        return true;
    }

    static void Show(uint32_t frame, uint32_t mission) {
        HGrMaterial material = UiMissionImageMaterial(UiMissionImageFileId(mission));
        if (!material)
            return;
        CtlImgTexture img = {material, {1, 1}, {0, 0}, {IMAGE_SIZE, IMAGE_SIZE}};
        FrameSendMessage(FrameGetChild(frame, UI_MISSION_IMAGE_CHILD_IMAGE), CTL_IMG_MSG_SET_TEXTURE, (uintptr_t)&img,
                         0);
        HandleClose(material);
    }

    void OnFrameCreate(uintptr_t wparam) override {
        uint32_t style = FrameTestStyles(ThisFrame(), ~0u);
        uint32_t image = FrameCreate(ThisFrame(), FRAME_STYLE_FILL, UI_MISSION_IMAGE_CHILD_IMAGE, CtlImgProc, 0, nullptr);
        FrameSetLayer(image, 1);
        if (!(style & UI_MISSION_IMAGE_STYLE_NO_PANEL))
            FrameSubclass(image, UiCtlPanelProc, 0);
        if (!(style & UI_MISSION_IMAGE_STYLE_NO_CAPTION)) {
            TArray<char16_t> coded;
            TextEncodeString(&coded, CAPTION_TEXT);
            coded.Add(0);
            uint32_t caption = FrameCreate(ThisFrame(), CAPTION_STYLE, UI_MISSION_IMAGE_CHILD_CAPTION, CtlTextProc,
                                           (uintptr_t)coded.Ptr(), nullptr);
            FrameSetTextStyle(caption, 8);
            FrameSendMessage(caption, CTL_TEXT_MSG_SET_COLOR, (uintptr_t)&CAPTION_COLOR, 0);
        }
        uint32_t mission = (uint32_t)*(const uintptr_t*)wparam;
        if (mission != MISSIONS)
            Show(ThisFrame(), mission);
        FrameSetMouseFlags(ThisFrame(), 0, FRAME_MOUSE_FLAGS_ALL);
    }
    void OnFrameMeasure(uintptr_t wparam) override {
        const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
        float side = std::min(msg.width, msg.height);
        *msg.size = {side, side};
    }
};

}  // namespace

uint32_t UiMissionImageFileId(uint32_t mission) {
    if (mission == 0)
        return UI_MISSION_IMAGE_FIRST_MISSION_FILE;
    const ConstMissionClientData* row = mission < MISSIONS ? ConstMissionFindClientData(mission) : nullptr;
    if (!row) {
        // The server names the mission: a value beyond the table shows the magenta square.
        if (mission != MISSIONS)
            LogWrite(LOG_TYPE_ERROR, "UiMissionImage: mission %u names no mission", mission);
        return 0;
    }
    return row->picture;
}

HGrMaterial UiMissionImageMaterial(uint32_t fileId) {
    if (!fileId)
        return GrBuildColorMaterialEx(UI_MISSION_IMAGE_MAGENTA, MATERIAL_FLAGS, 0);
    DownloadRequest(1, &fileId, DOWNLOAD_FLAG_HIGH_PRIORITY);
    char16_t path[FILE_ID_MAX_PATH];
    UiCtlArtPath(fileId, path);
    HGrTexture texture = GrTextureCreateFromFile(path, 0);
    if (!texture)
        return GrBuildColorMaterialEx(UI_MISSION_IMAGE_MAGENTA, MATERIAL_FLAGS, 0);
    const uint32_t op = GR_TEXOP_BLEND, layerFlags = LAYER_FLAGS;
    HGrMaterial material = GrMaterialCreate(1, &texture, &op, &layerFlags, nullptr, nullptr, MATERIAL_FLAGS, 0);
    HandleClose(texture);
    return material;
}

uint32_t UiMissionImageProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstanceProc<CUiMissionImage>(hdr, wparam, lparam);
}
