#include "Client/AgentView/AvSelect.h"

#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Log.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Engine/Map/Overlay/MapOverlay.h"

#include <math.h>

constexpr uint32_t SELECT_TEXTURE_FLAGS = GR_TEXTURE_ONE_LEVEL;

static bool s_suspended;
static HGrTexture s_texSelect;
static HGrTexture s_texSelectDashed;

static HGrTexture LoadTexture(uint32_t fileId) {
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, fileId);
    return GrTextureCreateFromFile(path, SELECT_TEXTURE_FLAGS);
}

static void CloseTexture(HGrTexture* texture) {
    if (*texture)
        HandleClose(*texture);
    *texture = nullptr;
}

void AvSelectInit() {
    s_suspended = false;
    CloseTexture(&s_texSelect);
    CloseTexture(&s_texSelectDashed);
    s_texSelect = LoadTexture(SELECT_TEXTURE_FILE);
    s_texSelectDashed = LoadTexture(SELECT_TEXTURE_DASHED_FILE);
}

void AvSelectShutdown() {
    s_suspended = false;
    CloseTexture(&s_texSelect);
    CloseTexture(&s_texSelectDashed);
}

void AvSelectFrame(float) {}

void AvSelectSuspend(bool suspend) {
    s_suspended = suspend;
}

bool AvSelectIsSuspended() {
    return s_suspended;
}

void AvSelectOnAgentRestored(uint32_t) {}

void AvSelectOnAgentRemoved(uint32_t, bool) {}

void AvSelectRefreshAgent(uint32_t) {}

constexpr float PI = 3.14159265f;

struct SelectArt {
    unsigned layers;
    bool dashed;
    uint32_t layerFlags[2];
    unsigned params;
    MapOverlayParam param[5];
};

static const SelectArt SELECT_ARTS[SELECT_ART] = {
    {1, true, {MAP_OVERLAY_LAYER_TURN | MAP_OVERLAY_LAYER_BLEND2, 0}, 1, {{0, MAP_OVERLAY_TURN_SPEED, PI / 4}}},
    {2,
     false,
     {MAP_OVERLAY_LAYER_SIZE | MAP_OVERLAY_LAYER_BLEND2, MAP_OVERLAY_LAYER_SIZE | MAP_OVERLAY_LAYER_BLEND2},
     5,
     {{0, MAP_OVERLAY_SIZE_DEPTH, 0.25f},
      {0, MAP_OVERLAY_SIZE_FREQUENCY, 1.0f / 3},
      {1, MAP_OVERLAY_SIZE_DEPTH, 0.25f},
      {1, MAP_OVERLAY_SIZE_FREQUENCY, 1.0f / 3},
      {1, MAP_OVERLAY_SIZE_PHASE, 1.5f}}},
    {1, false, {MAP_OVERLAY_LAYER_BLEND2, 0}, 0, {}},
};

HAvMark AvSelectCreateMark(float radius, uint32_t art, const Vec2& position, uint32_t plane, const Vec2& facing) {
    // The art comes from the views' own styles; a texture the archive cannot give is a data
    // fault that leaves the agent without a ring rather than stopping the game.
    if (art >= SELECT_ART) {
        LogWrite(LOG_TYPE_ERROR, "Selection ring art %u unknown: no ring drawn", art);
        return nullptr;
    }
    const SelectArt& a = SELECT_ARTS[art];
    HGrTexture texture = a.dashed ? s_texSelectDashed : s_texSelect;
    if (!texture) {
        LogWrite(LOG_TYPE_ERROR, "Selection ring texture %s missing: no ring drawn",
                 a.dashed ? "s_texSelectDashed" : "s_texSelect");
        return nullptr;
    }
    const HGrTexture textures[2] = {texture, texture};
    HAvMark mark = MapOverlayCreate(radius, a.layers, textures, a.layerFlags);
    if (a.params)
        MapOverlaySetParam(mark, a.params, a.param);
    AvSelectMarkUpdate(mark, position, plane, facing);
    return mark;
}

void AvSelectMarkUpdate(HAvMark mark, const Vec2& position, uint32_t plane, const Vec2& facing) {
    MapOverlayUpdate(mark, {position, plane, nullptr}, facing.x, facing.y);
}

void AvSelectMarkSetColor(HAvMark mark, uint32_t colour) {
    MapOverlaySetColor(mark, colour);
}

void AvSelectMarkClose(HAvMark mark) {
    MapOverlayClose(mark);
}
