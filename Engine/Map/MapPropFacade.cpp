#include "Engine/Map/MapPropFacade.h"

#include "Base/Rtl/Log.h"
#include "Engine/Map/Environment/EnvBlend.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/Props/Props.h"
#include "Engine/Map/Terrain/TerrainAltitude.h"
#include "Engine/Map/Terrain/TerrainUpdate.h"

// The props share one binding record per distinct callback, so each team token gets its own
// trampoline; a game has far fewer teams than there are trampolines. Only the gadget client
// binds props to teams, so one callback serves every binding.
constexpr unsigned COLOR_SLOTS = 16;
static MapPropColorCallback s_colorCallback;
static uint32_t s_slotTokens[COLOR_SLOTS];

template <unsigned N>
static void ColorTrampoline(HGrTexture texture, void*, unsigned argument) {
    if (s_colorCallback)
        s_colorCallback(texture, s_slotTokens[N], argument != 0);
}

static const PropsBlitCallback* Trampolines() {
    static constexpr PropsBlitCallback table[COLOR_SLOTS] = {
        ColorTrampoline<0>,  ColorTrampoline<1>,  ColorTrampoline<2>,  ColorTrampoline<3>,
        ColorTrampoline<4>,  ColorTrampoline<5>,  ColorTrampoline<6>,  ColorTrampoline<7>,
        ColorTrampoline<8>,  ColorTrampoline<9>,  ColorTrampoline<10>, ColorTrampoline<11>,
        ColorTrampoline<12>, ColorTrampoline<13>, ColorTrampoline<14>, ColorTrampoline<15>};
    return table;
}

// The trampoline of a team token, taking a free one for a new token; null when all are taken.
static PropsBlitCallback TokenTrampoline(uint32_t teamToken) {
    for (unsigned i = 0; i < COLOR_SLOTS; ++i) {
        if (s_slotTokens[i] == teamToken || !s_slotTokens[i]) {
            s_slotTokens[i] = teamToken;
            return Trampolines()[i];
        }
    }
    return nullptr;
}

// The prop's index, or -1 without a map, props or such a key.
static int FindProp(MapObject** map, uint32_t propKey) {
    *map = MapGetCurrent();
    if (!*map || !(*map)->props)
        return -1;
    return PropsLookupKey((*map)->props, propKey);
}

void MapPlayPropSequence(uint32_t propKey, uint32_t sequenceId, uint32_t flags) {
    MapObject* map;
    int prop = FindProp(&map, propKey);
    if (prop >= 0)
        PropsPlaySequence(map->props, (unsigned)prop, sequenceId, flags);
}

void MapSetPropModelFile(uint32_t propKey, const float colour[5]) {
    MapObject* map;
    int prop = FindProp(&map, propKey);
    if (prop >= 0)
        PropsSetColor(map->props, (unsigned)prop, colour);
}

void MapUpdatePropBlitTexture(uint32_t propKey, unsigned slot) {
    MapObject* map;
    int prop = FindProp(&map, propKey);
    if (prop >= 0)
        PropsUpdateBlitTexture(map->props, (unsigned)prop, slot);
}

void MapSetPropColorCallback(uint32_t propKey, uint32_t teamToken, MapPropColorCallback callback) {
    MapObject* map;
    int prop = FindProp(&map, propKey);
    if (prop < 0)
        return;
    PropsBlitCallback trampoline = nullptr;
    if (callback && teamToken) {
        trampoline = TokenTrampoline(teamToken);
        if (!trampoline) {
            LogWrite(LOG_TYPE_ERROR, "MapSetPropColorCallback (prop %u, team %08x): too many teams", propKey,
                     teamToken);
            return;
        }
        s_colorCallback = callback;
    }
    PropsSetBlitCallback(map->props, (unsigned)prop, trampoline, nullptr);
}

void MapSetTerrainHold(bool hold) {
    if (MapObject* map = MapGetCurrent())
        TerrainSetHold(map->terrain, hold);
}

void MapFadeEnvironment(uint32_t fromTag, uint32_t toTag, float seconds) {
    MapObject* map = MapGetCurrent();
    if (map && map->environment)
        EnvFade(map->environment, fromTag, toTag, seconds);
}

bool MapFindTerrainAltitude(float x, float y, float* altitude) {
    *altitude = 0;
    MapObject* map = MapGetCurrent();
    if (!map || !map->terrain)
        return false;
    if (TerrainQueryAltitude(map->terrain, Circle{x, y, 0}, altitude, nullptr))
        return true;
    *altitude = 0;
    return false;
}
