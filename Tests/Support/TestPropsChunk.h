#pragma once
// The props chunk of a map file in its shipped (Stripped) stage, and prop model files in the
// test's data archive with the path points and layers of their collision data.

#include "Engine/Model/ModelFile.h"
#include "Tests/Support/TestModelFile.h"

#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

struct TestPropsRecord {
    uint16_t nameIndex = 0;
    float x = 0, y = 0, z = 0;
    uint8_t angles[3] = {0, 0, 0};
    uint8_t scaleCode = 127;  // about 1
    uint8_t flags = 0;
    std::vector<std::pair<int16_t, int16_t>> footprint;  // offsets from (x, y)
};

struct TestPropsChunk {
    uint8_t version = 18;
    std::vector<TestPropsRecord> props;
    std::vector<std::pair<uint16_t, uint16_t>> keys;  // key, prop index
    bool withTextures = false;
    std::vector<std::pair<uint16_t, uint16_t>> textures;  // prop index, name index
};

std::string TestPropsStripped(const TestPropsChunk& chunk);
// The dependency names as the map file lists them: each terminated, then an empty one.
std::u16string TestPropsNames(const std::vector<std::u16string>& names);

// A model path point (as the collision records hold them).
struct TestPropsPoint {
    uint8_t plane = 0, flags = 0, portal = 0, target = 0;
    float x = 0, y = 0, z = 0;
};

// The collision container of the points and the layers {first word, radius}.
std::string TestPropsCollision(const std::vector<TestPropsPoint>& points,
                               const std::vector<std::pair<uint32_t, float>>& layers);
// Writes the model file of the geometry (null: a box of 2 x 2 x 4) into the default archive,
// with its collision stream and a packed stream standing for the shipped file; false when
// it cannot.
bool TestPropsWriteModel(uint32_t fileId, const std::vector<TestPropsPoint>& points,
                         const std::vector<std::pair<uint32_t, float>>& layers,
                         const TestModelGeometry* geometry = nullptr, const TestModelSkeleton* skeleton = nullptr);
