#pragma once
// Material-effects files written field by field as the format gives them: the header, the
// keys and effect records, the material names and their per-key entry blocks, the constant
// names, the texture and colour tables and the constant values.

#include <stdint.h>

#include <array>
#include <string>
#include <vector>

struct TestMmetLayer {
    uint32_t op = 0, texType = 2, texIndex = 0, flags = 0;
    int32_t arg = 0;
};
struct TestMmetEffect {
    uint32_t key = 0, flags = 0;
    std::vector<TestMmetLayer> layers;
};
struct TestMmetParam {
    uint32_t nameIndex = 0, type = 3, value = 0;
};
struct TestMmetEntry {
    uint32_t fileId = 0;   // by file id
    std::u16string path;   // by name
    std::vector<std::array<uint32_t, 2>> textures;  // type, index
    std::vector<TestMmetParam> params;
};

struct TestMmetFile {
    bool byFileId = true;
    std::vector<TestMmetEffect> effects;  // keys ascending
    std::vector<uint32_t> materialIds;    // by file id
    std::vector<std::u16string> materialNames;  // by name
    // entries[effect][material]; missing ones are written empty.
    std::vector<std::vector<TestMmetEntry>> entries;
    std::vector<std::string> constantNames;
    std::vector<uint32_t> textureIds;
    std::vector<std::u16string> textureNames;
    std::vector<uint32_t> colors;
    std::vector<std::array<float, 4>> constantValues;

    // The whole file; the length field is the file's length less one.
    std::string Write() const;
};

// Offsets of the header fields, for tests that break a file on purpose.
constexpr size_t TEST_MMET_VERSION = 4;
constexpr size_t TEST_MMET_LENGTH = 8;
constexpr size_t TEST_MMET_KEY_COUNT = 16;
constexpr size_t TEST_MMET_KEYS = 20;
constexpr size_t TEST_MMET_RECORDS = 28;
constexpr size_t TEST_MMET_MATERIAL_COUNT = 32;
constexpr size_t TEST_MMET_BLOCKS = 40;
constexpr size_t TEST_MMET_TEXTURE_COUNT = 52;
constexpr size_t TEST_MMET_COLOR_COUNT = 60;
constexpr size_t TEST_MMET_VALUES = 72;
