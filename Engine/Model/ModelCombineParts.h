#pragma once
// The working records of one combine: the sets that become the combined geosets and
// materials, the bone groups their vertices are skinned to, the runs of copied vertices and
// the seam records that weld the parts. Groups, copy vertices and seam records come from
// block pools that are emptied at the end of each combine.

#include "Engine/Model/ModelLoad.h"

#include <stdint.h>
#include <string>
#include <unordered_map>
#include <vector>

namespace MdlCombine {

constexpr uint32_t MAX_TRANSFORM_IDS = 4;
constexpr uint32_t NONE = 0xFFFFFFFF;
constexpr uint32_t MAX_TEX_PATHS = 16;

struct SeamVertex;

struct CopyVertex {
    CopyVertex* prev;
    CopyVertex* next;
    uint32_t vertexCount;
    const uint8_t* srcVert;
    uint32_t firstSrcIndex;
    uint32_t geoset;
    SeamVertex* seamVert;
};

// A doubly linked list of copy vertices, in append order.
struct CopyList {
    CopyVertex* head;
    CopyVertex* tail;
    void Append(CopyVertex* v);
    void Remove(CopyVertex* v);
};

enum : uint32_t {
    GROUP_FLAG_VERTEX = 0x1,
    GROUP_FLAG_CLOTH = 0x2,
};

struct GroupData {
    CopyList verts;
    uint32_t hash;
    uint32_t flags;
    uint32_t number;
    uint32_t transformCount;
    uint32_t transforms[MAX_TRANSFORM_IDS];
};

struct ComboSet;

struct SeamCopyCmd {
    SeamCopyCmd* next;
    CopyVertex* copy;
    CopyList verts;  // copies that share the command's output vertex
    GroupData* group;
    ComboSet* set;
};

struct SeamGroup {
    SeamGroup* next;
    GroupData* group;
};

struct SeamVertex {
    uint32_t key1, key2;
    float position[3];
    float normal[3];
    SeamCopyCmd* cmdHead;
    SeamCopyCmd* cmdTail;
    SeamGroup* groupHead;
    SeamGroup* groupTail;
};

// One bone of the source skeleton in the reduction.
enum : uint32_t {
    BONE_UNUSED = 0,
    BONE_TRANSFORM = 1,
    BONE_KEPT = 2,
};
struct TransformRemap {
    uint32_t boneUse = BONE_UNUSED;
    uint32_t bone = NONE;
    uint32_t transform = NONE;
    uint32_t actionPtCount = 0;
    uint32_t flags = 0;  // the reduced bone's flags word
};

// A geoset of a part in its set: its sections and remaps.
struct PartGeoset {
    ModelFileGeoset h;
    const uint8_t* lists[3];  // the list each level uses
    const uint8_t* vertices;
    const uint8_t* groupCounts;
    const uint8_t* bones;
    const uint8_t* seams;
    std::vector<GroupData*> groupRemap;
    std::vector<uint32_t> vertexRemap;
};

struct PartEmitter {
    uint8_t bytes[80];
    uint32_t cloud;  // index among the set's clouds
};

struct ComboSet {
    enum : uint32_t { LAYERED_MTL = 0, BINARY_MTL = 1 };
    uint32_t mtlType = LAYERED_MTL;
    uint32_t hash = 0;
    // Layered: the record and per layer its slot, flags, argument and op words.
    ModelLayeredMtl layered = {};
    std::vector<uint32_t> slots, texFlags, arguments, ops;
    // Binary: the record and its texture entries, constants (with their names) and
    // texture-transform entries.
    ModelBinaryMtl binary = {};
    std::vector<ModelBinaryTexture> textures;
    std::vector<ModelBinaryConst> consts;
    std::vector<std::string> constNames;
    std::vector<ModelBinaryUVAnim> uvAnims;
    uint32_t mtlIndex = NONE;
    uint32_t visTrack = 0;
    uint32_t mtlFileId = 0;
    uint32_t texPathIndex[MAX_TEX_PATHS] = {};
    uint32_t texWords[MAX_TEX_PATHS] = {};
    std::vector<uint32_t> texTransforms;

    uint32_t fvf = 0, vertexSize = 0, vertexCount = 0;
    uint32_t indexCounts[3] = {};
    std::vector<PartGeoset> geosets;
    std::vector<std::vector<uint8_t>> cloths;
    std::vector<std::vector<uint8_t>> clouds;  // 88 bytes each
    std::vector<PartEmitter> emitters;
    std::vector<uint8_t> obPlanes;  // 16 bytes each
    std::vector<uint8_t> obDrags;   // 4 bytes each
    std::vector<uint8_t> obTypes;   // 4 bytes each

    std::unordered_multimap<uint32_t, GroupData*> groupHash;
    std::vector<GroupData*> groups;  // creation order
    uint32_t numberedGroups = 0;
    bool drawn = true;  // false: left without a geoset
    std::vector<uint8_t> verts;
    std::vector<uint16_t> tris[3];
};

// Names by id, looked up without regard to case.
struct PathTable {
    std::unordered_multimap<uint32_t, uint32_t> hash;
    std::vector<std::u16string> names;
    uint32_t Intern(const char16_t* path);
};

struct ComboTable {
    std::vector<ComboSet*> sets;  // creation order, owned
    std::unordered_multimap<uint32_t, ComboSet*> setHash;
    PathTable texPaths, mtlPaths;
    bool slotReferenced[6] = {};
    uint32_t slotCount = 0;
    uint32_t slotTexId[6] = {NONE, NONE, NONE, NONE, NONE, NONE};
    uint32_t layeredMtlCount = 0, shaderCount = 0;
    uint32_t binaryMtlCount = 0, binaryTextureCount = 0, binaryMtlConstCount = 0, binaryMtlUVAnimCount = 0;
    std::unordered_multimap<uint32_t, SeamVertex*> seamHash;
    std::vector<SeamVertex*> seams;  // creation order

    ComboTable() = default;
    ComboTable(const ComboTable&) = delete;
    ComboTable& operator=(const ComboTable&) = delete;
    ~ComboTable();
};

inline uint32_t Rotl3(uint32_t h) {
    return (h << 3) | (h >> 29);
}

// ---- Block pools (emptied wholesale by CombineFreePools)
CopyVertex* NewCopyVertex();
GroupData* NewGroupData();
SeamCopyCmd* NewSeamCopyCmd();
SeamGroup* NewSeamGroup();
SeamVertex* NewSeamVertex();
void CombineFreeSeamPools();
void CombineFreePools();

// ---- Materials and paths
// The set of an element, or null when the blit filter leaves it out.
ComboSet* ComboTableFindOrAdd(ComboTable* table, const ModelGeometry* part, uint32_t mtlIndex,
                              uint32_t geometryFlags, uint32_t visTrack, const HGrTexture* blitTextures);
bool ComboSetEquals(const ComboSet& a, const ComboSet& b);
uint32_t ComboTableInternTexPath(ComboTable* table, const char16_t* folder, const char16_t* path, uint32_t slotWord);
void CombineBuildPathTable(const PathTable& paths, ModelNameList* out);
void CombineWriteLayeredMtls(const ComboTable& table, ModelLayeredMtls* out);
void CombineWriteBinaryMtls(const ComboTable& table, ModelBinaryMtls* out);
// The texture animations the combined materials name, in their order.
std::vector<uint32_t> CombineFilterTexAnims(const ModelLayeredMtls& layered, const ModelBinaryMtls& binary,
                                            const ModelSkeleton* skeleton);

// ---- Groups, seams and geosets
GroupData* GroupDataIntern(ComboSet* set, uint32_t count, const uint32_t* bones);
// Adds a part geoset to its set; false when its vertex format differs from the set's.
bool CombineAddGeoset(ComboSet* set, const uint8_t* record);
void CombineMarkGroups(ComboTable* table, std::vector<TransformRemap>* remap);
void CombineCopyVertices(ComboTable* table, std::vector<TransformRemap>* remap);
void CombineMergeSeamGroups(ComboTable* table, std::vector<TransformRemap>* remap);
// Numbers the groups of each set; true when a set has more than 256.
bool CombineNumberGroups(ComboTable* table);
// The output vertices of each drawn set; false when one holds more than 16-bit indices reach.
bool CombineWriteVertices(ComboTable* table);
void CombineWriteTriangles(ComboTable* table);
// The combined geoset records, in the loader's form, with transform indices in their groups.
void CombineWriteGeosets(ComboTable* table, const std::vector<TransformRemap>& remap, ModelGeometry* out);

}  // namespace MdlCombine
