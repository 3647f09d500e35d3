#include "Client/Ui/Controls/UiCtlArt.h"

#include "Base/Rtl/Handle.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrStage.h"

void UiCtlArtPath(uint32_t fileId, char16_t path[FILE_ID_MAX_PATH]) {
    MakeArchiveFilePath(path, fileId);
}

HFrameImageList UiCtlArtImageList(uint32_t fileId, Coord2u imageSize, Coord2u artSize, uint32_t count) {
    char16_t path[FILE_ID_MAX_PATH];
    UiCtlArtPath(fileId, path);
    return FrameImageListLoad(GR_FORMAT_ARGB_8888, 0, 0, imageSize, artSize, path, count);
}

void UiCtlArtGrid(uint32_t frameId, const float rect[4], uint32_t fileId, Coord2u artSize, uint32_t layer,
                  HGrModel* model, uint32_t texOp) {
    char16_t path[FILE_ID_MAX_PATH];
    UiCtlArtPath(fileId, path);
    FrameSetContentArtGrid(frameId, rect, path, artSize, texOp, 0, layer, model);
}

void UiCtlArtGridTinted(uint32_t frameId, const float rect[4], uint32_t fileId, Coord2u artSize, uint32_t layer,
                        uint32_t color) {
    char16_t path[FILE_ID_MAX_PATH];
    UiCtlArtPath(fileId, path);
    HGrModel model = nullptr;
    const uint32_t flags = color ? (uint32_t)GR_TEXFLAG_ARG_COLOR_CONSTANT : 0u;
    FrameSetContentArtGrid(frameId, rect, path, artSize, GR_TEXOP_BLEND, flags, layer, color ? &model : nullptr);
    if (model) {
        GrModelSetColor(model, color);
        HandleClose(model);
    }
}

void UiCtlRequestText(uint32_t frameId, const TextLayoutRequest& request, uint32_t color, uint32_t layer) {
    FrameSetContentText(frameId, request.text, request.count, request.rect, request.layoutFlags,
                        FRAME_TEXT_STYLE_DEFAULT, request.fontEffects, color, request.params, request.models, layer);
}
