#pragma once
// Expanded model files written field by field as the format gives them: a geometry chunk
// and a skeleton chunk built from their sections (the header counts follow from them), the
// name lists, and the container around them.

#include "Engine/Model/ModelFile.h"

#include <stdint.h>
#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Little-endian bytes appended to a string.
class TestModelBytes {
public:
    template <class T>
    TestModelBytes& Put(const T& value) {
        bytes.append((const char*)&value, sizeof(T));
        return *this;
    }
    TestModelBytes& Raw(const std::string& raw) {
        bytes += raw;
        return *this;
    }
    std::string bytes;
};

// Writes value over the bytes at offset (which must lie within them).
template <class T>
void TestModelPatch(std::string* bytes, size_t offset, const T& value) {
    bytes->replace(offset, sizeof(T), std::string((const char*)&value, sizeof(T)));
}

struct TestModelShader {
    uint16_t texFlags = 0;
    int8_t texArray = 0;
    uint32_t texTransformHash = 0;
    uint8_t texOp = 0;
    uint8_t texPathIndex = 0;
    uint8_t texSlot = 0;
};

struct TestModelLayeredMtl {
    uint8_t mtlFlags = 0;
    uint8_t sortOrder = 0;
    uint32_t mtlKey = 0;
    uint8_t pixelShaderId = 0;
    std::vector<TestModelShader> shaders;
};

struct TestModelBinaryTexture {
    uint16_t texFlags = 0;
    uint8_t texValue = 0;
    uint8_t texSlot = 0;
};

struct TestModelConst {
    uint32_t value = 0, key = 0;
    std::string name;
};

struct TestModelBinaryMtl {
    uint8_t mtlFlags = 0;
    uint8_t mtlFileIndex = 0;
    uint32_t mtlKey = 0;
    std::vector<TestModelBinaryTexture> textures;
    std::vector<TestModelConst> consts;
    std::vector<std::pair<uint32_t, uint32_t>> uvAnims;
};

// A geoset of vertexCount vertices of modelFvf (zeros unless vertices are given); group g
// holds groupVertexCounts[g] vertices, whose group words are written.
struct TestModelGeoset {
    uint16_t materialIndex = 0;
    uint16_t marker = 0;
    std::vector<uint16_t> indices = {0, 1, 2};
    std::vector<uint16_t> lod1;  // empty: none
    std::vector<uint16_t> lod2;  // empty: none
    uint32_t modelFvf = 0x5;
    uint32_t vertexCount = 3;
    std::string vertices;
    std::vector<uint32_t> groupBoneCounts = {1};
    std::vector<uint32_t> boneIndices = {0};
    std::vector<uint32_t> groupVertexCounts;  // empty: every vertex in group 0
    uint32_t seamCount = 0;
    // {vertex index, key 1, key 2} each; when given they are the seam table and its count.
    std::vector<std::array<uint32_t, 3>> seams;
};

struct TestModelLightAnim {
    uint32_t lightId = 1;
    std::vector<float> colourTimes;
    std::vector<float> times[3];
};

struct TestModelEmitter {
    uint32_t actionPoint = 0;
    uint32_t tag = 0;  // word 5, to follow an emitter through the sort
};

struct TestModelCloud {
    int32_t boneIndex = 0;
    uint32_t materialIndex = 0;
    float scale = 1;
    std::vector<TestModelEmitter> emitters;
    uint32_t planes = 0;
};

struct TestModelStreak {
    uint32_t materialIndex = 0;
    int32_t boneIndex = 0;
};

struct TestModelGeometry {
    uint32_t sectionFlags = 0;
    uint32_t modelSignature = 0, visSignature = 0, classFlags = 0, slotModeFlag = 0;
    std::vector<ModelFileLight> lights;
    std::vector<TestModelLightAnim> lightAnims;
    std::vector<TestModelLayeredMtl> layered;
    std::vector<TestModelBinaryMtl> binary;
    std::vector<std::string> cloths;  // whole records (46-byte head and data)
    std::vector<std::pair<ModelFileLightning, std::string>> lightning;  // record, its points and entries
    std::vector<TestModelGeoset> geosets;
    std::vector<std::pair<std::vector<uint16_t>, uint32_t>> meshes;  // indices, vertex count
    // Per mesh, its vertex count's positions (three floats each); a mesh beyond, or empty: zeros.
    std::vector<std::vector<float>> meshPositions;
    std::vector<std::pair<std::vector<uint16_t>, uint32_t>> taggedMeshes;
    std::vector<TestModelStreak> streaks;
    uint32_t streakEmitters = 1;
    std::vector<std::vector<ModelFileVisEntry>> visTables;
    std::vector<TestModelCloud> clouds;
    std::vector<uint32_t> planeTypes;  // one per obstruction plane

    std::string Chunk() const;
};

struct TestModelBone {
    uint32_t boneFlags = 0;
    std::vector<int32_t> times[3];  // translation, rotation, scale key times
    // The keys' values one after another (3, 4 and 3 floats a key); empty: zeros.
    std::vector<float> values[3];
    float pivot[3] = {0, 0, 0};
};

struct TestModelKeyed {
    uint32_t key = 0;
    std::vector<int32_t> times;
    // The keys' values in the expanded file (empty: zeros); a visibility track's first parity.
    std::string values{};
    uint32_t parity = 0;
};

struct TestModelSkeleton {
    uint32_t sectionFlags = 0;
    uint32_t modelSignature = 0, visSignature = 0, classFlags = 0;
    float impostorDistance = 0;
    uint32_t attachKey = 0, attachScale = 0, chunkFlags = 0;
    std::vector<ModelFileCylinder> cylinders;
    std::vector<ModelFileActionPoint> actionPoints;
    std::vector<TestModelBone> bones = {TestModelBone{}};
    std::vector<TestModelKeyed> visTracks;
    std::vector<std::pair<int32_t, uint8_t>> markers;
    std::vector<ModelFileSequence> sequences = {ModelFileSequence{0, 1, 0, 100000, 0, 0, 0, 0}};
    std::vector<std::pair<uint32_t, std::vector<uint32_t>>> deformers;  // sequence id, bones
    std::vector<std::pair<uint32_t, ModelFileSoundEffect>> sounds;     // sequence index, effect
    std::vector<TestModelBone> texAnims;                               // times[0], times[2] used
    std::vector<TestModelKeyed> keyLists[5];                           // key lists 1 to 5
    std::vector<std::pair<int32_t, ModelFileAttachPair>> attachEvents;
    // The keyed sound table after the effects: {sound path index, a word, key} each.
    std::vector<std::array<uint32_t, 3>> soundTable;

    std::string Chunk() const;
};

// {count, names}.
std::string TestModelNameList(const std::vector<std::u16string>& names);
// {1, n, cameras}, each with its float key times.
struct TestModelCamera {
    uint32_t id = 0;
    std::vector<float> times[3];  // position, rotation, field-of-view keys
};
std::string TestModelCameras(const std::vector<TestModelCamera>& cameras);
// The container of type with the chunks in order.
std::string TestModelFile(unsigned type, const std::vector<std::pair<uint32_t, std::string>>& chunks);

// ---- The packed form the file server ships (chunks 3000 and 3001), field by field.

// The codes: values as second differences, one word as a signed delta from previous.
std::string TestModelDeltaDelta(const std::vector<uint32_t>& values);
std::string TestModelSignedDelta(uint16_t previous, uint16_t value);
// A unit vector as the two packed words {a, b}.
std::pair<uint16_t, uint16_t> TestModelPackDirection(float x, float y, float z);

struct TestPackedSeam {
    uint32_t vertexIndex = 0, key1 = 0, key2 = 0;
};

// A packed geoset; vertexCount is the number of positions. Normals, and tangents and
// bitangents when geosetFlags has 0x08 and 0x10, are written as (0, 0, 1) when empty.
struct TestPackedGeoset {
    uint32_t geosetFlags = 0, materialIndex = 0;
    std::vector<uint16_t> indices = {0, 1, 2};
    std::vector<float> positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};  // 3 per vertex
    std::vector<std::pair<uint16_t, uint16_t>> normals, tangents, bitangents;
    uint32_t uvSetCount = 0;
    std::vector<std::pair<uint16_t, int16_t>> uRuns, vRuns;  // {length, integer part}
    std::vector<std::pair<uint16_t, uint16_t>> fractions;    // uvSetCount × vertexCount, set after set
    std::vector<uint16_t> groupVertexCounts = {3};
    std::vector<uint8_t> groupBoneCounts = {1};
    std::vector<uint8_t> boneIndices = {0};
    std::vector<TestPackedSeam> seams;

    std::string Bytes() const;
};

// A packed cloth record: vertices of 12 + 8 × uvSetCount bytes (positions, then zero
// texture coordinates unless vertexBytes is given).
struct TestPackedCloth {
    std::vector<uint32_t> groupSizes = {1};
    std::vector<uint32_t> bones = {0};
    uint32_t materialIndex = 0;
    uint8_t clothFlags = 0;
    float weight = 1;
    uint8_t rigidness = 4, bendConstraints = 0, uvSetCount = 0;
    std::vector<float> positions;  // 3 per vertex
    std::string vertexBytes;       // replaces positions when set
    uint16_t vertexCount = 0;      // with vertexBytes
    std::vector<uint16_t> indices;
    uint16_t lockCount = 0;
    std::vector<uint32_t> groupNumbers;  // g of them: vertexCount with flag 0x40, else lockCount
    uint8_t colliderCount = 0;
    std::vector<std::pair<uint16_t, uint8_t>> softLocks;

    std::string Bytes() const;
};

// The packed geometry chunk: the 48-byte header, then the sections in file order. Sections
// other than cloths and geosets are given as their packed bytes by section bit (lights,
// light animations, lightning, meshes, tagged meshes, streaks, visibility tables, clouds);
// the material tables, when their header counts are set, as tableBytes.
struct TestPackedGeometry {
    uint32_t sectionFlags = 0, classFlags = 0, slotModeFlag = 0;
    uint32_t modelSignature = 0, visSignature = 0;
    float lod1Reduction = 0, lod2Reduction = 0;
    uint8_t layeredMtlCount = 0, binaryMtlCount = 0, layeredShaderCount = 0, binaryTextureCount = 0;
    uint16_t binaryMtlConstCount = 0, binaryMtlUVAnimCount = 0;
    std::string tableBytes;
    std::vector<TestPackedCloth> cloths;
    std::vector<TestPackedGeoset> geosets;
    std::vector<std::pair<uint32_t, std::string>> sections;

    std::string Chunk() const;
};

// A packed bone or texture animation: its record and key times; rotation keys as three angle
// words each, written in the signed delta code.
struct TestPackedTrack {
    uint32_t flags = 0;
    std::vector<uint32_t> times[3];  // translation, rotation, scale (texture animations: 0 and 2)
    std::vector<std::array<uint16_t, 3>> angles;
};

struct TestPackedSound {
    int32_t time = 0;
    uint32_t sequenceId = 1;
    uint16_t sequenceOffset = 0;
    uint8_t soundPathIndex = 0;
    float volume = 1;
    int16_t x = 0, y = 0, z = 0;
};

struct TestPackedSequence {
    uint32_t sequenceId = 1;
    int32_t start = 0, end = 100000;
    uint8_t firstMarker = 0, endMarker = 0;
    float seqFloat = 0;
    int32_t loopOffset = 0;
};

// The packed skeleton chunk: its 44-byte header and the sections its lists give (a section
// is written, with its bit, when its list is not empty).
struct TestPackedSkeleton {
    uint32_t sectionFlags = 0, classFlags = 0, chunkFlags = 0;
    uint32_t modelSignature = 0, visSignature = 0;
    std::vector<ModelFileCylinder> cylinders;
    std::vector<ModelFileActionPoint> actionPoints;
    std::vector<TestPackedTrack> bones = {TestPackedTrack{}};
    std::vector<std::pair<int32_t, uint8_t>> markers;
    std::vector<TestPackedSequence> sequences = {TestPackedSequence{}};
    std::vector<std::pair<uint32_t, std::vector<uint32_t>>> deformers;  // sequence id, bones
    std::vector<TestPackedSound> sounds;
    bool wideSounds = true;
    uint32_t soundExtras = 0;
    std::vector<TestModelKeyed> keyLists[5];  // key lists 1 to 5
    std::vector<TestPackedTrack> texAnims;
    uint32_t texAnimWord = 0;
    std::vector<std::pair<uint32_t, std::pair<uint8_t, uint8_t>>> attachEvents;  // time, skip, path
    std::vector<TestModelKeyed> visTracks;

    std::string Chunk() const;
};

// Chunk 3005: {1, count, names}.
std::string TestModelAnimFileList(const std::vector<std::u16string>& names);

// Expands a packed model file of type 2 made of chunks in memory: result receives what
// ModelFileExpand returned; the chunks of the expanded and the collision container come back
// by id (their ids differ), empty chunks left out.
std::map<uint32_t, std::string> TestModelExpand(const std::vector<std::pair<uint32_t, std::string>>& chunks,
                                                int* result);

// The expanded model file of a geometry (null: none) and a skeleton (null: none), with the
// texture, sound and attachment names given.
struct TestModelNames {
    std::vector<std::u16string> textures, sounds, attachments;
};
std::string TestModelExpanded(const TestModelGeometry* geometry, const TestModelSkeleton* skeleton,
                              const TestModelNames& names = {});
// Writes the bytes as a stream of the file id in the default archive; false when it cannot.
bool TestModelWriteArchive(uint32_t fileId, unsigned stream, const std::string& bytes);

// A box geoset of positions and normals (model format 0x5), its faces turned outward,
// drawn with the material.
TestModelGeoset TestModelBox(const float minPoint[3], const float maxPoint[3], uint16_t materialIndex);
// A layered material without layers, which the model draws in its own lit colour.
TestModelLayeredMtl TestModelPlainMaterial();
// The box in the grouped vertex format (model format 0x7): one group of all its vertices,
// hanging from the bone.
TestModelGeoset TestModelBoxOnBone(const float minPoint[3], const float maxPoint[3], uint16_t materialIndex,
                                   uint32_t bone);
