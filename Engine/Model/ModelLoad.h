#pragma once
// Model file data: the shared geometry and skeleton records of one model file, the cache
// that holds them by (kind, name), and the loader that fills them from the expanded file,
// checking every count and index the runtime later trusts.

#include "Base/Rtl/File.h"
#include "Base/Services/Riff.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Model/ModelFile.h"

#include <memory>
#include <stddef.h>
#include <stdint.h>

enum : uint32_t {
    MODEL_FILE_KIND_SKELETON = 0,
    MODEL_FILE_KIND_GEOMETRY = 1,
};

// Failure codes of a load, per section.
enum : uint32_t {
    MODEL_LOAD_OK = 0,
    MODEL_LOAD_NO_SEQUENCES = 2,
    MODEL_LOAD_HEADER = 3,
    MODEL_LOAD_LEFT_OVER = 4,
    MODEL_LOAD_VERSION = 6,
    MODEL_LOAD_SEQUENCES = 8,
    MODEL_LOAD_ACTION_POINTS = 9,
    MODEL_LOAD_MATERIALS = 11,
    MODEL_LOAD_BONES = 12,
    MODEL_LOAD_TEX_ANIMS = 13,
    MODEL_LOAD_GEOSETS = 14,
    MODEL_LOAD_CLOUDS = 15,
    MODEL_LOAD_KEY_LISTS_5 = 15,
    MODEL_LOAD_CLOTHS = 16,
    MODEL_LOAD_VIS_TRACKS = 17,
    MODEL_LOAD_KEY_LISTS_1 = 18,
    MODEL_LOAD_CYLINDERS = 19,
    MODEL_LOAD_LIGHTS = 20,
    MODEL_LOAD_MARKERS = 23,
    MODEL_LOAD_SOUND_EFFECTS = 25,
    MODEL_LOAD_CAMERAS = 26,
    MODEL_LOAD_LIGHTNING = 27,
    MODEL_LOAD_VIS_TABLES = 28,
    MODEL_LOAD_STREAKS = 29,
    MODEL_LOAD_KEY_LISTS_2 = 30,
    MODEL_LOAD_KEY_LISTS_4 = 31,
    MODEL_LOAD_KEY_LISTS_3 = 32,
    MODEL_LOAD_DEFORMERS = 33,
    MODEL_LOAD_ATTACH_EVENTS = 34,
};

// The deepest bone chain a skeleton may hold; the pose's world stack has room above it.
constexpr uint32_t MODEL_BONE_DEPTH_MAX = 24;

enum : uint32_t {
    MODEL_GEOMETRY_FLAG_UNBOUND = 0x1,
    MODEL_GEOMETRY_FLAG_EFFECTS = 0x2,
    MODEL_GEOMETRY_FLAG_RESERVE_TEX_IDENTITY_TRANSFORM = 0x4,
    MODEL_GEOMETRY_FLAG_RESERVE_TEX_PROJECTION_TRANSFORM = 0x8,
    // A composite of an instance made with MODEL_INSTANCE_FLAG_COMBINE_MARK: the combine drops
    // the skeleton's own action points and elements of blit slots the instance lacks.
    MODEL_GEOMETRY_FLAG_COMBINE_MARK = 0x10,
    MODEL_GEOMETRY_FLAG_CLASS_1000 = 0x20,
    MODEL_GEOMETRY_FLAG_PATH = 0x40,
};

enum : uint32_t {
    MODEL_SKELETON_FLAG_IMPOSTOR = 0x1,
    MODEL_SKELETON_FLAG_ANIMATED = 0x2,
    MODEL_SKELETON_FLAG_COMPOSITED = 0x4,
    // A composited skeleton reduced by the combine: its bones carry pop counts.
    MODEL_SKELETON_FLAG_COMBINED = 0x8,
};

// Records of one list section: a pointer per record into one copy of their bytes.
struct ModelRecordList {
    uint32_t count = 0;
    uint8_t** records = nullptr;
    std::unique_ptr<uint8_t[]> block;
};

// Names of a name list, each terminated.
struct ModelNameList {
    uint32_t count = 0;
    const char16_t** names = nullptr;
    std::unique_ptr<uint8_t[]> block;
};

// Runtime layered material, then seven arrays of shaderCount words in the block.
struct ModelLayeredMtl {
    uint32_t flags, flags2, shaderCount, sortOrder, mtlKey, keyPosition, pixelShaderId;
};
struct ModelLayeredMtls {
    uint32_t mtlCount = 0, shaderCount = 0, slotModeFlag = 0;
    ModelLayeredMtl* mtls = nullptr;
    // Parallel shader arrays: slot, flags, array, transform hash, build word, op, path index.
    uint32_t* shaders[7] = {};
    std::unique_ptr<uint32_t[]> block;
};

struct ModelBinaryMtl {
    uint32_t flags, flags2, fileIndex, textureCount, mtlKey, keyPosition, firstConst, endConst, uvAnimCount;
};
struct ModelBinaryTexture {
    uint32_t texFlags, texValue, texSlot;
};
struct ModelBinaryConst {
    uint32_t value, key, trackPosition, constantId;
    const char* name;
};
struct ModelBinaryUVAnim {
    uint32_t value, build, second;
};
struct ModelBinaryMtls {
    uint32_t mtlCount = 0, textureCount = 0, constCount = 0, uvAnimCount = 0, slotModeFlag = 0;
    std::unique_ptr<ModelBinaryMtl[]> mtls;
    std::unique_ptr<ModelBinaryTexture[]> textures;
    std::unique_ptr<ModelBinaryConst[]> consts;
    std::unique_ptr<ModelBinaryUVAnim[]> uvAnims;
    std::unique_ptr<char[]> names;
};

class ModelFileData {
public:
    ModelFileData(uint32_t kind, const char16_t* name);
    virtual ~ModelFileData();
    ModelFileData(const ModelFileData&) = delete;
    ModelFileData& operator=(const ModelFileData&) = delete;

    // Frees what the loader filled; the record stays cached.
    virtual void Unload() = 0;

    uint32_t kind;
    char16_t* name;
    uint32_t m_instanceCount = 0;
    uint32_t expiry = 0;
    uint32_t hash;
    ModelFileData* unusedPrev = nullptr;  // s_unused links: null while in use
    ModelFileData* unusedNext = nullptr;
};

class ModelGeometry : public ModelFileData {
public:
    explicit ModelGeometry(const char16_t* name) : ModelFileData(MODEL_FILE_KIND_GEOMETRY, name) {}
    ~ModelGeometry() override { Unload(); }
    void Unload() override;

    uint32_t m_geometryFlags = 0;
    uint32_t modelSignature = 0, visSignature = 0, classFlags = 0;
    uint32_t sectionFlags = 0;
    uint32_t boneCountNeeded = 0;
    uint32_t m_lightCount = 0;
    std::unique_ptr<ModelFileLight[]> lights;
    ModelRecordList lightAnims;  // times in ticks
    ModelLayeredMtls m_layeredMtls;
    ModelBinaryMtls m_binaryMtls;
    uint32_t m_clothCount = 0;
    ModelRecordList m_clothHdrs;
    uint32_t m_lightningSystemCount = 0;
    std::unique_ptr<uint8_t[]> lightning;
    const uint8_t* lightningPoints = nullptr;
    const uint8_t* lightningEntries = nullptr;
    uint32_t m_geoCount = 0;
    ModelRecordList m_geoHdrs;  // vertexFormat holds the graphics form
    ModelRecordList meshes;
    std::unique_ptr<HGrGeoset[]> meshGeosets;
    // The collision layers: the mesh geosets, counted once every one of them was made.
    uint32_t m_collisionCount = 0;
    uint32_t m_streakSystemCount = 0, m_streakCount = 0;
    std::unique_ptr<uint8_t[]> streaks;
    const uint8_t* streakEmitters = nullptr;
    ModelRecordList visTables;
    uint32_t cloudCount = 0, m_emitterCount = 0, obstructionPlaneCount = 0;
    std::unique_ptr<uint8_t[]> m_sClouds;  // records, emitters, planes, drags, types
    std::unique_ptr<uint8_t[]> emitterCloud;
    std::unique_ptr<uint8_t[]> emitterPlace;
    ModelNameList texturePaths;
    ModelNameList materialPaths;
    // Made by the first build over the record and shared by its instances: the geosets'
    // three detail levels (a run of m_geoCount handles per level), the base textures, and
    // whether the animated items are bound to the skeleton's tracks.
    std::unique_ptr<HGrGeoset[]> m_grGeosets;
    std::unique_ptr<HGrTexture[]> m_baseTexs;
    bool m_layerView = false;
    // Per blit slot the source its instances' blit textures copy, and the slot's second
    // source; loaded with the textures, closed with the data.
    HGrTexture m_blitSources[6] = {};
    HGrTexture m_blitSources2[6] = {};
};

struct ModelCylinder {
    float radius, top, bottom;
};
// What a skeleton that has not loaded stands as, and a loaded one without cylinders.
constexpr ModelCylinder MODEL_DEFAULT_CYLINDER = {36.0f, 72.0f, 0.0f};
struct ModelSequence {
    uint32_t sequenceId, fileIndex;
    int32_t start, end;
    float seqFloat;
    int32_t loopOffset;
    uint32_t markerCount;
    const struct ModelMarker* markers;
};
struct ModelMarker {
    uint32_t value;
    float time;
};
struct ModelBone {
    float pivot[3];
    uint32_t boneFlags;
    const uint8_t* keys;
};
struct ModelTexAnim {
    float offset[3];
    uint32_t flags, key;
    const uint8_t* keys;
};

class ModelSkeleton : public ModelFileData {
public:
    explicit ModelSkeleton(const char16_t* name) : ModelFileData(MODEL_FILE_KIND_SKELETON, name) {}
    ~ModelSkeleton() override;
    void Unload() override;
    bool IsValid() const { return m_seqCount != 0; }

    uint32_t m_skeletonFlags = 0;
    uint32_t modelSignature = 0, visSignature = 0, classFlags = 0;
    ModelCylinder cylinders[3] = {MODEL_DEFAULT_CYLINDER, MODEL_DEFAULT_CYLINDER, MODEL_DEFAULT_CYLINDER};
    uint32_t m_seqCount = 0;
    std::unique_ptr<ModelSequence[]> sequences;
    uint32_t markerCount = 0;
    std::unique_ptr<ModelMarker[]> markers;
    uint32_t soundEffectCount = 0, soundEffectExtraCount = 0;
    std::unique_ptr<uint8_t[]> soundEffects;  // sequence indices, effects, extra records
    ModelNameList soundPaths;
    uint32_t attachEventCount = 0;
    std::unique_ptr<int32_t[]> attachTimes;
    std::unique_ptr<ModelFileAttachPair[]> attachPairs;
    ModelRecordList deformers;
    uint32_t m_geoAnimCount = 0, chunkFlags = 0;
    std::unique_ptr<ModelBone[]> bones;
    std::unique_ptr<uint8_t[]> boneKeys;
    uint32_t m_visTrackCount = 0;
    ModelRecordList visTracks;
    uint32_t texAnimCount = 0;
    std::unique_ptr<ModelTexAnim[]> texAnims;
    std::unique_ptr<uint8_t[]> texAnimKeys;
    ModelRecordList keyLists[5];  // key lists 1 to 5
    uint32_t actionPointCount = 0;
    std::unique_ptr<ModelFileActionPoint[]> actionPoints;
    uint32_t attachKey = 0, attachScale = 0;
    float impostorDistance = 0;
    ModelNameList attachPaths;
    ModelNameList animFiles;
    uint32_t lineageCount = 0;
    std::unique_ptr<ModelSkeleton*[]> m_lineage;
    ModelSkeleton* m_parent = nullptr;
    ModelRecordList cameras;  // times in ticks
};

// ---- The cache

ModelFileData* ModelFileDataFind(uint32_t kind, const char16_t* name);
void ModelFileDataAddRef(ModelFileData* record);
// At 0 the record is destroyed (immediate) or waits on the unused list for a second.
void ModelFileDataRelease(ModelFileData* record, bool immediate);
// Destroys every unused record whose second has passed, oldest first.
void ModelPurgeUnused();
// Destroys every unused record, expired or not.
void ModelFileDestroyUnused();
// Destroys every record no instance holds, also those never used (at shutdown).
void ModelFileCacheShutdown();
bool ModelFileIsLoaded(uint32_t kind, const char16_t* name);

// ---- Loading

// Fills the wanted records (either may be null) from the model file; each receives the
// cached record when there is one. No reference is taken. fileOut, when given, receives the
// opened expanded file for the caller to close. Records that fail to load stay cached empty.
void ModelFileLoad(const char16_t* fileName, ModelGeometry** geometryOut, ModelSkeleton** skeletonOut,
                   HFile* fileOut);
// Parses chunk 4001 or 4000 of an open container into an empty record: the section's code.
uint32_t ModelFileParseSkeleton(ModelSkeleton* skeleton, const void* chunk, uint32_t bytes);
uint32_t ModelFileParseGeometry(ModelGeometry* geometry, const void* chunk, uint32_t bytes);
// The expanded file of a model: stream 2 of an archive path (expanded from stream 0 first
// unless openFlags has MODEL_OPEN_NO_BLOAT), or the file of an ordinary path.
constexpr unsigned MODEL_OPEN_NO_BLOAT = 0x2;
HFile ModelFileOpenExpanded(const char16_t* fileName, unsigned openFlags);
// The whole file read into bytesOut (null when unreadable) and opened as a model container;
// null, logged, when it is not one. The caller closes the container and releases the bytes.
HRiff ModelFileOpenContainer(HFile file, void** bytesOut, const char16_t* name);
// Chunk 4009 of an opened expanded container into the skeleton's cameras; 0 also when absent.
uint32_t ModelFileReadCameras(ModelSkeleton* skeleton, HRiff container);

// Paths, also those of animation files combined with their model's folder.
constexpr unsigned MODEL_PATH_MAX = 260;
// The file's name as the log lines print it: an archive path as "%#08x" of its file id.
void ModelFilePrintName(const char16_t* name, char* out, size_t size);

// The material word conversions, also used by the material effects.
uint32_t ModelConvertTexFlags(uint32_t word);
uint32_t ModelConvertMtlFlags(uint32_t byte, uint32_t* secondWord);
uint32_t ModelConvertTexOp(uint32_t op);
uint32_t ModelConvertSortOrder(uint32_t order);

// The default impostor distance of a skeleton with this first cylinder.
float SkeletonDefaultImpostorDistance(const ModelCylinder& cylinder);
