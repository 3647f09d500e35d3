#pragma once
// Expanded model files written field by field as the format gives them: a geometry chunk
// and a skeleton chunk built from their sections (the header counts follow from them), the
// name lists, and the container around them.

#include "Engine/Model/ModelFile.h"

#include <stdint.h>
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
