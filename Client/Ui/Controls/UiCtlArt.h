#pragma once
// Drawing the looks share: the game's art found by its archive file id, and the engine's
// text requests laid out in a look's colour and layer.

#include "Base/Rtl/File.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrImgList.h"
#include "Engine/Frame/FrText.h"
#include "Engine/Gr/GrStage.h"

#include <stdint.h>

// Text colours every look gives a control's text: enabled, and greyed while disabled.
constexpr uint32_t UI_CTL_TEXT_ENABLED = 0xFFFFFFFF;
constexpr uint32_t UI_CTL_TEXT_DISABLED = 0xFFA0A0A0;

// The archive path of the art file.
void UiCtlArtPath(uint32_t fileId, char16_t path[FILE_ID_MAX_PATH]);

// The art file cut into count images of imageSize, in rows, as the looks' image lists are.
HFrameImageList UiCtlArtImageList(uint32_t fileId, Coord2u imageSize, Coord2u artSize, uint32_t count);
// The art file stretched as a grid over rect, its margins a third of the art on each axis.
void UiCtlArtGrid(uint32_t frameId, const float rect[4], uint32_t fileId, Coord2u artSize, uint32_t layer,
                  HGrModel* model, uint32_t texOp = GR_TEXOP_BLEND);
// The same, blended, tinted by color (the model's colour in the texture stage); 0 is untinted.
void UiCtlArtGridTinted(uint32_t frameId, const float rect[4], uint32_t fileId, Coord2u artSize, uint32_t layer,
                        uint32_t color);
// The request's text as the engine laid it out, in color on layer.
void UiCtlRequestText(uint32_t frameId, const TextLayoutRequest& request, uint32_t color, uint32_t layer);
