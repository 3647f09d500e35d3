#pragma once
// The composite models' entry points: started when the game starts, emptied when it quits.
// Handles are those of CpsBase ("comp"); a null handle stands for the controlled player's
// composite wherever one is allowed. Everything runs on the interactive context's thread.

#include "Client/Composite/CpsBase.h"
#include "Engine/Gr/GrTexture.h"

#include <stdint.h>

// Reads the composite data file (Client/Composite/CpsData.h).
void CompositeInit();
// Empties the texture caches and lets go of the controlled player's composite.
void CompositeShutdown();
// Once per drawn frame: the composites with pending work are brought up to date.
void CompositeUpdate();

// slot and item come from the server: a slot above 8 or an item the item client does not
// know is logged and dropped. colourOverride 0: the item's own colour.
void CompositeSetItem(HComposite composite, uint32_t slot, uint32_t itemId, uint32_t colourOverride);
// New handles; the link model is 0 when none shows the slot (second picks link 1 of an item
// shown on both links 0 and 1).
HModel CompositeGetModel(HComposite composite);
HModel CompositeGetLinkModel(HComposite composite, uint32_t slot, bool second);
uint32_t CompositeGetSlotItem(HComposite composite, uint32_t slot);
uint32_t CompositeGetItemClassFlags(HComposite composite, uint32_t slot);
// The controlled player's composite (null: none); the old one is released.
void CompositeSetPlayer(HComposite composite);
// When the agent's class lists composite geometry, the model takes those geometry ids (at
// most eight).
void CompositeSetAgentGeometry(HComposite composite, uint32_t agent);

// Player composites (Client/Composite/CpsPlayer.h). The handle must be a player's.
// 1 when applied; 0, changing nothing, when the profession, race or sex differ.
int CompositeSetAppearance(HCompositePlayer composite, uint32_t appearance, float* scale);
// Bit c: the base / item part of component c may show.
void CompositeSetPartMasks(HCompositePlayer composite, uint32_t baseVisible, uint32_t itemVisible);
// tabard: the server's seven words (Client/Composite/CpsTex.h CompositeTabard) or null;
// teamColor 0 or a numbered colour. A composite whose data list no emblems logs each call and
// keeps its old tabard.
void CompositeSetTabard(HCompositePlayer composite, const uint32_t* tabard, uint32_t teamColor);
void CompositeSetTeamColor(HCompositePlayer composite, uint32_t teamColor);
void CompositeClearEmblem(HCompositePlayer composite);

// User-interface pictures of items (a new texture handle, never null). With
// COMPOSITE_ITEM_FLAG_COMPOSITE the id is a composite id, shown by its part's model file.
// A model file without a picture gives the default picture; an item composite without
// geometry a one-colour texture; a colour other than no dye gives the picture dyed through
// its mask.
HGrTexture LoadUiTexture(uint32_t fileOrCompositeId, uint32_t itemFlags, uint32_t colour, uint32_t dye);
HGrTexture CompositeLoadItemUiTexture(uint32_t itemId);
HGrTexture CompositeLoadFileUiTexture(uint32_t id, uint32_t itemFlags);
HGrTexture CompositeLoadDyedUiTexture(uint32_t id, uint32_t itemFlags, uint32_t colour, uint32_t dye);
HGrTexture CompositeLoadUiTextureById(uint32_t fileId);
// The default picture and its mask of model files without one.
constexpr uint32_t COMPOSITE_UI_DEFAULT_IMAGE = 54560;
constexpr uint32_t COMPOSITE_UI_DEFAULT_MASK = 54561;
