#pragma once
// The expanded model file: its chunk ids, section bits and record layouts as they stand in
// the file (packed, little-endian), and a cursor whose reads never pass the chunk's end.

#include <stdint.h>
#include <string.h>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "file records are read in place");

enum : uint32_t {
    MODEL_CHUNK_GEOMETRY_PACKED = 3000,
    MODEL_CHUNK_SKELETON_PACKED = 3001,
    MODEL_CHUNK_GEOMETRY = 4000,
    MODEL_CHUNK_SKELETON = 4001,
    MODEL_CHUNK_UI_PICTURE = 4003,
    MODEL_CHUNK_COLLISION = 4004,
    MODEL_CHUNK_TEXTURE_PATHS = 4005,
    MODEL_CHUNK_SOUND_PATHS = 4006,
    MODEL_CHUNK_BOUNDING_CYLINDERS = 4007,
    MODEL_CHUNK_ANIM_FILES = 4008,
    MODEL_CHUNK_CAMERAS = 4009,
    MODEL_CHUNK_UI_PICTURE_2 = 4010,
    MODEL_CHUNK_SIGHT_PLANES = 4011,
    MODEL_CHUNK_COLLISION_HEADER = 4012,
    MODEL_CHUNK_MATERIAL_PATHS = 4013,
    MODEL_CHUNK_ATTACH_PATHS = 4014,
};

constexpr uint32_t MODEL_FILE_VERSION = 38;
constexpr unsigned MODEL_FILE_TYPE = 2;
constexpr unsigned MODEL_FILE_TYPE_UI = 5;

// Geometry sectionFlags.
enum : uint32_t {
    MODEL_GEOM_SECTION_GROUPED = 0x001,
    MODEL_GEOM_SECTION_LIGHTS = 0x002,
    MODEL_GEOM_SECTION_CLOUDS = 0x004,
    MODEL_GEOM_SECTION_GEOSETS = 0x008,
    MODEL_GEOM_SECTION_MESHES = 0x010,
    MODEL_GEOM_SECTION_CLOTHS = 0x020,
    MODEL_GEOM_SECTION_LIGHT_ANIMS = 0x040,
    MODEL_GEOM_SECTION_LIGHTNING = 0x080,
    MODEL_GEOM_SECTION_VIS_TABLES = 0x100,
    MODEL_GEOM_SECTION_STREAKS = 0x200,
    MODEL_GEOM_SECTION_TAGGED_MESHES = 0x400,
};

// Skeleton sectionFlags (the loader reads by counts; these bits are the flags it keeps).
enum : uint32_t {
    MODEL_SKEL_SECTION_COMPOSITED = 0x0001,
    MODEL_SKEL_SECTION_IMPOSTOR_A = 0x0002,
    MODEL_SKEL_SECTION_IMPOSTOR_B = 0x0004,
};

#pragma pack(push, 1)

struct ModelFileGeometryHeader {
    uint32_t version;
    uint32_t unused4;
    uint32_t sectionFlags;
    uint32_t modelSignature;
    uint32_t visSignature;
    uint32_t unused20;
    uint8_t layeredMtlCount;
    uint8_t binaryMtlCount;
    uint16_t binaryMtlConstCount;
    uint8_t layeredShaderCount;
    uint8_t binaryTextureCount;
    uint16_t binaryMtlUVAnimCount;
    uint32_t slotModeFlag;
    uint32_t classFlags;
    float lod1Reduction;
    float lod2Reduction;
    uint8_t lightCount;
    uint8_t streakSystemCount;
    uint8_t streakCount;
    uint8_t pad51;
    uint32_t cloudBytes;
    uint32_t cloudCount;
    uint32_t emitterCount;
    uint32_t obstructionPlaneCount;
    uint32_t geosetCount;
    uint32_t visTableCount;
    uint16_t meshCount;
    uint16_t taggedMeshCount;
    uint16_t lightAnimCount;
    uint16_t lightningCount;
};
static_assert(sizeof(ModelFileGeometryHeader) == 84);

struct ModelFileLight {
    uint8_t lightType;
    uint8_t red, green, blue;
    float intensity, nearRange, farRange;
    float vector[3];
};
static_assert(sizeof(ModelFileLight) == 28);

struct ModelFileLightAnimHead {
    uint32_t lightId;  // 1-based
    uint32_t unused;
    uint32_t colourKeys, keysB, keysC, keysD;
};
static_assert(sizeof(ModelFileLightAnimHead) == 24);

struct ModelFileLayeredMtl {
    uint8_t mtlFlags;
    uint8_t sortOrder;
    uint32_t mtlKey;
    uint8_t pixelShaderId;
    uint8_t shaderCount;
};
static_assert(sizeof(ModelFileLayeredMtl) == 8);

struct ModelFileBinaryMtl {
    uint8_t mtlFlags;
    uint8_t mtlFileIndex;
    uint32_t mtlKey;
    uint8_t textureCount;
    uint8_t constCount;
    uint8_t uvAnimCount;
};
static_assert(sizeof(ModelFileBinaryMtl) == 9);

struct ModelFileClothHead {
    uint32_t groupCount, transCount, materialIndex;
    uint8_t clothFlags;
    float weight;
    uint8_t rigidness, bendConstraints, uvSetCount;
    uint16_t vertexCount;
    uint32_t indexCount, lockCount, colliderCount;
    uint16_t softLockCount, constraintCount, reducedConstraintCount, reducedVertexCount;
    uint32_t reducedIndexCount;
};
static_assert(sizeof(ModelFileClothHead) == 46);
constexpr uint8_t MODEL_CLOTH_FLAG_SINGLE_LEVEL = 0x02;
constexpr uint8_t MODEL_CLOTH_FLAG_ALL_GROUPED = 0x40;

struct ModelFileLightning {
    uint32_t word0;
    uint32_t materialIndex;
    uint8_t rest[32];
    uint32_t pointCount;
    uint32_t entryCount;
};
static_assert(sizeof(ModelFileLightning) == 48);

struct ModelFileGeoset {
    uint16_t materialIndex;
    uint16_t marker;
    uint32_t indexCount, lod1IndexCount, lod2IndexCount;
    uint32_t vertexCount, vertexFormat, groupCount, boneIndexCount, seamCount;
};
static_assert(sizeof(ModelFileGeoset) == 36);

struct ModelFileMesh {
    uint32_t indexCount, vertexCount;
};
static_assert(sizeof(ModelFileMesh) == 8);

struct ModelFileStreakSystem {
    uint32_t word0;
    uint32_t materialIndex;
    int32_t boneIndex;  // -1: the root
    uint32_t word3;
};
static_assert(sizeof(ModelFileStreakSystem) == 16);
constexpr uint32_t MODEL_STREAK_EMITTER_BYTES = 84;

struct ModelFileVisEntry {
    uint32_t objectType, objectIndex;
};
static_assert(sizeof(ModelFileVisEntry) == 8);
enum : uint32_t {
    MODEL_VIS_GEOSET = 0,
    MODEL_VIS_LIGHT = 1,
    MODEL_VIS_CLOUD = 2,
    MODEL_VIS_ACTION_POINT = 3,
    MODEL_VIS_CLOTH = 4,
    MODEL_VIS_TYPES = 6,
};

struct ModelFileCloud {
    uint32_t word0;
    int32_t boneIndex;
    uint32_t materialIndex;
    uint32_t word3;
    float scale;
    uint32_t words5[15];
    uint32_t emitterCount;
    uint32_t planeCount;
};
static_assert(sizeof(ModelFileCloud) == 88);

struct ModelFileEmitter {
    uint32_t boneIndex;
    float offset[3];
    uint32_t actionPoint;  // the low byte orders the emitters
    uint32_t rest[15];
};
static_assert(sizeof(ModelFileEmitter) == 80);
constexpr uint32_t MODEL_OBSTRUCTION_PLANE_BYTES = 24;  // plane, drag, type
constexpr uint32_t MODEL_OBSTRUCTION_TYPES = 4;

struct ModelFileSkeletonHeader {
    uint32_t version;
    uint32_t unused4;
    uint32_t sectionFlags;
    uint32_t modelSignature;
    uint32_t visSignature;
    uint32_t cylinderCount;
    uint32_t sequenceCount;
    uint32_t classFlags;
    float impostorDistance;
    uint32_t attachKey;
    uint32_t attachScale;
    uint32_t boneCount;
    uint32_t chunkFlags;
    uint32_t actionPointCount;
    uint32_t visTrackCount;
    uint16_t markerCount;
    uint16_t attachEventCount;
    uint32_t soundEffectCount;
    uint32_t soundEffectExtraCount;
    uint32_t texAnimCount;
    uint32_t texAnimWord;
    uint16_t keyList1Count;
    uint16_t deformerCount;
    uint8_t keyList5Count;
    uint8_t keyList2Count;
    uint8_t keyList4Count;
    uint8_t keyList3Count;
};
static_assert(sizeof(ModelFileSkeletonHeader) == 88);
constexpr uint32_t MODEL_CHUNKFLAG_LASTPOPCOUNTMASK = 0xFF;

struct ModelFileCylinder {
    uint32_t index;
    float radius, top, bottom;
};
static_assert(sizeof(ModelFileCylinder) == 16);

struct ModelFileActionPoint {
    uint32_t key;
    float offset[3];
    uint32_t boneIndex;
    uint32_t visTrack;  // 1-based, 0: none
};
static_assert(sizeof(ModelFileActionPoint) == 24);

struct ModelFileBone {
    float pivot[3];
    uint32_t boneFlags;  // low byte: pop count (composited: parent + 1)
};
static_assert(sizeof(ModelFileBone) == 16);
constexpr uint32_t MODEL_BONE_POP_MASK = 0xFF;

struct ModelFileTexAnim {
    float offset[3];
    uint32_t flags;
    uint32_t key;
};
static_assert(sizeof(ModelFileTexAnim) == 20);

struct ModelFileVisTrackHead {
    uint32_t track, keyCount, parity;
};
static_assert(sizeof(ModelFileVisTrackHead) == 12);

struct ModelFileSequence {
    uint8_t fileIndex;
    uint32_t sequenceId;
    int32_t start, end;
    uint8_t firstMarker, endMarker;
    int32_t loopOffset;
    float seqFloat;
};
static_assert(sizeof(ModelFileSequence) == 23);

struct ModelFileDeformerHead {
    uint32_t word0, sequenceId, variant, boneCount;
};
static_assert(sizeof(ModelFileDeformerHead) == 16);

struct ModelFileSoundEffect {
    int32_t time;
    uint32_t soundPathIndex;
    float volume;
    int16_t x, y, z;
};
static_assert(sizeof(ModelFileSoundEffect) == 18);
constexpr uint32_t MODEL_SOUND_NO_SEQUENCE = 0x10000;
constexpr uint32_t MODEL_SOUND_EXTRA_BYTES = 12;

struct ModelFileKeyListHead {
    uint32_t key, keyCount;
};
static_assert(sizeof(ModelFileKeyListHead) == 8);

struct ModelFileAttachPair {
    uint32_t skip, pathIndex;
};
static_assert(sizeof(ModelFileAttachPair) == 8);

struct ModelFileCameraHead {
    uint32_t id;
    uint32_t words[8];
    uint32_t positionKeys, rotationKeys, fovKeys;
};
static_assert(sizeof(ModelFileCameraHead) == 48);

#pragma pack(pop)

// A read-only walk over one chunk. A read that does not fit fails and leaves the cursor
// where it stood; sizes are reckoned in 64 bits so that no count can wrap them.
class CModelFileCursor {
public:
    CModelFileCursor(const void* data, uint32_t bytes) : m_data((const uint8_t*)data), m_bytes(bytes) {}

    uint32_t Offset() const { return m_at; }
    uint32_t Left() const { return m_bytes - m_at; }
    bool AtEnd() const { return m_at == m_bytes; }
    const uint8_t* Here() const { return m_data + m_at; }

    // The next bytes, or null when fewer are left.
    const uint8_t* Take(uint64_t bytes) {
        if (bytes > Left())
            return nullptr;
        const uint8_t* at = m_data + m_at;
        m_at += (uint32_t)bytes;
        return at;
    }
    template <class T>
    bool Read(T* out) {
        const uint8_t* at = Take(sizeof(T));
        if (at)
            memcpy(out, at, sizeof(T));
        return at != nullptr;
    }

private:
    const uint8_t* m_data;
    uint32_t m_bytes;
    uint32_t m_at = 0;
};

// Reads a T at a byte offset of a record known to be that long.
template <class T>
T ModelFileGet(const uint8_t* record, uint32_t at) {
    T value;
    memcpy(&value, record + at, sizeof(T));
    return value;
}
