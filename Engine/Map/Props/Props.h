#pragma once
// The map's props, its placed static models: buildings, bridges, rocks, trees. The component
// holds the props of the current map, makes each prop's model when it is first seen, keeps a
// spatial partition of them for visibility and answers the map's questions about them. Its
// chunk's import and expansion are in PropsData, the path data of the expansion in PropsPath,
// the per-frame visibility, animation, fading and ray tests in PropsVis.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/MathTypes.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Map/Props/PropsPath.h"
#include "Engine/Map/Terrain/Terrain.h"
#include "Engine/Model/ModelApi.h"
#include "Engine/Services/Partition.h"

#include <stdint.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class MsProgress;

// Prop flags: the record's flag byte, plus PROPS_FLAG_NO_IMPOSTOR set at import.
enum : uint32_t {
    PROPS_FLAG_NO_SURFACES = 0x01,    // no walkable surfaces; shown apart in display modes 0 and 2
    PROPS_FLAG_ALWAYS = 0x02,         // always visible, never in the partition
    PROPS_FLAG_KEYED_IMPOSTOR = 0x04, // keyed, may still become an impostor
    PROPS_FLAG_MODEL_OPTION = 0x08,   // the model is made with create flag 0x40
    PROPS_FLAG_NO_IMPOSTOR = 0x10,    // a keyed prop never drawn as an impostor
    PROPS_FLAG_CUBE_MAP = 0x20,       // the nearest cube map in blit slot 4
    PROPS_FLAG_POST_PROC = 0x40,      // post-processing texture 6 in blit slot 5, second render list
    PROPS_FLAG_DISPLAY = 0x80,        // read by display modes 1 and 2
};

constexpr unsigned PROPS_VIS_MODES = 7;
// The model material mode that vis mode 5 shows, for every model while it lasts.
constexpr uint32_t PROPS_MATERIAL_MODE_VIS = 2;
constexpr float PROPS_CELL_UNITS = 16 * 96;
constexpr float PROPS_DISTANCE_PER_LEVEL = 21504;
constexpr float PROPS_MAX_DISTANCE = 36864;

// Model data flags.
enum : uint32_t {
    PROPS_MODEL_BOUNDS_KNOWN = 1,
    PROPS_MODEL_NEVER_FADES = 2,
};

// One per model file name, shared by the props of that model.
struct PropModelData {
    std::u16string fileName;
    float radius = 0, top = 0, bottom = 0;  // the model's bounds set 0
    uint32_t flags = 0;
};

struct PropsKeyEntry {
    uint32_t key;
    uint32_t propIndex;
};

struct PropsColorEntry {
    uint32_t hash;
    float values[5];
};

// Called with the prop model's blit texture, its user value and 1 for blit slot 2, 0 for slot 1.
typedef void (*PropsBlitCallback)(HGrTexture texture, void* userValue, unsigned argument);

struct PropsCallbackEntry {
    PropsBlitCallback callback;
    void* userValue;
};

namespace IProps {
struct Prop {
    uint16_t colorIndex = 0;
    uint16_t callbackIndex = 0;
    PartitionEntry partition;  // its query words are the list stamps (main, reflection)
    uint32_t propIndex = 0;
    Vec3 position = {0, 0, 0};
    Vec3 forward = {0, 1, 0};
    Vec3 up = {0, 0, -1};
    float scale = 1;
    PropModelData* modelData = nullptr;
    HModel model = nullptr;
    bool modelFailed = false;  // a model that could not be made is not asked for again
    uint32_t renderStamp = 0, visibilityStamp = 0;
    uint32_t grIndex = 0, grCount = 0;
    uint32_t sequenceId = 0, sequenceFlags = 0;
    uint32_t flags = 0;
    float opacity = 1;
    float fadeTimer = 1.5f;
    uint32_t footprintCount = 0, footprintFirst = 0;
    int32_t keyEntry = -1;  // its entry in the key table, -1 when no key names it
    std::unique_ptr<std::u16string> textureName;  // for the model's blit slot 3
    // The debug view (display mode) and material mode last given to the model.
    uint32_t displayMode = 0, materialMode = 0;
    // Set when the model file changed: the model is made again at the next draw.
    bool remake = false;
};
}  // namespace IProps

struct Props {
    TerrainRect rect = {0, 0, 0, 0};
    TArray<IProps::Prop*> propArray{64};
    std::vector<std::unique_ptr<IProps::Prop>> propPool;
    // Model data by case-insensitive name hash; a bucket's entries are compared by name.
    std::unordered_multimap<uint32_t, std::unique_ptr<PropModelData>> modelData;
    TArray<PropsKeyEntry> keys{8};
    std::unordered_multimap<uint32_t, uint32_t> keyIndex;  // table hash of the key -> entry
    TArray<PropsColorEntry> colors{10};
    TArray<PropsCallbackEntry> callbacks{32};
    PropsFootprintStore footprints;
    Partition partition;
    float maxDistance = PROPS_DISTANCE_PER_LEVEL;
    unsigned visMode = 6;
    int materialModeBefore = 0;  // the model material mode vis mode 5 replaced
    bool updatesSuspended = false;
    TArray<IProps::Prop*> alwaysList{64};
    TArray<IProps::Prop*> visibleLists[2]{TArray<IProps::Prop*>(64), TArray<IProps::Prop*>(64)};
    TArray<HGrModel> grModels{64};
    int32_t updateCounter = 0;
    uint32_t renderCounter = 1;
    HGrTexture postProcTexture = nullptr;
    // Path data, only when imported with the keep-path-data flag.
    TArray<PathRecord> collisionPoints{10};
    TArray<uint16_t> planeProps{128};
    TArray<Vec2> portalPoints{32};
    // The camera of the last update.
    Vec3 eye = {0, 0, 0};
    Vec3 toTarget = {0, 0, 0};
    float targetDistance = 0;
    Vec3 unitDir = {0, 0, 0};
    bool badDirectionLogged = false;
};

// Appended by PropsGetSightSolids; the name stays the component's.
struct PropsSightSolid {
    const char16_t* modelFileName;
    Vec3 position, forward, up;
    float scale;
    uint32_t key;  // 0xFFFFFFFF when the prop has none
    uint32_t flags;
    uint32_t propIndex;
};

Props* PropsCreate(const TerrainRect& mapRect);
// Null, logged, when the Bloated data do not load.
Props* PropsCreateFromData(const TerrainRect& mapRect, uint32_t bytes, const void* data, const char16_t* names,
                           int keepPathData);
// 1 with the Bloated chunk appended, 0 (logged, the buffer cut back) when the Stripped data
// do not convert.
int PropsBloat(uint32_t bytes, const void* data, const char16_t* names, MsProgress* progress,
               TArray<uint8_t>* buffer);
void PropsDestroy(Props* props);

// The detail level (1 or 2; 0 stands for 1) read by later creations for the visible distance.
void PropsSetDetailLevel(unsigned level);
unsigned PropsGetDetailLevel();
void PropsSetUpdatesEnabled(Props* props, bool on);

unsigned PropsGetCount(const Props* props);
// The model file name once the prop has a model, else null.
const char16_t* PropsGetName(const Props* props, unsigned propIndex);
// A new reference to the prop's model, or null.
HModel PropsGetModel(const Props* props, unsigned propIndex);
// The altitude of the prop model's walkable surface of the layer (from 0) under the point,
// from a ray cast down from high above point.z; false, *altitude 0, without a model or a hit.
bool PropsQueryAltitude(const Props* props, unsigned propIndex, unsigned layer, const Vec3& point, float radius,
                        float* altitude);
void PropsGetSightSolids(const Props* props, TArray<PropsSightSolid>* solids);
// The prop index of the key, -1 when none.
int PropsLookupKey(const Props* props, uint32_t key);
void PropsUpdateBlitTexture(Props* props, unsigned propIndex, unsigned blitSlot);
void PropsPlaySequence(Props* props, unsigned propIndex, uint32_t sequenceId, uint32_t flags);
void PropsSetColor(Props* props, unsigned propIndex, const float values[5]);
void PropsSetBlitCallback(Props* props, unsigned propIndex, PropsBlitCallback callback, void* userValue);
void PropsCycleVisMode(Props* props);
// A new model file for the prop: its model is made again from it at the next draw.
void PropsSetModelFile(Props* props, unsigned propIndex, const char16_t* fileName);
// The visible lists are rebuilt at the next update.
void PropsUpdateVisibility(Props* props);
// The path data kept at import for the path build.
void PropsGetPathProps(const Props* props, unsigned* count, const uint16_t** planeProps);
void PropsGetPathPoints(const Props* props, TArray<PathRecord>* collisionPoints, TArray<Vec2>* portalPoints);

// Per frame (PropsVis).
void PropsUpdate(Props* props, const Vec3& eye, const Vec3& target, float farDistance);
void PropsRender(Props* props, unsigned pass, float elapsed, uint32_t frameValue, TArray<HGrModel>* models,
                 TArray<HGrModel>* extraModels);
bool PropsIntersect(Props* props, const Vec3& origin, const Vec3& direction, float* distance, unsigned* propIndex,
                    unsigned* propLayer);
bool PropsIntersectProp(const Props* props, unsigned propIndex, const Vec3& origin, const Vec3& direction,
                        float* dist);
bool PropsIntersectPropModels(const Props* props, unsigned propIndex, const Vec3& origin, const Vec3& direction,
                              float* distance);

// Inside the component.
IProps::Prop* IPropsAdd(Props* props, const char16_t* modelFileName, const Vec3& position, const Vec3& forward,
                        const Vec3& up, float scale, float radius, uint32_t flags);
// Makes the prop's model; false (logged once) when it cannot be made.
bool IPropsCreateModel(Props* props, IProps::Prop* prop);
void IPropsApplyVisMode(Props* props, IProps::Prop* prop);
void IPropsAddKey(Props* props, uint32_t key, uint32_t propIndex);
// The record's angle bytes (units of 2 pi / 256) as the model's forward and up vectors.
void PropsOrientation(uint8_t a, uint8_t b, uint8_t c, Vec3* forward, Vec3* up);
float PropsScaleFromCode(uint8_t code);
