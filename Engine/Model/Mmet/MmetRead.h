#pragma once
// The material-effects file: per effect key the texture layers laid over a model's layered
// materials, and per binary material the material file, textures and shader constants that
// replace its own. The file is read whole and checked whole: every offset, count and string
// it holds must lie inside it, so the tables built from it can be followed without checks.

#include <stdint.h>

#include <string>
#include <vector>

constexpr uint32_t MMET_MAGIC = 0x54454D4D;  // "MMET"
constexpr uint32_t MMET_VERSION = 1;
constexpr uint32_t MMET_HEADER_BYTES = 76;
constexpr uint32_t MMET_FLAG_FILE_IDS = 0x1;  // clear: by name
constexpr uint32_t MMET_ENTRY_BYTES = 32;
constexpr int32_t MMET_ARG_MAX = 127;

// Texture types of an effect layer.
constexpr uint32_t MMET_LAYER_TEX_COLOR = 0;
constexpr uint32_t MMET_LAYER_TEX_TABLE = 1;
constexpr uint32_t MMET_LAYER_TEX_NONE = 2;
// Texture types of a per-material entry.
constexpr uint32_t MMET_ENTRY_TEX_TABLE = 1;
constexpr uint32_t MMET_ENTRY_TEX_OWN = 2;
// Parameter types of a per-material entry.
constexpr uint32_t MMET_PARAM_CONSTANT = 3;
constexpr uint32_t MMET_PARAM_ANIMATED = 4;
// Effect record flags.
constexpr uint32_t MMET_EFFECT_KEEP_OPAQUE = 0x1;
constexpr uint32_t MMET_EFFECT_TEX_TRANSFORM = 0x2;

struct MmetEffect {
    uint32_t flags = 0;
    // One per layer.
    std::vector<uint32_t> ops, texTypes, texIndices, texFlags;
    std::vector<int32_t> args;
};

struct MmetParam {
    uint32_t nameIndex, type, value;
};

struct MmetEntry {
    uint32_t fileId = 0;    // by file id; 0 = none
    std::u16string path;    // by name; empty = none
    std::vector<uint32_t> texTypes, texIndices;
    std::vector<MmetParam> params;
    bool HasMaterial(bool byFileId) const { return byFileId ? fileId != 0 : !path.empty(); }
};

struct MmetData {
    uint32_t flags = 0;
    std::vector<uint32_t> keys;          // ascending
    std::vector<MmetEffect> effects;     // one per key
    std::vector<uint32_t> materialIds;   // by file id, ascending
    std::vector<std::u16string> materialNames;  // by name, lower case, ascending ignoring case
    std::vector<MmetEntry> entries;      // keys x materials, key-major
    std::vector<std::string> constantNames;     // as far as the entries name them
    std::vector<uint32_t> textureIds;    // by file id
    std::vector<std::u16string> textureNames;   // by name, relative to the art root
    std::vector<uint32_t> colors;        // ARGB
    std::vector<float> constantValues;   // four per value, as far as the entries use them

    bool ByFileId() const { return (flags & MMET_FLAG_FILE_IDS) != 0; }
    uint32_t MaterialCount() const { return (uint32_t)(ByFileId() ? materialIds.size() : materialNames.size()); }
    uint32_t TextureCount() const { return (uint32_t)(ByFileId() ? textureIds.size() : textureNames.size()); }
    // The record of a key, or null.
    const MmetEffect* FindEffect(uint32_t key, uint32_t* index = nullptr) const;
};

// Checks the bytes and fills data; false (data left empty) with the reason in *error for
// bytes that are not a whole, well-formed effects file. Layer words are as stored.
bool MmetParse(const uint8_t* bytes, size_t size, MmetData* data, const char** error);
// Reads the file at path (archive paths included) into buffer and parses it; a file that
// cannot be read or parsed is logged and gives false.
bool MmetRead(const char16_t* filename, std::vector<uint8_t>* dataBuffer, MmetData* data);
